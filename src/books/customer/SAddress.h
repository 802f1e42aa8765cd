#pragma once
// The member customer book (table saddress): reading a member row whole, the list texts,
// storing and changing members, the find terms and the editor's checks. Every outside value is
// bound; find terms match literally.
#include "books/CustomerRecords.h"
#include "books/customer/CustomerRows.h"
#include "shell/sendlist/RecipientRecord.h"

#include <QList>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CAdoConnection;
class CAdoRecordSet;

namespace custbook {

inline const QString kMemberColumns = QStringLiteral(
    "序号,50;  客户编号,100;姓名,80;昵称,80;性别,60;生日,100;入会日期,100;截止日期,100;联系电话,120;手机号码,100;"
    "Email,120;  地 址,120;业务员,80;金额,80;备注,120;");
// The list column of 手机号码.
inline constexpr int kMemberMobileColumn = 9;

SAddressRecord EmptySAddress();

// The current row of a set opened with "select *" on saddress (texts cut to their fields).
SAddressRecord ReadSAddressRow(CAdoRecordSet& rs);
// The member row with this UserID, whole; all zero when there is none.
SAddressRecord ReadSAddress(CAdoConnection& db, int32_t userId);
// BH, Name, NickName, Sex, the three dates "%04d.%02d.%02d" (each empty without one), Tel,
// Mobile, Email, Addr, YWY, Price, BZ: list columns 1 to 14.
QStringList MemberListTexts(const SAddressRecord& member);

// Stores a new member with CreateTime now; with `clearTimes` the time of day of the three
// dates is cleared (a pasted copy keeps the dates as stored). The new UserID, or nothing.
std::optional<int32_t> InsertSAddress(CAdoConnection& db, const SAddressRecord& member, bool clearTimes = true);
// Rewrites the member's row but CreateTime; the time of day of the three dates is cleared.
bool UpdateSAddress(CAdoConnection& db, const SAddressRecord& member);

// The SMS list entries of these members (name, nickname, mobile, memo), in this order; an id
// not above 0 or no longer found gives no entry.
std::vector<RecipientRecord> MemberRecipients(CAdoConnection& db, const QList<int32_t>& ids);

// The find terms of a record filled in the editor's find mode, in the editor's order: texts
// anywhere in their column, dates on their day.
Query MemberFindFilter(const SAddressRecord& terms);

// The member editor's checks for this record, in order: an empty name, then a changed mobile
// already in the book (`mobileTaken`). There are no format checks.
std::vector<EditorCheck> MemberChecks(const SAddressRecord& member, bool mobileTaken);

}  // namespace custbook
