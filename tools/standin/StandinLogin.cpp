/*
 * Loads enterprises and their accounts from JSON and answers login requests from them. Loading
 * stops at the first entry that fails a check, so a directory comes out only when the whole file
 * passed. A login is checked for size and kind, then enterprise, user name, password and
 * permission to log in; the first failure decides the refusal text. An accepted login gets a fixed
 * record, followed by a second one if the account has an extension, and its user id is added to
 * the session table when there is one.
 */
#include "standin/StandinLogin.h"

#include "platform/CodePage.h"
#include "shell/net/CommandCodes.h"
#include "standin/DataFile.h"
#include "standin/StandIn.h"
#include "standin/StandinSession.h"
#include "public/des/Des.h"
#include "shell/login/LoginRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstring>

namespace standin {
namespace {

// A missing key counts as success and leaves `out` untouched, so the field keeps its default.
// Other types, such as null or a boolean, fail.
bool ReadUInt(const QJsonValue& value, uint32_t* out)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Checked before the cast, because converting a double outside the target's range is
        // undefined behaviour. A fraction within the range is cut off.
        if (d < 0 || d > 4294967295.0)
            return false;
        *out = static_cast<uint32_t>(d);
        return true;
    }
    if (value.isString()) {
        bool ok = false;
        // Base 0 lets the prefix choose the base: "0x10" reads as 16, "010" as 8 and "10" as 10.
        // The result can have 64 bits, hence the limit below.
        const qulonglong v = value.toString().toULongLong(&ok, 0);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        *out = static_cast<uint32_t>(v);
        return true;
    }
    return value.isUndefined();
}

// The fallback also applies when the key is present but its value is not a whole number that fits
// an int.
int32_t Int(const QJsonObject& o, const char* key, int32_t fallback)
{
    return o.contains(QLatin1String(key)) ? o.value(QLatin1String(key)).toInt(fallback) : fallback;
}

QString Text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

LoginAccountExtension ReadExtension(const QJsonObject& o)
{
    LoginAccountExtension e;
    e.signature = Text(o, "signature");
    e.signatureFront = Int(o, "signatureFront", 0);
    e.maxSmsChars = Int(o, "maxSmsChars", 70);
    e.maxMmsKb = Int(o, "maxMmsKb", 0);
    e.longSmsMode = Int(o, "longSmsMode", 0);
    e.userMobile = Text(o, "userMobile");
    e.carrierCode = Int(o, "carrierCode", 0);
    e.publicBookCapacity = Int(o, "publicBookCapacity", -1);
    e.altServer1 = Text(o, "altServer1");
    e.altServer2 = Text(o, "altServer2");
    e.compression = Int(o, "compression", 0);
    e.localPlacementAllowed = Int(o, "localPlacementAllowed", 0);
    e.whiteListEnabled = Int(o, "whiteListEnabled", 0);
    return e;
}

QByteArray Refusal(const QString& text)
{
    login::LoginReply reply;
    // Clears padding and unused fields too, since the raw bytes of the struct are what is sent.
    std::memset(&reply, 0, sizeof reply);
    reply.Result = 1;
    PRAVLEN_SET_WIDE(reply, login::LoginReply, ErrorText, text);
    return QByteArray(reinterpret_cast<const char*>(&reply), sizeof reply);
}

