/*
 * Turns rows of the local table users into records and display rows, and keeps the displayed
 * accounts in step with the server's replies. A query result passes through UserFromRow into a
 * UserRecord, and Append makes an AccountRow of it with image and column texts. The table holds
 * accounts (UserType '1') and groups (UserType '0') side by side, so the readers filter by that
 * column. A row is locked by its image alone: Lock sets it, and the modify and delete replies put
 * another image in its place. Those replies name a row index, which the caller's callback turns
 * into a UserID before a row is touched.
 */
#include "accounts/AccountList.h"

#include "foundation/localdata/UsersTable.h"
#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

namespace accounts {
namespace {

// Right-aligns the number in 8 places, so 25 gets six leading spaces; a longer number is not cut.
// The value -100 shows the word instead of a number.
QString Quota(int32_t value)
{
    return value == -100 ? QStringLiteral("  无限制") : QStringLiteral("%1").arg(value, 8);
}

QString DateText(const SYSTEMTIME& t)
{
    // A blank text needs all three parts to be zero; a date with only some of them zero is still
    // printed, with zeros in those places.
    if (t.wYear == 0 && t.wMonth == 0 && t.wDay == 0)
        return {};
    return QStringLiteral("%1.%2.%3")
        .arg(t.wYear, 4, 10, QLatin1Char('0'))
        .arg(t.wMonth, 2, 10, QLatin1Char('0'))
        .arg(t.wDay, 2, 10, QLatin1Char('0'));
}

// `chars` is the capacity of the field in char16_t units, not in bytes.
void SetText(CAdoRecordSet& rs, const QString& column, char* field, size_t chars)
{
    QString text;
    rs.GetValueString(column, text);
    platform::WriteWide(field, chars, text);
}

}  // namespace

// A value outside 0 to 3, negative ones included, gets the last text.
QString RoleText(int32_t purviewType)
{
    switch (purviewType) {
    case 0: return QStringLiteral("系统管理员");
    case 1: return QStringLiteral("客户服务员");
    case 2: return QStringLiteral("一般员工");
    case 3: return QStringLiteral("资料录入员");
    default: return QStringLiteral("纯通讯录");
    }
}

// The match is exact, so an empty or other Sex gives the neutral image.
int ImageOf(const UserRecord& user)
{
    const QString sex = PRAVLEN_WIDE(user, UserRecord, Sex);
    if (sex == QStringLiteral("男"))
        return kImageMale;
    if (sex == QStringLiteral("女"))
        return kImageFemale;
    return kImageNeutral;
}

// The order of the entries is the column order of the list. Entry 0 must stay the row number,
// because ApplyModifyReply saves and restores it by that index.
QStringList RowTexts(const UserRecord& u, int number)
{
    return {
        QString::number(number),
        PRAVLEN_WIDE(u, UserRecord, LoginName),
        PRAVLEN_WIDE(u, UserRecord, SMSNum),
        Quota(u.SMSUsed),
        Quota(u.MmsUsed),
        RoleText(u.PurviewType),
        QStringLiteral("%1").arg(u.LoginCount, 8),
        PRAVLEN_WIDE(u, UserRecord, Name),
        PRAVLEN_WIDE(u, UserRecord, NickName),
        PRAVLEN_WIDE(u, UserRecord, Mobile),
        PRAVLEN_WIDE(u, UserRecord, Tel),
        DateText(PRAVLEN_SYSTEMTIME(u, UserRecord, Birthday)),
        PRAVLEN_WIDE(u, UserRecord, Job),
        PRAVLEN_WIDE(u, UserRecord, Email),
    };
}

// Each macro uses the member's name both as field and as column name, so renaming a member of
// UserRecord also changes the column that is asked for.
UserRecord UserFromRow(CAdoRecordSet& rs)
{
    UserRecord u = EmptyUserRecord();
    char* base = reinterpret_cast<char*>(&u);
#define PRAVLEN_TEXT(member) \
    SetText(rs, QStringLiteral(#member), base + offsetof(UserRecord, member), sizeof(UserRecord::member) / sizeof(char16_t))
// The value goes through a local variable because a plain int32_t reference cannot bind to a field
// of a packed record.
#define PRAVLEN_INT(member) { int32_t v = 0; rs.GetCollect(QStringLiteral(#member), v); u.member = v; }
#define PRAVLEN_TIME(member) { SYSTEMTIME t{}; rs.GetCollect(QStringLiteral(#member), t); \
        PRAVLEN_SET_SYSTEMTIME(u, UserRecord, member, t); }
    PRAVLEN_INT(UserID); PRAVLEN_INT(CorpID); PRAVLEN_INT(AccessGroup); PRAVLEN_INT(PurviewType);
    PRAVLEN_INT(Purview); PRAVLEN_INT(SMSUsed); PRAVLEN_INT(SMSSendAll); PRAVLEN_INT(MmsUsed);
    PRAVLEN_INT(MmsSendAll); PRAVLEN_INT(LoginCount);
    PRAVLEN_TEXT(UserType); PRAVLEN_TEXT(GroupID); PRAVLEN_TEXT(LoginName); PRAVLEN_TEXT(Passwd);
    PRAVLEN_TEXT(SMSNum); PRAVLEN_TEXT(Name); PRAVLEN_TEXT(NickName); PRAVLEN_TEXT(Sex); PRAVLEN_TEXT(Job);
    PRAVLEN_TEXT(Tel); PRAVLEN_TEXT(Fax); PRAVLEN_TEXT(Mobile); PRAVLEN_TEXT(Email); PRAVLEN_TEXT(QQ);
    PRAVLEN_TEXT(CreateUser); PRAVLEN_TEXT(BZ);
    PRAVLEN_TIME(Birthday); PRAVLEN_TIME(CreateTime); PRAVLEN_TIME(LoginTime);
#undef PRAVLEN_TEXT
#undef PRAVLEN_INT
#undef PRAVLEN_TIME
    return u;
}

namespace {

// A closed connection and a failed query both give an empty list, which callers cannot tell from a
// query without rows.
QList<UserRecord> Accounts(CAdoConnection& connection, const QString& sql, const AdoParams& params)
{
    QList<UserRecord> users;
    if (!connection.IsOpen())
        return users;
    CAdoRecordSet rs(&connection);
    if (!rs.OpenWith(sql, params))
        return users;
    for (; !rs.IsEOF(); rs.MoveNext())
        users << UserFromRow(rs);
    rs.Close();
    return users;
}

}  // namespace

std::optional<UserRecord> ReadAccount(CAdoConnection& connection, int32_t userId)
{
    const QList<UserRecord> users =
        Accounts(connection, QStringLiteral("SELECT * FROM users WHERE UserID=? AND UserType='1'"), {CAdoVariant(userId)});
    if (users.isEmpty())
        return std::nullopt;
    return users.first();
}

// Matches the code exactly, so accounts of subgroups are not included. The empty code has its own
// query because `GroupID=?` is never true for a NULL GroupID.
QList<UserRecord> GroupAccounts(CAdoConnection& connection, const QString& groupId)
{
    if (groupId.isEmpty())
        // AND binds before OR: every row without a code, and the accounts with an empty one.
        return Accounts(connection,
                        QStringLiteral("SELECT * FROM users WHERE GroupID IS NULL OR (length(GroupID)=0 AND UserType='1') "
                                       "ORDER BY UserID"),
                        {});
    return Accounts(connection, QStringLiteral("SELECT * FROM users WHERE GroupID=? AND UserType='1' ORDER BY UserID"),
                    {CAdoVariant(groupId)});
}

// A group row whose code is empty gives an empty string, which is different from the nothing
// returned when no row was read.
std::optional<QString> GroupCodeOf(CAdoConnection& connection, int32_t groupUserId)
{
    if (!connection.IsOpen())
        return std::nullopt;
    CAdoRecordSet rs(&connection);
    // IsEOF is asked only after the set was opened; the order of the two conditions matters.
    if (!rs.OpenWith(QStringLiteral("SELECT GroupID FROM users WHERE UserID=? AND UserType='0'"),
                     {CAdoVariant(groupUserId)}) || rs.IsEOF())
        return std::nullopt;
    QString code;
    rs.GetValueString(0, code);
    return code;
}

std::optional<GroupRecord> ReadGroupRow(CAdoConnection& connection, int32_t groupUserId)
{
    if (!connection.IsOpen())
        return std::nullopt;
    CAdoRecordSet rs(&connection);
    if (!rs.OpenWith(QStringLiteral("SELECT * FROM users WHERE UserID=? AND UserType='0'"), {CAdoVariant(groupUserId)})
        || rs.IsEOF())
        return std::nullopt;
    // Starts from zeros so that fields not read below have a defined value. The numbers passed to
    // WriteWide are field sizes in characters.
    auto group = platform::ZeroRecord<GroupRecord>();
    group.UserID = groupUserId;
    QString text;
    rs.GetValueString(QStringLiteral("GroupID"), text);
    platform::WriteWide(group.GroupID, 16, text);
    rs.GetValueString(QStringLiteral("Name"), text);
    platform::WriteWide(group.Name, 16, text);
    rs.GetValueString(QStringLiteral("BZ"), text);
    platform::WriteWide(group.BZ, 50, text);
    rs.GetValueString(QStringLiteral("CreateUser"), text);
    platform::WriteWide(group.CreateUser, 16, text);
    rs.GetCollect(QStringLiteral("CreateTime"), group.CreateTime);
    return group;
}

// Each character of a group code is one level of the tree, so the prefixes of the code name its
// ancestors. For "abc" the rows "a", "ab" and "abc" are looked up in turn, one query each, and a
// prefix without a row adds nothing. `lastName` is left untouched when no group is found.
QString GroupPath(CAdoConnection& connection, const QString& groupId, QString* lastName)
{
    QString path = QStringLiteral("帐号管理");
    CAdoRecordSet rs(&connection);
    for (qsizetype n = 1; n <= groupId.size() && connection.IsOpen(); ++n) {
        if (!rs.OpenWith(QStringLiteral("SELECT Name FROM users WHERE GroupID=? AND UserType='0'"),
                         {CAdoVariant(groupId.left(n))}))
            continue;
        if (!rs.IsEOF()) {
            QString name;
            rs.GetValueString(0, name);
            path += QLatin1Char('\\') + name;
            if (lastName)
                *lastName = name;
        }
        // The same record set is opened again for the next prefix, so it is closed first.
        rs.Close();
    }
    // A long path loses its end, the deepest groups; `lastName` is not shortened.
    return path.left(127);
}

// The number is taken before the row is added, so the first row gets 1.
void AccountList::Append(const UserRecord& user)
{
    m_rows.append({user.UserID, ImageOf(user), RowTexts(user, Count() + 1)});
}

// The pointer leads into m_rows and must not be kept across a change of the list. With equal
// UserIDs the first row wins.
const AccountRow* AccountList::Find(int32_t userId) const
{
    for (const AccountRow& row : m_rows) {
        if (row.userId == userId)
            return &row;
    }
    return nullptr;
}

// 0 is what the callback returns for "no account", so it must not find a row even if one carried
// that UserID.
AccountRow* AccountList::At(int32_t userId)
{
    return userId == 0 ? nullptr : const_cast<AccountRow*>(Find(userId));
}

// A UserID that is not in the list counts as not locked.
bool AccountList::IsLocked(int32_t userId) const
{
    const AccountRow* row = Find(userId);
    return row && row->image == kImageLocked;
}

void AccountList::Lock(int32_t userId)
{
    if (AccountRow* row = At(userId))
        row->image = kImageLocked;
}

// The result tells whether the body could be read, not whether the server agreed: a refused change
// also returns true.
bool AccountList::ApplyModifyReply(CAdoConnection& connection, const EchoedAccount& echoed, QByteArrayView body)
{
    const auto reply = ParseModifyUserReply(body);
    if (!reply)
        return false;
    AccountRow* row = At(echoed(reply->row));
    // Done before the result is looked at, so that a refusal unlocks the row too. Only an accepted
    // change then replaces the neutral image with the one for Sex.
    if (row)
        row->image = kImageNeutral;
    if (!reply->Accepted())
        return true;
    // The echoed index may by now stand for another account, for example after a new load; the
    // record must not overwrite that row.
    if (row && row->userId == reply->user.UserID) {
        // RowTexts is called with number 0, and the saved text then replaces that "0", so row 7
        // stays 7.
        const QString number = row->texts.value(0);
        row->image = ImageOf(reply->user);
        row->texts = RowTexts(reply->user, 0);
        row->texts[0] = number;
    }
    // Outside the row check on purpose of the data: the local table must take the change even when
    // the account is no longer displayed.
    UpdateUserRow(connection, reply->user);
    return true;
}

// True means the server accepted the account and a row was added; it says nothing about the local
// insert.
bool AccountList::ApplyAddReply(CAdoConnection& connection, QByteArrayView body)
{
    const auto reply = ParseAddUserReply(body);
    if (!reply || !reply->Accepted())
        return false;
    Append(reply->user);
    InsertUserRow(connection, reply->user);
    return true;
}

void AccountList::ApplyDeleteReply(CAdoConnection& connection, const EchoedAccount& echoed, QByteArrayView body)
{
    const QList<DeleteSlot> entries = ParseDeleteUsersReply(body);
    // Going backwards keeps the smaller indexes valid while rows disappear: with slots for rows 2
    // and 5, removing 5 first leaves row 2 where it was.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const DeleteSlot& slot = entries[i];
        // Declined rows were sent with -1 and have no row to look up.
        if (slot.Row < 0)
            continue;
        const int32_t shown = echoed(slot.Row);
        // Both UserIDs must agree before anything is deleted. A slot with UserID 0, or one whose
        // index now stands for another account, only unlocks the row found there.
        if (slot.UserID != 0 && shown == slot.UserID) {
            m_rows.removeIf([id = slot.UserID](const AccountRow& row) { return row.userId == id; });
            DeleteUserRow(connection, slot.UserID);
        } else if (AccountRow* row = At(shown)) {
            row->image = kImageNeutral;
        }
    }
}

QList<DeleteSlot> DeleteSlots(const QList<DeleteSlot>& agreed, int selected)
{
    QList<DeleteSlot> entries = agreed;
    // With 3 rows selected and 2 agreed to, one {0, -1} is added. A list already as long as
    // `selected` is returned unchanged.
    while (entries.size() < selected)
        entries.append({0, -1});
    return entries;
}

}  // namespace accounts
