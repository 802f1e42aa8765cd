/*
 * Builds the bodies of the account requests, decodes the replies to them and writes the outcome to
 * the local table users. The Make functions fill a packed record, or a head followed by slots, and
 * return its bytes. The Parse functions compare the length with what they are about to read and
 * return nothing, or an empty list, when it does not suffice. The writers bind their values as
 * parameters, and apart from InsertUserRow they go through Run. The password functions use the
 * login name as key, which ties the stored text to that name.
 */
#include "accounts/AccountRequests.h"

#include "foundation/localdata/UsersTable.h"
#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/des/Des.h"

#include <QtEndian>

#include <cstring>

namespace accounts {
namespace {

// Does not check the length; the caller must have made sure that 4 bytes exist at `offset`. The
// offset need not be aligned.
int32_t ReadInt(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<int32_t>(bytes.data() + offset);
}

// Binds the named users columns of a record (as the account list writes them) and runs the
// statement; `extra` values follow them.
AdoParams ColumnValues(const UserRecord& user, const QStringList& names)
{
    // The two lists run in parallel: the position of a name in UserColumns is the position of its
    // value. Every requested name must occur there, since indexOf would otherwise give -1 as
    // index. The values come out in the order of `names`, which has to be the order of the
    // placeholders.
    const QStringList& columns = localdata::UserColumns();
    const AdoParams all = localdata::UserRowValues(user);
    AdoParams params;
    for (const QString& name : names)
        params << all[columns.indexOf(name)];
    return params;
}

// True means the statement was executed. The affected count is not looked at, so it does not tell
// whether a row matched.
bool Run(CAdoConnection& connection, const QString& sql, const AdoParams& params)
{
    if (!connection.IsOpen())
        return false;
    connection.SetLastSql(sql);
    int32_t affected = 0;
    return connection.Execute(sql, params, &affected) != nullptr;
}

}  // namespace

// `row` comes back in the reply, where it leads to the row to unlock.
QByteArray MakeModifyUserRequest(int32_t corpId, int32_t row, const UserRecord& user)
{
    auto request = platform::ZeroRecord<ModifyUserRequest>();
    request.CorpID = corpId;
    request.Row = row;
    request.One = 1;
    request.User = user;
    return platform::RecordBytes(request);
}

QByteArray MakeAddUserRequest(const UserRecord& user)
{
    auto request = platform::ZeroRecord<AddUserRequest>();
    request.Count = 1;
    request.User = user;
    // Must follow the copy of the record, which would overwrite it. The new UserID comes with the
    // reply, which counts as accepted only when that is above 0.
    request.User.UserID = 0;
    return platform::RecordBytes(request);
}

QByteArray MakeDeleteUsersRequest(const QList<DeleteSlot>& entries)
{
    // A count of 4 bytes, then 8 bytes per slot: 3 slots make 28 bytes, with the slots at 4, 12
    // and 20.
    QByteArray body(4 + 8 * entries.size(), '\0');
    const int32_t count = static_cast<int32_t>(entries.size());
    std::memcpy(body.data(), &count, 4);
    for (qsizetype i = 0; i < entries.size(); ++i)
        std::memcpy(body.data() + 4 + 8 * i, &entries[i], 8);
    return body;
}

QByteArray MakeAddGroupRequest(int32_t corpId, const GroupRecord& group)
{
    auto request = platform::ZeroRecord<AddGroupRequest>();
    request.CorpID = corpId;
    request.One = 1;
    request.Group = group;
    // Cleared after the copy, as for a new account; the reply brings the UserID of the group.
    request.Group.UserID = 0;
    return platform::RecordBytes(request);
}

// The head of 132 bytes is followed by 20 bytes per account, so two accounts make 172 bytes. Count
// must equal the number of slots that follow.
QByteArray MakeMoveUsersRequest(const QString& groupId, const QList<int32_t>& userIds)
{
    auto head = platform::ZeroRecord<MoveUsersHead>();
    head.Count = static_cast<int32_t>(userIds.size());
    PRAVLEN_SET_WIDE(head, MoveUsersHead, GroupID, groupId);
    QByteArray body = platform::RecordBytes(head);
    for (int32_t id : userIds) {
        auto slot = platform::ZeroRecord<MoveUsersSlot>();
        slot.UserID = id;
        body += platform::RecordBytes(slot);
    }
    return body;
}

QByteArray MakeSetQuotasRequest(int32_t corpId, int32_t userId, uint32_t node, const QString& groupId,
                                int32_t smsQuota, int32_t mmsQuota)
{
    // Starting from zeros also fills the 256 bytes at the end, which are not set below.
    auto request = platform::ZeroRecord<SetQuotasRequest>();
    request.CorpID = corpId;
    request.UserID = userId;
    request.Node = node;
    PRAVLEN_SET_WIDE(request, SetQuotasRequest, GroupID, groupId);
    request.SMSUsed = smsQuota;
    request.MmsUsed = mmsQuota;
    return platform::RecordBytes(request);
}

std::optional<ModifyUserReply> ParseModifyUserReply(QByteArrayView body)
{
    // Covers both the two integers and the slice at 8, and lets the result of ReadUserRecord be
    // used without a further test. Bytes beyond the record are ignored.
    if (body.size() < 8 + kUserRecordSize)
        return std::nullopt;
    ModifyUserReply reply;
    reply.row = ReadInt(body, 0);
    reply.result = ReadInt(body, 4);
    reply.user = *ReadUserRecord(body.sliced(8));
    return reply;
}

std::optional<AddUserReply> ParseAddUserReply(QByteArrayView body)
{
    // Same rule as for the modify reply, but only one integer stands before the record.
    if (body.size() < 4 + kUserRecordSize)
        return std::nullopt;
    AddUserReply reply;
    reply.result = ReadInt(body, 0);
    reply.user = *ReadUserRecord(body.sliced(4));
    return reply;
}

QList<DeleteSlot> ParseDeleteUsersReply(QByteArrayView body)
{
    QList<DeleteSlot> entries;
    if (body.size() < 4)
        return entries;
    // Whole slots only: a body of 23 bytes has 19 after the count, which is 2 slots, and the last
    // 3 bytes are dropped.
    const qsizetype held = (body.size() - 4) / 8;
    // The count in the body is limited to what is there: if it names 5 and 2 slots are held, 2 are
    // read, and -1 becomes 0. No read in the loop can therefore pass the end.
    const qsizetype count = std::min<qsizetype>(held, std::max<int32_t>(ReadInt(body, 0), 0));
    entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        entries.append({ReadInt(body, 4 + 8 * i), ReadInt(body, 8 + 8 * i)});
    return entries;
}

std::optional<AddGroupReply> ParseAddGroupReply(QByteArrayView body)
{
    // sliced(4) requires at least 4 bytes, so a shorter body is replaced by an empty view, from
    // which no group can be read.
    const auto group = platform::ReadRecord<GroupRecord>(body.size() >= 4 ? body.sliced(4) : QByteArrayView());
    if (!group)
        return std::nullopt;
    return AddGroupReply{ReadInt(body, 0), *group};
}

// Hands on the raw result; nothing means the body was too short, which is not the same as a result
// of 0.
std::optional<int32_t> ParseSetQuotasReply(QByteArrayView body)
{
    if (body.size() < 4)
        return std::nullopt;
    return ReadInt(body, 0);
}

bool UpdateUserRow(CAdoConnection& connection, const UserRecord& user)
{
    // The columns a changed account brings; the others (counters, creation, logins) stay.
    static const QStringList changed = {
        QStringLiteral("GroupID"),   QStringLiteral("Name"),        QStringLiteral("NickName"),
        QStringLiteral("Sex"),       QStringLiteral("Birthday"),    QStringLiteral("Job"),
        QStringLiteral("Tel"),       QStringLiteral("Fax"),         QStringLiteral("Mobile"),
        QStringLiteral("Email"),     QStringLiteral("QQ"),          QStringLiteral("LoginName"),
        QStringLiteral("Passwd"),    QStringLiteral("PurviewType"), QStringLiteral("Purview"),
        QStringLiteral("SMSNum"),    QStringLiteral("SMSUsed"),     QStringLiteral("MmsUsed"),
        QStringLiteral("MmsSendAll"), QStringLiteral("BZ"),         QStringLiteral("AccessGroup"),
    };
    // Assignments and values are both made from `changed`, so the placeholders and parameters stay
    // in the same order. A column added to that list needs no other change here.
    QStringList sets;
    for (const QString& column : changed)
        sets << column + QStringLiteral("=?");
    AdoParams params = ColumnValues(user, changed);
    // The value for WHERE belongs to the last placeholder and must be added after the columns.
    params << CAdoVariant(int32_t(user.UserID));
    return Run(connection, QStringLiteral("UPDATE users SET %1 WHERE UserID=?").arg(sets.join(QStringLiteral(", "))),
               params);
}

bool InsertUserRow(CAdoConnection& connection, const UserRecord& user)
{
    return localdata::WriteUsers(connection, ToBytes(user)) == 1;
}

// Selects by UserID alone, without regard to UserType.
bool DeleteUserRow(CAdoConnection& connection, int32_t userId)
{
    return Run(connection, QStringLiteral("DELETE FROM users WHERE UserID=?"), {CAdoVariant(userId)});
}

// Puts the group into an otherwise empty UserRecord so that ColumnValues can bind it like an
// account. UserType "0" is what makes the readers see the row as a group.
bool InsertGroupRow(CAdoConnection& connection, int32_t corpId, const GroupRecord& g)
{
    static const QStringList columns = {
        QStringLiteral("UserID"), QStringLiteral("CorpID"),     QStringLiteral("UserType"),   QStringLiteral("GroupID"),
        QStringLiteral("Name"),   QStringLiteral("CreateUser"), QStringLiteral("CreateTime"), QStringLiteral("BZ"),
    };
    UserRecord row = EmptyUserRecord();
    row.UserID = g.UserID;
    row.CorpID = corpId;
    row.CreateTime = g.CreateTime;
    PRAVLEN_SET_WIDE(row, UserRecord, UserType, QStringLiteral("0"));
    PRAVLEN_SET_WIDE(row, UserRecord, GroupID, platform::ReadWide(g.GroupID, 16));
    PRAVLEN_SET_WIDE(row, UserRecord, Name, platform::ReadWide(g.Name, 16));
    PRAVLEN_SET_WIDE(row, UserRecord, BZ, platform::ReadWide(g.BZ, 50));
    AdoParams params = ColumnValues(row, columns);
    // The creator keeps the group record's whole field.
    const QString creator = platform::ReadWide(g.CreateUser, 16);
    // Replaces the value ColumnValues took from the empty record. The index fits because `params`
    // has the order of `columns`. An empty creator is stored as NULL.
    params[columns.indexOf(QStringLiteral("CreateUser"))] = creator.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(creator);
    // One "?" per column: the 8 names give 8 placeholders, so the list of columns alone sets the
    // length of both parts.
    return Run(connection,
               QStringLiteral("INSERT INTO users (%1) VALUES (%2)")
                   .arg(columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
               params);
}

bool MoveUserRows(CAdoConnection& connection, const QString& groupId, const QList<int32_t>& userIds)
{
    bool ok = true;
    // Run stands before `&& ok`, so a failure does not keep the remaining accounts from being
    // moved; the other way round, they would be skipped. An empty list gives true.
    for (int32_t id : userIds)
        ok = Run(connection, QStringLiteral("UPDATE users SET GroupID=? WHERE UserID=?"),
                 {CAdoVariant(groupId), CAdoVariant(id)}) && ok;
    return ok;
}

// The login name is the key, so after a change of login name the password has to be enciphered
// again with the new one.
QString EncipherPassword(const QString& plain, const QString& loginName)
{
    return CDes::EncryptText(plain, loginName, 8);
}

// Needs the login name the password was enciphered with.
QString DecipherPassword(const QString& hex, const QString& loginName)
{
    return CDes::DecryptText(hex, loginName, 8);
}

}  // namespace accounts
