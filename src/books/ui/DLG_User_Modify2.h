#pragma once
// "公用通讯录用户信息": the editor of the contact fields of a login account's record. OK is
// enabled only for an account holding RIGHT_MODIFY; in add mode each accepted account is sent
// and the personal fields are cleared for the next one.
#include "foundation/localdata/UserRecord.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

#include <functional>

class CAdoConnection;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class DLG_User_Modify2 : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 172,
        IDC_NAME = 1211,
        IDC_NICKNAME = 1212,
        IDC_SEX = 1213,
        IDC_BIRTHDAY = 1214,
        IDC_JOB = 1215,
        IDC_BZ = 1216,
        IDC_MOBILE = 1217,
        IDC_TEL = 1218,
        IDC_FAX = 1219,
        IDC_EMAIL = 1220,
        IDC_QQ = 1221,
        IDC_PATH = 1222,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    enum : int { kShortChars = 15, kBzChars = 49, kEmailChars = 29 };
    static inline const QString kNameTakenText = QStringLiteral("此姓名已使用，请重新输入!");

    // The name check runs on `database` (the main frame's when none is given).
    explicit DLG_User_Modify2(QWidget* parent = nullptr, CAdoConnection* database = nullptr);
    ~DLG_User_Modify2() override;

    // Before the dialog is shown: the account, the rights word (OK needs RIGHT_MODIFY), the
    // path of its group and add mode.
    void SetUser(const UserRecord& user, uint32_t rights, const QString& path, bool add);
    UserRecord GetUser() const { return m_user; }
    // Sends an added account (request 32); false keeps the fields.
    using AddSender = std::function<bool(const UserRecord& user)>;
    void SetAddSender(AddSender sender) { m_send = std::move(sender); }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    void accept() override;

private:
    void Fill();
    void TakeFields();
    bool NameTaken(const QString& name);

    CAdoConnection* m_database;
    UserRecord m_user{};
    QString m_path;
    bool m_add = false;
    bool m_enabled = false;
    AddSender m_send;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_nick = nullptr;
    QComboBox* m_sex = nullptr;
    QDateEdit* m_birthday = nullptr;
    QLineEdit* m_job = nullptr;
    QPlainTextEdit* m_bz = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_tel = nullptr;
    QLineEdit* m_fax = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_qq = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_ok = nullptr;
};
