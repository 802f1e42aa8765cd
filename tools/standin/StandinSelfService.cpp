/*
 * Keeps an in-memory account per user ID and answers the requests that read or change a user's own
 * details, settings and password. The accounts are seeded from the login directory or set by a
 * test; the installed handlers pass request bodies to the desk, which edits the account and builds
 * the reply. User info and personal settings are two views of the same account, sharing the user
 * name, mobile-independent balance and signature fields, so a store through one can show in the
 * other. A mutex guards the accounts and the forced password result.
 */
#include "standin/StandinSelfService.h"

#include "accounts/AccountRequests.h"
#include "platform/RecordBytes.h"
#include "selfservice/PersonalSettings.h"
#include "selfservice/UserInfo.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"
#include "standin/StandinLogin.h"
#include "standin/StandinReplies.h"

#include <cstring>

namespace standin {

using namespace selfservice;

namespace {

}  // namespace

// Copies the directory's accounts once; without a directory the desk starts empty. Later edits
// change only the desk's own accounts.
SelfServiceDesk::SelfServiceDesk(std::shared_ptr<const LoginDirectory> directory)
{
    if (!directory)
        return;
    for (const Enterprise& e : directory->Enterprises()) {
        for (const LoginAccount& a : e.accounts) {
            Account account;
            account.corpId = e.corpId;
            account.userId = a.userId;
            account.corpName = e.name;
            account.corpServiceNumber = e.serviceNumber;
            account.corpSmsBalance = a.enterpriseCredit;
            account.loginName = a.user;
            account.userName = a.PersonName();
            account.userServiceNumber = ServiceNumberOf(e, a);
            account.userSmsBalance = a.userCredit;
            account.userMmsBalance = a.mmsCredit;
            account.signatureOn = a.defaultTextOn;
            account.signature = a.defaultText;
            account.expiry = kAccountExpiry;
            account.managers[0] = QStringLiteral("客户经理");
            if (a.extension)
                account.mobile = a.extension->userMobile;
            account.password = a.password;
            // The key is the user ID alone, so if two enterprises list the same ID, the later one
            // wins.
            m_accounts[a.userId] = account;
        }
    }
}

void SelfServiceDesk::SetAccount(const Account& account)
{
    std::lock_guard lock(m_lock);
    m_accounts[account.userId] = account;
}

// Returns a copy made under the lock, so UserInfo and PersonalSettings can build their replies
// without holding it. A caller must not already hold m_lock, which Find takes itself.
std::optional<SelfServiceDesk::Account> SelfServiceDesk::Find(int32_t userId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_accounts.find(userId);
    if (it == m_accounts.end())
        return std::nullopt;
    return it->second;
}

void SelfServiceDesk::SetPasswordResult(std::optional<uint8_t> result)
{
    std::lock_guard lock(m_lock);
    // An empty value brings back the real check in ChangePassword.
    m_passwordResult = result;
}

// The body is the head, the enterprise's forward entries, the personal ones and, if the account
// asks for it, a tail with expiry and managers. An unknown user gives an empty body, which the
// handler turns into no reply.
QByteArray SelfServiceDesk::UserInfo(int32_t userId) const
{
    const auto found = Find(userId);
    if (!found)
        return {};
    const Account& a = *found;
    UserInfoHead h = platform::ZeroRecord<UserInfoHead>();
    h.CorpID = a.corpId;
    PRAVLEN_SET_WIDE(h, UserInfoHead, CorpName, a.corpName);
    PRAVLEN_SET_WIDE(h, UserInfoHead, CorpServiceNumber, a.corpServiceNumber);
    h.CorpMmsBalance = a.corpMmsBalance;
    h.CorpSmsBalance = a.corpSmsBalance;
    h.UserID = a.userId;
    PRAVLEN_SET_WIDE(h, UserInfoHead, LoginName, a.loginName);
    PRAVLEN_SET_WIDE(h, UserInfoHead, UserName, a.userName);
    PRAVLEN_SET_WIDE(h, UserInfoHead, UserServiceNumber, a.userServiceNumber);
    h.UserMmsBalance = a.userMmsBalance;
    h.UserSmsBalance = a.userSmsBalance;
    h.SignatureOn = a.signatureOn;
    platform::WriteWide(reinterpret_cast<char*>(&h) + offsetof(UserInfoHead, Signature), kSignatureChars, a.signature,
                        false);
    h.ForwardToCorpList = a.forwardToCorpList;
    h.ForwardFlags = a.forwardFlags;
    // Both counts must match the lists appended below, since the lists follow each other with
    // nothing between them to mark where the second begins.
    h.CorpEntryCount = int32_t(a.corpEntries.size());
    h.PersonalEntryCount = int32_t(a.personalEntries.size());
    QByteArray body = platform::RecordBytes(h) + ForwardUsersBytes(a.corpEntries) + ForwardUsersBytes(a.personalEntries);
    if (a.withTail) {
        UserInfoTail t = platform::ZeroRecord<UserInfoTail>();
        t.Expiry = a.expiry;
        for (int i = 0; i < 4; ++i)
            platform::WriteWide(t.Manager[i], 16, a.managers[i]);
        body += platform::RecordBytes(t);
    }
    return body;
}

// The reply has the result at +0, the signature switch at +12 and the signature from +16. It
// starts as zeros, so returning it untouched reports result 0.
QByteArray SelfServiceDesk::StoreUserInfo(const QByteArray& request)
{
    QByteArray reply(16 + 2 * kSignatureChars, '\0');
    const auto s = platform::ReadRecord<UserInfoSettings>(request);
    std::lock_guard lock(m_lock);
    // An unreadable request and an unknown user both end up at end(), so one check covers them and
    // `s` is known to hold a value below it. The lock must be taken before this lookup, and stays
    // until the account is updated.
    const auto it = s ? m_accounts.find(s->UserID) : m_accounts.end();
    if (it == m_accounts.end())
        return reply;   // result 0
    Account& a = it->second;
    const auto corp = ReadForwardUsers(request, sizeof(UserInfoSettings), s->CorpEntryCount);
    // The personal list starts where the enterprise list ends, counted by the entries actually
    // read: with two of them, at the settings size plus 2 * kForwardUserBytes.
    const auto personal =
        ReadForwardUsers(request, sizeof(UserInfoSettings) + qsizetype(corp.size()) * kForwardUserBytes, s->PersonalEntryCount);
    a.signatureOn = s->SignatureOn;
    a.signature = PRAVLEN_WIDE(*s, UserInfoSettings, Signature);
    a.forwardToCorpList = s->ForwardToCorpList;
    a.forwardFlags = s->ForwardFlags;
    // Both lists are replaced whole, so a request without entries clears them.
    a.corpEntries = corp;
    a.personalEntries = personal;
    platform::PutInt32(reply, 0, 1);
    platform::PutInt32(reply, 12, a.signatureOn);
    platform::WriteWide(reply.data() + 16, kSignatureChars, a.signature, false);
    return reply;
}

// Uses forwardOn and forwardEntries, which are separate from the forward flags and the two lists
// that UserInfo sends.
QByteArray SelfServiceDesk::PersonalSettings(int32_t userId) const
{
    const auto found = Find(userId);
    if (!found)
        return {};
    const Account& a = *found;
    PersonalSettingsHead h = platform::ZeroRecord<PersonalSettingsHead>();
    h.CorpID = a.corpId;
    h.UserID = a.userId;
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Name, a.userName);
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Nickname, a.nickname);
    h.SmsBalance = a.userSmsBalance;
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Phone, a.phone);
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Mobile, a.mobile);
    h.SignatureOn = a.signatureOn;
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Signature, a.signature);
    h.ForwardOn = a.forwardOn;
    h.EntryCount = int32_t(a.forwardEntries.size());
    return platform::RecordBytes(h) + ForwardUsersBytes(a.forwardEntries);
}

