#pragma once
// The stand-in's table of enterprises and login accounts, and its answer to login
// requests (code 1). The table is loaded from a JSON file:
//
// {
//   "enterprises": [
//     { "corpId": 100000, "name": "演示企业", "companyFlags": 4,
//       "accounts": [
//         { "user": "Admin", "password": "demo123", "userId": 1001, "role": 0,
//           "rights": 4194303, "displayName": "演示企业", "name": "演示管理员", "edition": 2,
//           "enterpriseCredit": 10000, "userCredit": -1, "defaultTextOn": 0,
//           "defaultText": "", "canLogin": true,
//           "extension": { "signature": "【演示】", "signatureFront": 0,
//             "maxSmsChars": 70, "maxMmsKb": 100, "longSmsMode": 0, "userMobile": "13800000000",
//             "carrierCode": 111, "publicBookCapacity": -1, "altServer1": "",
//             "altServer2": "", "compression": 0, "localPlacementAllowed": 1,
//             "whiteListEnabled": 0 } } ] } ] }
//
// "displayName" is what the login reply carries, which the client shows as the enterprise's
// name; "name" is the person's (the account list, 用户信息), "displayName" when left out.
// "rights" and "companyFlags" may also be hex text ("0x3C583"). An account without
// "extension" is answered with the 449-byte record alone.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace standin {

class StandIn;

struct LoginAccountExtension {
    QString signature;
    int32_t signatureFront = 0;
    int32_t maxSmsChars = 70;
    int32_t maxMmsKb = 0;          // the account's largest MMS in KiB (+96)
    int32_t longSmsMode = 0;
    QString userMobile;
    int32_t carrierCode = 0;
    int32_t publicBookCapacity = -1;
    QString altServer1;
    QString altServer2;
    int32_t compression = 0;
    int32_t localPlacementAllowed = 0;
    int32_t whiteListEnabled = 0;
};

struct LoginAccount {
    QString user;
    QString password;
    int32_t userId = 0;
    int32_t role = 2;
    uint32_t rights = 0;
    QString displayName;
    QString name;   // the person's
    QString PersonName() const { return name.isEmpty() ? displayName : name; }
    int32_t edition = 1;
    int32_t enterpriseCredit = 0;
    int32_t userCredit = 0;
    int32_t mmsCredit = -100;   // the account's MMS allowance (-100: no limit)
    QString serviceNumber;      // the account's own digits of its 特服号 (帐号管理's SMSNum)
    int32_t defaultTextOn = 0;
    QString defaultText;
    bool canLogin = true;
    std::optional<LoginAccountExtension> extension;
};

struct Enterprise {
    int32_t corpId = 0;
    QString name;
    QString serviceNumber;      // the enterprise's 特服号, which begins every account's
    uint32_t companyFlags = 0;
    QList<LoginAccount> accounts;
};

// Texts of refused logins.
inline const QString kBadRequestText = QStringLiteral("登录请求格式错误。");
inline const QString kUnknownEnterpriseText = QStringLiteral("企业ID不存在，请检查后重新输入!");
inline const QString kBadPasswordText = QStringLiteral("用户名或密码错误，请重新输入!");
inline const QString kLoginDisabledText = QStringLiteral("该帐号已被禁止登录，请与管理员联系!");

class LoginDirectory {
public:
    static std::optional<LoginDirectory> FromJson(const QByteArray& json, QString* error = nullptr);
    static std::optional<LoginDirectory> Load(const QString& path, QString* error = nullptr);

    const QList<Enterprise>& Enterprises() const { return m_enterprises; }
    void Add(const Enterprise& enterprise) { m_enterprises.append(enterprise); }

    const Enterprise* FindEnterprise(int32_t corpId) const;
    // The account of a request that the directory accepts, with its enterprise.
    struct Match {
        const Enterprise* enterprise = nullptr;
        const LoginAccount* account = nullptr;
    };
    // The account with this UserID (none: both null).
    Match FindUser(int32_t userId) const;

    // The reply body to a login request body: the 449-byte record (Result 1 and the
    // reason when refused), followed by the 604-byte extension for an accepted account
    // that has one. The password travels enciphered; it is deciphered with the user
    // name's key and compared with the account's. `match` receives the accepted account.
    QByteArray AnswerLogin(QByteArrayView requestBody, Match* match = nullptr) const;

private:
    QList<Enterprise> m_enterprises;
};

// The 特服号 an account's messages go out from and come back to: the enterprise's number
// followed by the account's own digits.
inline QString ServiceNumberOf(const Enterprise& enterprise, const LoginAccount& account)
{
    return enterprise.serviceNumber + account.serviceNumber;
}

class SessionTable;

// Answers every login request (code 1) from the directory; an accepted login's reply carries
// the account's user ID in its head, and the account's session is entered in `sessions`.
void InstallLogin(StandIn& server, std::shared_ptr<const LoginDirectory> directory,
                  std::shared_ptr<SessionTable> sessions = nullptr);

// The bytes of a data file; nothing (and the reason in `error`) when it cannot be read.
std::optional<QByteArray> ReadDataFile(const QString& path, QString* error = nullptr);

// The demo data shipped beside the stand-in's executable.
QString DemoAccountsPath();

}  // namespace standin
