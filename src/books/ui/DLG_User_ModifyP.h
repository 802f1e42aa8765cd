#pragma once
// "通讯录用户信息": the one contact editor of the personal and the public book. In modify mode
// it edits one contact and gives it back; in add mode it hands every accepted contact to its
// book at once (stored in the personal book, sent for the public one), clears the personal
// fields and stays open for the next contact until Cancel.
#include "books/PAddress.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

class CBookPage;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class DLG_User_ModifyP : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 163,
        IDC_NAME = 1158,
        IDC_NICKNAME = 1159,
        IDC_SEX = 1160,
        IDC_BIRTHDAY = 1162,
        IDC_LTD = 1157,
        IDC_JOB = 1095,
        IDC_ADDR = 1097,
        IDC_BZ = 1163,
        IDC_MOBILE = 1166,
        IDC_TEL = 1164,
        IDC_FAX = 1165,
        IDC_EMAIL = 1167,
        IDC_QQ = 1168,
        IDC_PATH = 1098,
        IDC_POINTS = 1169,
        IDC_POINTS_LABEL = 11690,
        IDC_POINTS_BOX = 11691,
        IDC_REGION = 1170,
        IDC_REGION_LABEL = 11700,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    // Longest texts the fields accept.
    enum : int {
        kNameChars = 23, kLtdChars = 49, kJobChars = 31, kAddrChars = 49, kBzChars = 159, kNumberChars = 31,
        kEmailChars = 63, kRegionChars = 30, kPathChars = 127,
    };
    static inline const QString kEmptyNameText = QStringLiteral("用户姓名不能为空，请重新输入!");
    static inline const QString kDuplicateText = QStringLiteral("此手机号码已有记录，是否继续？");

    // On the page the editor was opened from (a CFPAddress or a CFGAddress2).
    explicit DLG_User_ModifyP(CBookPage* page, QWidget* parent = nullptr);
    ~DLG_User_ModifyP() override;

    // Before the dialog is shown: the contact, the path of its group, add or modify mode and
    // the book (public or personal).
    void SetContact(_PAddress record, const QString& path, bool add, bool publicBook);
    // After OK in modify mode: the edited contact.
    _PAddress GetContact() const { return m_record; }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    void accept() override;

private:
    void Fill();
    // The fields into m_record.
    void TakeFields();
    bool MobileTaken(const QString& mobile);
    template <typename T>
    T* Tagged(T* control, int id);

    CBookPage* m_page;
    _PAddress m_record{};
    QString m_path;
    bool m_add = true;
    bool m_public = false;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_nick = nullptr;
    QComboBox* m_sex = nullptr;
    QDateEdit* m_birthday = nullptr;
    QLineEdit* m_ltd = nullptr;
    QLineEdit* m_job = nullptr;
    QLineEdit* m_addr = nullptr;
    QPlainTextEdit* m_bz = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_tel = nullptr;
    QLineEdit* m_fax = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_qq = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QGroupBox* m_pointsBox = nullptr;
    QLabel* m_pointsLabel = nullptr;
    QSpinBox* m_points = nullptr;
    QLabel* m_regionLabel = nullptr;
    QLineEdit* m_region = nullptr;
    QPushButton* m_ok = nullptr;
};