QByteArray SelfServiceDesk::StorePersonalSettings(const QByteArray& request)
{
    // The reply has the result at +0, the mobile at +188 (24 characters, 48 bytes, ending at 236),
    // the signature switch at +236 and the signature from +240. What lies between stays zero.
    QByteArray reply(240 + 2 * kSignatureChars, '\0');
    const auto r = platform::ReadRecord<PersonalSettingsRequest>(request);
    std::lock_guard lock(m_lock);
    const auto it = r ? m_accounts.find(r->UserID) : m_accounts.end();
    if (it == m_accounts.end())
        return reply;   // result 0
    Account& a = it->second;
    a.userName = PRAVLEN_WIDE(*r, PersonalSettingsRequest, Name);
    a.nickname = PRAVLEN_WIDE(*r, PersonalSettingsRequest, Nickname);
    a.phone = PRAVLEN_WIDE(*r, PersonalSettingsRequest, Phone);
    a.mobile = PRAVLEN_WIDE(*r, PersonalSettingsRequest, Mobile);
    a.signatureOn = r->SignatureOn;
    a.signature = PRAVLEN_WIDE(*r, PersonalSettingsRequest, Signature);
    a.forwardOn = r->ForwardOn;
    // The entries start right behind the fixed part of the request and replace the stored ones.
    a.forwardEntries = ReadForwardUsers(request, sizeof(PersonalSettingsRequest), r->EntryCount);
    platform::PutInt32(reply, 0, 1);
    platform::WriteWide(reply.data() + 188, 24, a.mobile);
    platform::PutInt32(reply, 236, a.signatureOn);
    platform::WriteWide(reply.data() + 240, kSignatureChars, a.signature);
    return reply;
}

