#pragma once
// The login dialog: takes enterprise ID, user name, password and the network options,
// connects through the server link, sends the login request and waits for the reply,
// retrying through a rotation of servers; it ends with IDOK only when the server accepted
// the login. While it runs it owns the link's messages.
#include "platform/WindowMessages.h"
#include "shell/ConnectionSettings.h"
#include "shell/login/LoginRecords.h"

#include <QDialog>
#include <QList>

class CProcessSocket;
struct SocketPacket;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class WindowTimers;
}

class DLG_Login : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    static constexpr int IDD = 115;
    enum : int {
        IDC_CORP_ID = 1014,
        IDC_USER_NAME = 1000,
        IDC_PASSWORD = 1001,
        IDC_SAVE_PASSWORD = 1752,
        IDC_LOGIN = 1,             // "登 录"
        IDC_CANCEL = 2,
        IDC_SETTINGS = 1003,       // "设置 >>"
        IDC_BANNER = 1681,
        IDC_SIGN_UP = 1412,
        IDC_SUPPORT = 1415,
        IDC_ACCOUNT_GROUP = 1040,
        IDC_NETWORK_GROUP = 1042,
        IDC_USE_GATEWAY = 1516,
        IDC_SERVER = 1005,
        IDC_USE_PROXY = 1029,
        IDC_PROXY_TYPE = 1032,
        IDC_PROXY_HOST = 1019,
        IDC_PROXY_PORT = 1024,
        IDC_PROXY_USER = 1034,
        IDC_PROXY_PASSWORD = 1037,
    };
    enum : unsigned {
        TIMER_REPLY = 1,       // no reply within 10 s
        TIMER_CONNECT = 2,     // connect and send
        TIMER_FOCUS = 10,      // focus the password
        TIMER_FRONT = 20,      // bring owner and dialog to the front
    };
    static constexpr int kReplyTimeoutMs = 10000;
    static constexpr int kRetryDelayMs = 3000;
    static constexpr int kDefaultPort = 2046;

    explicit DLG_Login(QWidget* parent = nullptr);
    ~DLG_Login() override;

    // Inputs, set before DoModal.
    void SetSettings(const ConnectionSettings& settings) { m_settings = settings; }
    void SetAccounts(const AccountList& accounts);
    void SetLink(CProcessSocket* link) { m_link = link; }
    void SetAppTitle(const QString& title) { m_appTitle = title; }

    int DoModal();
    // Fills the controls from the inputs (done by DoModal; tests call it directly).
    void OnInitDialog();

    // Outputs, read after IDOK.
    const ConnectionSettings& Settings() const { return m_settings; }
    const _SM_User& Account() const { return m_account; }
    int UserId() const { return m_userId; }
    int Role() const { return m_role; }
    uint32_t Rights() const { return m_rights; }
    const login::LoginReply& LoginRecord() const { return m_record; }
    bool HasValidExtension() const { return m_validExtension; }
    const LoginExtension& Extension() const { return m_extension; }
    const QString& PasswordHex() const { return m_passwordHex; }
    const QString& ServerUsed() const { return m_serverUsed; }

    // Handlers (public so that tests drive them directly).
    void OnOK();
    void OnTimer(unsigned id);
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    int Attempt() const { return m_attempt; }
    bool IsExpanded() const { return m_expanded; }
    platform::WindowTimers* Timers() const { return m_timers; }

protected:
    bool event(QEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    void SetExpanded(bool expanded);
    void UpdateProxyControls();
    void OnPacket(const SocketPacket& packet);
    void OnSocketError();
    void ConnectAndSend();
    void CountFailure(const QString& titleSuffix, int limit, const QString& message);
    void SetWaitCursor(bool wait);
    void SetStateTitle(const QString& suffix);
    bool Validate();

    // inputs and results
    ConnectionSettings m_settings{};
    QList<_SM_User> m_accounts;
    CProcessSocket* m_link = nullptr;
    QString m_appTitle;
    _SM_User m_account{};
    int m_userId = 0;
    int m_role = 0;
    uint32_t m_rights = 0;
    login::LoginReply m_record{};
    bool m_validExtension = false;
    LoginExtension m_extension{};
    QString m_passwordHex;
    QString m_serverText;     // what the user chose: a server or "自动"
    QString m_serverUsed;
    int m_attempt = 0;
    bool m_expanded = false;
    bool m_waitCursor = false;
    bool m_awaitingReply = false;   // the reply timer runs
    bool m_takeReply = false;       // a login reply is taken: from sending until the next attempt

    platform::WindowTimers* m_timers = nullptr;
    QLineEdit* m_corpId = nullptr;
    QComboBox* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_savePassword = nullptr;
    QPushButton* m_login = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_settingsButton = nullptr;
    QGroupBox* m_accountGroup = nullptr;
    QGroupBox* m_networkGroup = nullptr;
    QCheckBox* m_useGateway = nullptr;
    QComboBox* m_server = nullptr;
    QCheckBox* m_useProxy = nullptr;
    QComboBox* m_proxyType = nullptr;
    QLineEdit* m_proxyHost = nullptr;
    QLineEdit* m_proxyPort = nullptr;
    QLineEdit* m_proxyUser = nullptr;
    QLineEdit* m_proxyPassword = nullptr;
};
