#pragma once
// The stand-in's account self-service: per account, the information of reply 37 and what
// request 38 stores of it (signature, forwarding flags and lists), the personal settings of
// reply 102 (pushed unasked when a test asks) and what request 103 stores, and the password
// that request 2 changes.
#include "platform/SystemTime.h"
#include "selfservice/ForwardUserRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace standin {

class LoginDirectory;
class StandIn;

// Until when the accounts are valid (用户信息's 有效期); the demo's bills give the same date.
inline constexpr SYSTEMTIME kAccountExpiry{2030, 12, 2, 31, 0, 0, 0, 0};

class SelfServiceDesk {
public:
    struct Account {
        int32_t corpId = 0;
        int32_t userId = 0;
        QString corpName, corpServiceNumber;
        int32_t corpMmsBalance = 0, corpSmsBalance = 0;
        QString loginName, userName, userServiceNumber;
        int32_t userMmsBalance = 0, userSmsBalance = 0;
        int32_t signatureOn = 0;
        QString signature;
        int32_t forwardToCorpList = 0;
        int32_t forwardFlags = 0;
        std::vector<selfservice::ForwardUserRecord> corpEntries, personalEntries;
        bool withTail = true;
        SYSTEMTIME expiry{};
        QString managers[4];
        // Personal settings (102/103).
        QString nickname, phone, mobile;
        int32_t forwardOn = 0;
        std::vector<selfservice::ForwardUserRecord> forwardEntries;
        QString password;
    };

    // Accounts of the login directory, with their names, balances, signature and password.
    explicit SelfServiceDesk(std::shared_ptr<const LoginDirectory> directory = nullptr);

    void SetAccount(const Account& account);
    std::optional<Account> Find(int32_t userId) const;
    // Reply 2 is answered with this result instead of applying the change (nothing: apply it).
    void SetPasswordResult(std::optional<uint8_t> result);

    // Reply bodies. Unknown accounts: 37 and 102 give an empty body.
    QByteArray UserInfo(int32_t userId) const;
    QByteArray StoreUserInfo(const QByteArray& request);         // 38
    QByteArray PersonalSettings(int32_t userId) const;           // 102
    QByteArray StorePersonalSettings(const QByteArray& request); // 103
    QByteArray ChangePassword(const QByteArray& request);        // 2

private:
    mutable std::mutex m_lock;
    std::map<int32_t, Account> m_accounts;
    std::optional<uint8_t> m_passwordResult;
};

void InstallSelfService(StandIn& server, std::shared_ptr<SelfServiceDesk> desk);
// Sends reply 102 of the account unasked to every open connection.
void PushPersonalSettings(StandIn& server, const SelfServiceDesk& desk, int32_t userId);

}  // namespace standin