QByteArray Accepted(const Enterprise& enterprise, const LoginAccount& account)
{
    login::LoginReply reply;
    std::memset(&reply, 0, sizeof reply);
    reply.Result = 0;
    reply.Role = account.role;
    // The cast keeps all 32 bits: rights of 0xFFFFFFFF go out as -1 with the same bytes.
    reply.Rights = static_cast<int32_t>(account.rights);
    reply.UserId = account.userId;
    PRAVLEN_SET_WIDE(reply, login::LoginReply, DisplayName, account.displayName);
    reply.Edition = account.edition;
    reply.EnterpriseCredit = account.enterpriseCredit;
    reply.UserCredit = account.userCredit;
    reply.DefaultTextOn = account.defaultTextOn;
    PRAVLEN_SET_WIDE(reply, login::LoginReply, DefaultText, account.defaultText);
    reply.CompanyFlags = static_cast<int32_t>(enterprise.companyFlags);
    QByteArray body(reinterpret_cast<const char*>(&reply), sizeof reply);
    // Without an extension the body ends after the LoginReply, so its length differs between the
    // two cases.
    if (account.extension) {
        const LoginAccountExtension& x = *account.extension;
        LoginExtension e;
        std::memset(&e, 0, sizeof e);
        PRAVLEN_SET_WIDE(e, LoginExtension, Signature, x.signature);
        e.SignatureFront = x.signatureFront;
        e.MaxSmsChars = x.maxSmsChars;
        e.LongSmsMode = x.longSmsMode;
        // +96 lies in a reserved stretch of the record.
        constexpr size_t kMaxMmsKbAt = 96;
        // The field ends at 96 + 4 = 100, and the build fails if Reserved72 stops short of that.
        // The value is copied by offset because the record has no named member for it.
        static_assert(offsetof(LoginExtension, Reserved72) + sizeof e.Reserved72 >= kMaxMmsKbAt + sizeof(int32_t));
        std::memcpy(reinterpret_cast<char*>(&e) + kMaxMmsKbAt, &x.maxMmsKb, sizeof x.maxMmsKb);
        PRAVLEN_SET_WIDE(e, LoginExtension, UserMobile, x.userMobile);
        e.CarrierCode = x.carrierCode;
        e.PublicBookCapacity = x.publicBookCapacity;
        PRAVLEN_SET_WIDE(e, LoginExtension, AltServer1, x.altServer1);
        PRAVLEN_SET_WIDE(e, LoginExtension, AltServer2, x.altServer2);
        e.Compression = x.compression;
        e.LocalPlacementAllowed = x.localPlacementAllowed;
        e.WhiteListEnabled = x.whiteListEnabled;
        body.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    return body;
}

}  // namespace

// Returns nullopt with the reason in `error`, which may be null. Entries read before the failure
// are discarded with the local directory.
std::optional<LoginDirectory> LoginDirectory::FromJson(const QByteArray& json, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<LoginDirectory> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const std::optional<QJsonArray> enterprises = EnterprisesOf(json, error);
    if (!enterprises)
        return std::nullopt;
    LoginDirectory directory;
    for (const QJsonValue& ev : *enterprises) {
        const QJsonObject eo = ev.toObject();
        Enterprise enterprise;
        enterprise.corpId = Int(eo, "corpId", 0);
        // A missing corpId reads as 0 and so fails here as well.
        if (enterprise.corpId <= 0)
            return fail(QStringLiteral("an enterprise without a positive corpId"));
        // FindEnterprise returns the first match, so a second entry with the same id could not be
        // reached. The current one is appended only at the end of the loop and does not find
        // itself.
        if (directory.FindEnterprise(enterprise.corpId))
            return fail(QStringLiteral("enterprise %1 twice").arg(enterprise.corpId));
        enterprise.name = Text(eo, "name");
        enterprise.serviceNumber = Text(eo, "serviceNumber");
        if (!ReadUInt(eo.value(QLatin1String("companyFlags")), &enterprise.companyFlags))
            return fail(QStringLiteral("enterprise %1: bad companyFlags").arg(enterprise.corpId));
        // A missing "accounts" key gives an empty array, so an enterprise without accounts is
        // accepted.
        for (const QJsonValue& av : eo.value(QLatin1String("accounts")).toArray()) {
            const QJsonObject ao = av.toObject();
            LoginAccount account;
            account.user = Text(ao, "user");
            account.password = Text(ao, "password");
            if (account.user.isEmpty())
                return fail(QStringLiteral("enterprise %1: an account without a user name").arg(enterprise.corpId));
            account.userId = Int(ao, "userId", 0);
            account.role = Int(ao, "role", 2);
            if (!ReadUInt(ao.value(QLatin1String("rights")), &account.rights))
                return fail(QStringLiteral("account %1: bad rights").arg(account.user));
            account.displayName = Text(ao, "displayName");
            account.name = Text(ao, "name");
            account.edition = Int(ao, "edition", 1);
            account.enterpriseCredit = Int(ao, "enterpriseCredit", 0);
            account.userCredit = Int(ao, "userCredit", 0);
            account.mmsCredit = Int(ao, "mmsCredit", -100);
            account.serviceNumber = Text(ao, "serviceNumber");
            account.defaultTextOn = Int(ao, "defaultTextOn", 0);
            account.defaultText = Text(ao, "defaultText");
            // An account may log in unless the file says false.
            account.canLogin = ao.value(QLatin1String("canLogin")).toBool(true);
            // Stays unset when the key is missing or not an object, and then the login reply
            // carries no second record.
            if (ao.value(QLatin1String("extension")).isObject())
                account.extension = ReadExtension(ao.value(QLatin1String("extension")).toObject());
            enterprise.accounts.append(account);
        }
        directory.m_enterprises.append(enterprise);
    }
    return directory;
}

