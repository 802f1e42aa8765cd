#pragma once
// "登录帐号信息": the editor of one login account. The accounts page loads it with SetUser and
// runs it modally. In modify mode OK hands the edited record back (GetUser); in add mode each
// confirmation hands the record to the add sender and the dialog stays open for the next
// account until the user cancels. A ready-to-copy login text (server, enterprise ID, login
// name, password) is kept up to date for handing the account to its user.
#include "foundation/localdata/UserRecord.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class CAdoConnection;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace platform {
class WindowTimers;
}

class DLG_User_Modify : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDC_NAME = 1084,
        IDC_NICKNAME = 1086,
        IDC_SEX = 1087,
        IDC_BIRTHDAY = 1089,
        IDC_JOB = 1091,
        IDC_MOBILE = 1099,
        IDC_TEL = 1094,
        IDC_FAX = 1096,
        IDC_EMAIL = 1100,
        IDC_QQ = 1101,
        IDC_BZ = 1102,
        IDC_GROUP_PATH = 1155,
        IDC_ROLE = 1209,
        IDC_LOGIN_NAME = 1076,
        IDC_RESET_PASSWORD = 1070,
        IDC_SMS_NUMBER = 1079,
        IDC_AUTO_NUMBER = 1189,
        IDC_SMS_QUOTA = 1030,
        IDC_MMS_QUOTA = 1031,
        IDC_SMS_SENT = 1110,
        IDC_MMS_SENT = 1111,
        IDC_LOGIN_COUNT = 1112,
        IDC_CREATE_USER = 1103,
        IDC_CREATE_TIME = 1104,
        IDC_LOGIN_TEXT = 1046,
        IDC_RIGHTS_TOGGLE = 1192,
        IDC_ACCESS_GROUP = 1078,
        IDC_PICK_ACCESS_GROUP = 1194,
        IDC_RIGHTS_GROUP = 1210,
        IDC_ALLOW_LOGIN = 1033,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };

    // Stands for the page's sending of request 32 in add mode.
    using AddSender = std::function<void(const UserRecord&)>;

    explicit DLG_User_Modify(CAdoConnection* database, QWidget* parent = nullptr);
    ~DLG_User_Modify() override;

    void SetUser(UserRecord record, int operatorRole, int operatorRights, int enterpriseId, int operatorUserId,
                 const QString& serverAddress, const QString& groupPath, int addMode);
    void SetAddSender(AddSender sender) { m_addSender = std::move(sender); }
    // Digits of a special-service number (the account tier); by default the login reply's.
    void SetAccountTier(int tier);
    UserRecord GetUser() const { return m_record; }
    int DoModal() { return platform::RunModal(*this); }

    // The login text as shown (for callers and tests).
    QString LoginText() const;
    bool RightsPanelOpen() const { return m_panelOpen; }

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnTimer(unsigned id);
    void LoadRecord();
    void UpdateLoginInfo();
    void ApplyLoginState();
    void ResetPassword(bool quiet);
    void ToggleRightsPanel();
    void SetRightsPanel(bool open);
    void RoleChanged(int index);
    void AutoNumber();
    void PickAccessGroup();
    void NameEdited();
    void PrepareNextAccount();
    bool Validate();
    void StoreFields();
    bool IsOwnAccount() const;
    int Tier() const;
    int RightsFromBoxes() const;
    void Fail(QWidget* focus, const QString& message);

    CAdoConnection* m_database = nullptr;
    UserRecord m_record{};
    int m_operatorRole = 0;
    int m_previousRole = 0;
    int m_operatorRights = 0;
    int m_enterpriseId = 0;
    int m_operatorUserId = 0;
    QString m_serverAddress;
    QString m_groupPath;
    int m_addMode = 0;
    QString m_plainPassword;
    bool m_passwordReset = false;
    bool m_panelOpen = false;
    bool m_loaded = false;
    int m_tier = -1;
    AddSender m_addSender;
    platform::WindowTimers* m_timers = nullptr;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_nickName = nullptr;
    QComboBox* m_sex = nullptr;
    QDateEdit* m_birthday = nullptr;
    QLineEdit* m_job = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_tel = nullptr;
    QLineEdit* m_fax = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_qq = nullptr;
    QPlainTextEdit* m_bz = nullptr;
    QLineEdit* m_groupPathEdit = nullptr;
    QComboBox* m_role = nullptr;
    QLineEdit* m_loginName = nullptr;
    QPushButton* m_reset = nullptr;
    QLineEdit* m_smsNumber = nullptr;
    QPushButton* m_auto = nullptr;
    QComboBox* m_smsQuota = nullptr;
    QComboBox* m_mmsQuota = nullptr;
    QLabel* m_smsSent = nullptr;
    QLabel* m_mmsSent = nullptr;
    QLabel* m_loginCount = nullptr;
    QLabel* m_createUser = nullptr;
    QLabel* m_createTime = nullptr;
    QPlainTextEdit* m_loginText = nullptr;
    QPushButton* m_rightsToggle = nullptr;
    QLineEdit* m_accessGroup = nullptr;
    QPushButton* m_pickAccessGroup = nullptr;
    QGroupBox* m_rightsGroup = nullptr;
    QPushButton* m_ok = nullptr;
    QList<QCheckBox*> m_rightBoxes;   // in the order of the rights table
    QCheckBox* m_hiddenNumber = nullptr;
    QWidget* m_leftPart = nullptr;
};
