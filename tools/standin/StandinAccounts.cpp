/*
 * Keeps a table of UserRecord rows per enterprise and answers the account administration requests
 * from it. Each handler reads its fields at fixed offsets in the request body, finds rows through
 * Rows or CorpOf, changes them in place and builds its reply, so the next CMD_SYNC_USERS already
 * shows the change. Accounts and groups share one list and are told apart by UserType, with "1"
 * marking an account. Every handler holds a shared pointer to the same desk, which has no lock of
 * its own.
 */
#include "standin/StandinAccounts.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"
#include "standin/StandinLogin.h"
#include "standin/StandinUsers.h"

#include <cstring>

namespace standin {
namespace {

QByteArray Ints(std::initializer_list<int32_t> values)
{
    QByteArray bytes;
    for (int32_t v : values)
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    return bytes;
}

// Means two things by row kind: on a group row it is the group's own code, on an account row the
// code of the group the account sits in.
QString Code(const UserRecord& r)
{
    return PRAVLEN_WIDE(r, UserRecord, GroupID);
}

bool IsAccount(const UserRecord& r)
{
    return PRAVLEN_WIDE(r, UserRecord, UserType) == QStringLiteral("1");
}

UserRecord* Find(QList<UserRecord>& rows, int32_t userId)
{
    for (UserRecord& r : rows)
        if (r.UserID == userId)
            return &r;
    return nullptr;
}

}  // namespace

AccountDesk::AccountDesk(std::shared_ptr<const LoginDirectory> directory) : m_directory(std::move(directory)) {}

// Fills the list from the directory on the first call for an enterprise and serves the stored list
// afterwards, so edits are not overwritten. An enterprise the directory doesn't know gets an empty
// list that can still take new rows. The reference points into the hash; don't keep it across a
// call for another enterprise, which may insert and move the lists.
QList<UserRecord>& AccountDesk::Rows(int32_t corpId)
{
    auto it = m_rows.find(corpId);
    if (it == m_rows.end()) {
        QList<UserRecord> rows;
        if (const Enterprise* enterprise = m_directory ? m_directory->FindEnterprise(corpId) : nullptr)
            for (const LoginAccount& account : enterprise->accounts)
                rows.append(ToUserRecord(*enterprise, account));
        it = m_rows.insert(corpId, rows);
    }
    return *it;
}

// Searches the lists already loaded first, which also finds rows added since and enterprises
// absent from the directory. Only then does it load the directory's enterprises one by one through
// Rows, stopping at the first that holds the ID.
int32_t AccountDesk::CorpOf(int32_t userId)
{
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
        if (Find(*it, userId))
            return it.key();
    if (m_directory)
        for (const Enterprise& e : m_directory->Enterprises())
            if (Find(Rows(e.corpId), userId))
                return e.corpId;
    return 0;
}

// Tries the 50 characters from 'A' to 'r' and takes the first free one: under parent "B" with
// groups "BA" and "BC" the result is "BB". Account rows are skipped because they carry their
// group's code and would make it look taken twice over.
QString AccountDesk::NewGroupCode(int32_t corpId, const QString& parent)
{
    QList<UserRecord>& rows = Rows(corpId);
    for (int i = 0; i < 50; ++i) {
        const QString code = parent + QChar(u'A' + i);
        bool taken = false;
        for (const UserRecord& r : rows)
            taken = taken || (!IsAccount(r) && Code(r) == code);
        if (!taken)
            return code;
    }
    return {};
}

void InstallAccounts(StandIn& server, std::shared_ptr<AccountDesk> desk)
{
    // One request can give several packets, one for each body UserListBodies returns.
    server.SetHandler(CMD_SYNC_USERS, [desk](StandIn&, const Request& request) {
        QList<Reply> replies;
        if (request.body.size() < 4)
            return replies;
        const int32_t corpId = platform::ReadInt32(request.body, 0);
        for (QByteArray& body : UserListBodies(corpId, desk->Rows(corpId)))
            replies.append(Reply::Packet(CMD_SYNC_USERS, std::move(body)));
        return replies;
    });
    server.SetHandler(CMD_MODIFY_USER, [desk](StandIn&, const Request& request) {
        // The record follows 12 bytes of head. The min keeps sliced() inside a shorter body, as it
        // requires a position no greater than the size.
        const auto user = ReadUserRecord(QByteArrayView(request.body).sliced(std::min<qsizetype>(12, request.body.size())));
        if (!user)
            return QList<Reply>{};
        UserRecord* row = Find(desk->Rows(platform::ReadInt32(request.body, 0)), user->UserID);
        if (row && IsAccount(*row)) {
            // The counters, the creation and the logins stay the platform's.
            UserRecord changed = *user;
            changed.CorpID = row->CorpID;
            changed.SMSSendAll = row->SMSSendAll;
            changed.LoginCount = row->LoginCount;
            // The times lie unaligned in the packed record: copied byte-wise.
            PRAVLEN_SET_SYSTEMTIME(changed, UserRecord, LoginTime, PRAVLEN_SYSTEMTIME(*row, UserRecord, LoginTime));
            PRAVLEN_SET_SYSTEMTIME(changed, UserRecord, CreateTime, PRAVLEN_SYSTEMTIME(*row, UserRecord, CreateTime));
            std::memcpy(changed.CreateUser, row->CreateUser, sizeof changed.CreateUser);
            *row = changed;
        }
        // Echoes the integer at offset 4, then 1 or 0 for whether the UserID was found. The stored
        // row is sent back rather than the request's, so the client sees the fields that were
        // kept.
        return QList<Reply>{Reply::Packet(CMD_MODIFY_USER, Ints({platform::ReadInt32(request.body, 4), row ? 1 : 0}) + ToBytes(row ? *row : *user))};
    });
    server.SetHandler(CMD_ADD_USER, [desk](StandIn&, const Request& request) {
        auto user = ReadUserRecord(QByteArrayView(request.body).sliced(std::min<qsizetype>(4, request.body.size())));
        if (!user)
            return QList<Reply>{};
        // The ID sent by the client is replaced before the row is stored, and the reply returns
        // the new one. The row goes to the enterprise named in the record itself.
        user->UserID = desk->NextUserId();
        desk->Rows(user->CorpID).append(*user);
        return QList<Reply>{Reply::Packet(CMD_ADD_USER, Ints({1}) + ToBytes(*user))};
    });
    server.SetHandler(CMD_DELETE_USERS, [desk](StandIn&, const Request& request) {
        // The request is a count and then 8-byte entries that begin with a UserID. The reply is
        // that same list with the ID zeroed where nothing was deleted: for 7 and 9 with only 7 an
        // account, it returns 7 and 0. A repeated ID is zeroed the second time, since its row is
        // gone by then.
        QByteArray reply = request.body.left(4 + 8 * std::max(0, platform::ReadInt32(request.body, 0)));
        for (qsizetype at = 4; at + 8 <= reply.size(); at += 8) {
            const int32_t id = platform::ReadInt32(reply, at);
            const int32_t corp = id ? desk->CorpOf(id) : 0;
            QList<UserRecord>& rows = desk->Rows(corp);
            UserRecord* row = corp ? Find(rows, id) : nullptr;
            if (row && IsAccount(*row))
                rows.removeIf([id](const UserRecord& r) { return r.UserID == id; });
            else
                std::memset(reply.data() + at, 0, 4);
        }
        return QList<Reply>{Reply::Packet(CMD_DELETE_USERS, reply)};
    });
    server.SetHandler(CMD_ADD_USER_GROUP, [desk](StandIn&, const Request& request) {
        auto group = platform::ReadRecord<GroupRecord>(QByteArrayView(request.body).sliced(std::min<qsizetype>(8, request.body.size())));
        if (!group)
            return QList<Reply>{};
        const int32_t corpId = platform::ReadInt32(request.body, 0);
        // On the way in GroupID holds the parent's code; on the way out it holds the new group's
        // own.
        const QString code = desk->NewGroupCode(corpId, platform::ReadWide(group->GroupID, 16));
        // The field has 16 characters, so 15 leave room for the terminator. A 15-character parent
        // would give a 16-character code and is refused with result 0, before an ID is used up.
        if (code.isEmpty() || code.size() > 15)
            return QList<Reply>{Reply::Packet(CMD_ADD_USER_GROUP, Ints({0}) + platform::RecordBytes(*group))};
        platform::WriteWide(group->GroupID, 16, code);
        group->UserID = desk->NextUserId();
        UserRecord row = EmptyUserRecord();
        row.UserID = group->UserID;
        row.CorpID = corpId;
        // Type "0" keeps the row out of everything that asks IsAccount: it can't be modified,
        // moved, deleted or given a quota as an account.
        PRAVLEN_SET_WIDE(row, UserRecord, UserType, QStringLiteral("0"));
        PRAVLEN_SET_WIDE(row, UserRecord, GroupID, code);
        PRAVLEN_SET_WIDE(row, UserRecord, Name, platform::ReadWide(group->Name, 16));
        PRAVLEN_SET_WIDE(row, UserRecord, BZ, platform::ReadWide(group->BZ, 50));
        PRAVLEN_SET_WIDE(row, UserRecord, CreateUser, platform::ReadWide(group->CreateUser, 16));
        PRAVLEN_SET_SYSTEMTIME(row, UserRecord, CreateTime, group->CreateTime);
        desk->Rows(corpId).append(row);
        return QList<Reply>{Reply::Packet(CMD_ADD_USER_GROUP, Ints({1}) + platform::RecordBytes(*group))};
    });
    server.SetHandler(CMD_MOVE_USERS, [desk](StandIn&, const Request& request) {
        if (request.body.size() < 132)
            return QList<Reply>{};
        const QString code = platform::ReadWide(request.body.constData() + 4, 64);
        const int32_t count = std::max(0, platform::ReadInt32(request.body, 0));
        // Entries are 20 bytes, starting after the count and the 64-character code (4 + 128 =
        // 132). The size test ends the loop when the count promises more entries than the body
        // holds.
        for (int32_t i = 0; i < count && 132 + 20 * i + 4 <= request.body.size(); ++i) {
            const int32_t id = platform::ReadInt32(request.body, 132 + 20 * i);
            if (const int32_t corp = desk->CorpOf(id))
                if (UserRecord* row = Find(desk->Rows(corp), id); row && IsAccount(*row))
                    PRAVLEN_SET_WIDE(*row, UserRecord, GroupID, code);
        }
        return QList<Reply>{Reply::Packet(CMD_MOVE_USERS, Ints({1}))};
    });
    server.SetHandler(CMD_SET_USER_QUOTAS, [desk](StandIn&, const Request& request) {
        if (request.body.size() < 148)
            return QList<Reply>{};
        const QString code = platform::ReadWide(request.body.constData() + 12, 64);
        const int32_t sms = platform::ReadInt32(request.body, 140);
        const int32_t mms = platform::ReadInt32(request.body, 144);
        for (UserRecord& row : desk->Rows(platform::ReadInt32(request.body, 0))) {
            // Matching by prefix takes in the sub-groups: "A" covers accounts in "A", "AB" and
            // "ABC". A negative quota below leaves that value as it is.
            if (!IsAccount(row) || !Code(row).startsWith(code))
                continue;
            if (sms >= 0)
                row.SMSUsed = sms;
            if (mms >= 0)
                row.MmsUsed = mms;
        }
        return QList<Reply>{Reply::Packet(CMD_SET_USER_QUOTAS, Ints({0}))};
    });
}

}  // namespace standin