// An empty file gives an empty array; nullopt means only that the file could not be opened.
std::optional<QByteArray> ReadDataFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<LoginDirectory> LoginDirectory::Load(const QString& path, QString* error)
{
    const std::optional<QByteArray> json = ReadDataFile(path, error);
    return json ? FromJson(*json, error) : std::nullopt;
}

// The pointer refers into this directory's own list, so it must not outlive the directory.
const Enterprise* LoginDirectory::FindEnterprise(int32_t corpId) const
{
    for (const Enterprise& e : m_enterprises) {
        if (e.corpId == corpId)
            return &e;
    }
    return nullptr;
}

// Searches across all enterprises and returns the first account with this id, or an empty match.
LoginDirectory::Match LoginDirectory::FindUser(int32_t userId) const
{
    for (const Enterprise& e : m_enterprises) {
        for (const LoginAccount& a : e.accounts) {
            if (a.userId == userId)
                return {&e, &a};
        }
    }
    return {};
}

QByteArray LoginDirectory::AnswerLogin(QByteArrayView requestBody, Match* match) const
{
    // Cleared before any check, so every refusal leaves it empty; InstallLogin relies on this to
    // tell an accepted login from a refused one.
    if (match)
        *match = Match{};
    // A longer body passes, and only the leading record is read from it.
    if (requestBody.size() < static_cast<qsizetype>(sizeof(login::LoginRequest)))
        return Refusal(kBadRequestText);
    login::LoginRequest request;
    std::memcpy(&request, requestBody.data(), sizeof request);
    if (request.Kind != 1)
        return Refusal(kBadRequestText);
    const Enterprise* enterprise = FindEnterprise(request.CorpId);
    if (!enterprise)
        return Refusal(kUnknownEnterpriseText);
    const QString user = PRAVLEN_WIDE(request, login::LoginRequest, UserName);
    const QString hex = PRAVLEN_WIDE(request, login::LoginRequest, PasswordHex);
    for (const LoginAccount& account : enterprise->accounts) {
        if (account.user.compare(user, Qt::CaseInsensitive) != 0)
            continue;
        // Decipher with the name as the client typed it: that is the key it used.
        QByteArray plain = CDes::DecryptHex(hex.toLatin1(), platform::ToAnsi(user), 8);
        // DES works in blocks of 8 bytes, so a shorter password can come back with zero bytes
        // filling the last block. They are cut off before the comparison.
        while (!plain.isEmpty() && plain.back() == '\0')
            plain.chop(1);
        // Both sides are compared as ANSI bytes, so case matters here, unlike in the user name.
        if (plain != platform::ToAnsi(account.password))
            return Refusal(kBadPasswordText);
        // Tested after the password, so a disabled account with a wrong password gets the
        // wrong-password text.
        if (!account.canLogin)
            return Refusal(kLoginDisabledText);
        if (match)
            *match = Match{enterprise, &account};
        return Accepted(*enterprise, account);
    }
    // An unknown user name is refused with the same text as a wrong password.
    return Refusal(kBadPasswordText);
}

void InstallLogin(StandIn& server, std::shared_ptr<const LoginDirectory> directory,
                  std::shared_ptr<SessionTable> sessions)
{
    server.SetHandler(CMD_LOGIN, [directory, sessions](StandIn&, const Request& request) {
        LoginDirectory::Match match;
        Reply reply = Reply::Packet(CMD_LOGIN, directory->AnswerLogin(request.body, &match));
        // `match` points into the directory, which the shared_ptr captured by the handler keeps
        // alive. The reply's user id is set only for an accepted login.
        if (match.account) {
            reply.userId = static_cast<uint32_t>(match.account->userId);
            if (sessions)
                sessions->Add(reply.userId);
        }
        return QList<Reply>{reply};
    });
}

// Needs a QCoreApplication to exist already, since the path is that of the running program's
// folder.
QString DemoAccountsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/standin-demo-accounts.json");
}

}  // namespace standin