QByteArray SelfServiceDesk::ChangePassword(const QByteArray& request)
{
    // Starts as 1, refused; only a completed change or a forced result alters it.
    QByteArray reply(1, '\1');
    // 165 is the end of the last field: 1 byte, a 4-byte user ID, 16 characters (32 bytes) of name
    // and 64 characters (128 bytes) of enciphered password.
    if (request.size() < 165)
        return reply;
    const int32_t userId = platform::ReadInt32(request, 1);
    const QString userName = platform::ReadWide(request.constData() + 5, 16);
    const QString hex = platform::ReadWide(request.constData() + 37, 64);
    std::lock_guard lock(m_lock);
    // A forced result comes before the account check and leaves the password as it was, even when
    // the forced value is 0.
    if (m_passwordResult) {
        reply[0] = char(*m_passwordResult);
        return reply;
    }
    const auto it = m_accounts.find(userId);
    // The login name is compared without regard to case, so "Anna" matches "ANNA". An empty
    // password field is refused.
    if (it == m_accounts.end() || it->second.loginName.compare(userName, Qt::CaseInsensitive) != 0 || hex.isEmpty())
        return reply;
    // Deciphering is given the name as the request spells it, not as the account stores it.
    it->second.password = accounts::DecipherPassword(hex, userName);
    reply[0] = 0;
    return reply;
}

void InstallSelfService(StandIn& server, std::shared_ptr<SelfServiceDesk> desk)
{
    server.SetHandler(CMD_GET_USER_INFO, [desk](StandIn&, const Request& request) {
        const QByteArray body = desk->UserInfo(platform::ReadInt32(request.body, 4));
        // The user ID fills +4 to +7, hence the 8 bytes. A shorter request or an unknown user gets
        // no reply.
        if (request.body.size() < 8 || body.isEmpty())
            return QList<Reply>{};
        return QList<Reply>{Reply::Packet(CMD_GET_USER_INFO, body)};
    });
    // Unlike the query above, the storing requests are answered even when they fail; the result
    // inside the body tells the client.
    server.SetHandler(CMD_SET_USER_INFO, [desk](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_SET_USER_INFO, desk->StoreUserInfo(request.body))};
    });
    server.SetHandler(CMD_SET_PERSONAL_SETTINGS, [desk](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_SET_PERSONAL_SETTINGS, desk->StorePersonalSettings(request.body))};
    });
    server.SetHandler(CMD_CHANGE_PASSWORD, [desk](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_CHANGE_PASSWORD, desk->ChangePassword(request.body))};
    });
}

// Goes out through PushReply, not to the given user's connection alone. For an unknown user the
// packet is still pushed, with an empty body.
void PushPersonalSettings(StandIn& server, const SelfServiceDesk& desk, int32_t userId)
{
    PushReply(server, CMD_PERSONAL_SETTINGS, desk.PersonalSettings(userId));
}

}  // namespace standin
