#pragma once
// "查找": asks what to search for in a book or the account list: a text, the fields to look in
// and whether to search the list shown or the whole book. It builds no query; the caller
// reads the answer after IDOK.
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class DLG_FindUser : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 143,
        IDC_TEXT = 1006,
        IDC_NAME = 1009,
        IDC_NICKNAME = 1013,
        IDC_SEX = 1015,
        IDC_CORP = 1017,
        IDC_JOB = 1016,
        IDC_TEL = 1018,
        IDC_MOBILE = 1020,
        IDC_EMAIL = 1023,
        IDC_BZ = 1024,
        IDC_ALL = 1025,
        IDC_NONE = 1028,
        IDC_THIS_LIST = 1410,
        IDC_WHOLE_BOOK = 1411,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    // The nine fields in the order the flags are given and read back.
    enum Field : int { Email, Job, Mobile, Name, NickName, Tel, Sex, BZ, Corp, FieldCount };
    static constexpr int kMaxTextChars = 32;
    static inline const QString kEmptyTextText = QStringLiteral("查找内容不能为空，请输入!");
    static inline const QString kNoFieldText = QStringLiteral("你必须选择一个以上的查找字段!");

    explicit DLG_FindUser(QWidget* parent = nullptr);
    ~DLG_FindUser() override;

    // Presets the nine flags (1 = search the field), in the order of Field.
    void SetSearchFields(int email, int job, int mobile, int name, int nickName, int tel, int sex, int bz, int corp);
    std::array<int, FieldCount> SearchFields() const { return m_flags; }
    QString SearchText() const { return m_text; }
    // 0 the list shown, 1 the whole book.
    int Scope() const { return m_scope; }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SetAll(bool checked);

    std::array<int, FieldCount> m_flags{1, 1, 1, 1, 1, 1, 1, 1, 1};
    QString m_text;
    int m_scope = 0;
    QLineEdit* m_edit = nullptr;
    std::array<QCheckBox*, FieldCount> m_boxes{};
    QRadioButton* m_thisList = nullptr;
    QRadioButton* m_wholeBook = nullptr;
};
