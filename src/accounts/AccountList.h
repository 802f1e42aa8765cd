#pragma once
// The rows of the accounts page without widgets: loading a group or a search from users,
// the texts of a row, the lock of a row while a request about it is pending, and the replies
// 31, 32 and 33 matched to their rows by row index and UserID.
#include "accounts/AccountRequests.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class CAdoConnection;
class CAdoRecordSet;

namespace accounts {

enum RowImage { kImageMale = 0, kImageFemale = 1, kImageNeutral = 2, kImageLocked = 3 };
inline constexpr const char16_t* kLockedMessage = u"正录被锁定，请等待服务器返回后再操作!";

QString RoleText(int32_t purviewType);
// The image a row shows by the account's Sex.
int ImageOf(const UserRecord& user);
// Columns 0 (row number) to 13 of a row.
QStringList RowTexts(const UserRecord& user, int number);

// The record of the current row of a set over users (missing columns stay zero).
UserRecord UserFromRow(CAdoRecordSet& rs);
// The account with this UserID; nothing when there is none.
std::optional<UserRecord> ReadAccount(CAdoConnection& connection, int32_t userId);
// The accounts directly in a group (empty code = top level: every row without a code and
// every account with an empty one), by UserID.
QList<UserRecord> GroupAccounts(CAdoConnection& connection, const QString& groupId);
// The GroupID of a group row by its UserID; nothing when the row cannot be read.
std::optional<QString> GroupCodeOf(CAdoConnection& connection, int32_t groupUserId);
// The group row with this UserID (code, name, remark, creator, creation time).
std::optional<GroupRecord> ReadGroupRow(CAdoConnection& connection, int32_t groupUserId);
// "帐号管理" and the names of the group rows of each prefix of the code, each behind a "\".
// `lastName` receives the name of the last group found.
QString GroupPath(CAdoConnection& connection, const QString& groupId, QString* lastName = nullptr);

struct AccountRow {
    int32_t userId = 0;
    int image = kImageNeutral;
    QStringList texts;
};

// The accounts of the list in load order, each known by its UserID: the list's rows may stand in
// any order (a sort), so a row reaches its account by the UserID it carries, never by its place.
class AccountList {
public:
    // The UserID of the account a reply's echoed row field names now, 0 when none.
    using EchoedAccount = std::function<int32_t(int32_t echoedRow)>;

    void Clear() { m_rows.clear(); }
    void Append(const UserRecord& user);
    const QList<AccountRow>& Rows() const { return m_rows; }
    int Count() const { return static_cast<int>(m_rows.size()); }
    // The account with this UserID, or nullptr.
    const AccountRow* Find(int32_t userId) const;

    bool IsLocked(int32_t userId) const;
    void Lock(int32_t userId);

    // Reply 31: unlocks the account its row field names; when accepted rewrites it if that is
    // still the account returned, and updates the users row in any case. False for a body too
    // short.
    bool ApplyModifyReply(CAdoConnection& connection, const EchoedAccount& echoed, QByteArrayView body);
    // Reply 32: an accepted account becomes a row and a users row. Returns whether it was added.
    bool ApplyAddReply(CAdoConnection& connection, QByteArrayView body);
    // Reply 33: from the last slot to the first, a slot whose row still holds its account
    // deletes the account and its users row; any other slot unlocks the account its row holds.
    void ApplyDeleteReply(CAdoConnection& connection, const EchoedAccount& echoed, QByteArrayView body);

private:
    AccountRow* At(int32_t userId);
    QList<AccountRow> m_rows;
};

// The slots of request 33: those agreed to, in selection order, then {0, -1} for each
// declined row, `selected` slots in all.
QList<DeleteSlot> DeleteSlots(const QList<DeleteSlot>& agreed, int selected);

}  // namespace accounts
