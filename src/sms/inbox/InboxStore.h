#pragma once
// The received messages in the local table smsrecv, the categories in RecvType, the look-ups
// of a sender's name in the books and the automatic reply's request. Every value that comes
// from the server or the user is bound; LIKE patterns made from a user's text escape "%", "_"
// and the escape character itself.
#include "platform/SystemTime.h"
#include "public/ado/AdoVariant.h"
#include "sms/inbox/InboxRecords.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CAdoConnection;

namespace inbox {

// One smsrecv row.
struct ReceivedRow {
    int32_t recvId = 0;
    int32_t reader = 0;
    QString sendNum, sender, recvNum, msg, province, city;
    SYSTEMTIME recvTime{};   // all zero when the row holds no valid time
};

// The list columns of one row, as the page shows them: number, sender, name, receiving
// number, text, "%04d.%02d.%02d %02d:%02d" and the location.
struct ListColumns {
    QString texts[6];
};
ListColumns ColumnsOf(const ReceivedRow& row);
// The viewer's record of one row: state "接 收", sender number and name, receiving number,
// the receive time as both times, the text (each cut to its field).
SmsViewRecord ViewRecordOf(const ReceivedRow& row);

// The search of the find dialog as the page applies it to one load.
struct InboxSearch {
    bool dates = false;        // only on the all-records page
    QDate from, to;
    QString sendNum, recvNum, msg;
    bool IsEmpty() const { return !dates && sendNum.isEmpty() && recvNum.isEmpty() && msg.isEmpty(); }
};

// A statement with its values.
struct Query {
    QString sql;
    AdoParams params;
};

// The page's statement: today's rows (from `today`) or all rows, with the search's clauses,
// ordered by RecvTime (and RecvID among equal times), oldest first.
Query ListQuery(bool todayOnly, const QDate& today, const InboxSearch& search, bool newestFirst = false);
// "%" + text with "\", "%" and "_" escaped + "%", for "like ? escape '\'".
QString ContainsPattern(const QString& text);

// The page's rows newest first, each with its serial number (the oldest is 1): the list is
// filled top to bottom in one pass. False when the statement could not run.
bool ForEachListRow(CAdoConnection& db, bool todayOnly, const QDate& today, const InboxSearch& search,
                    const std::function<void(const ReceivedRow& row, int serial)>& row);
// Walks the rows of a statement; false when it could not run.
bool ForEachRow(CAdoConnection& db, const Query& query, const std::function<void(const ReceivedRow&)>& row);
std::optional<ReceivedRow> ReadRow(CAdoConnection& db, int32_t recvId);
// The oldest unread row ("select top 1 * from smsRecv where Reader=0 order by RecvTime").
std::optional<ReceivedRow> OldestUnread(CAdoConnection& db);

// The name of a contact whose mobile number ends with `number`: the personal book first
// (when allowed), then the public book; at most 63 characters; empty when none (and always
// for an empty number).
QString SenderName(CAdoConnection& db, const QString& number, bool personalBook, bool publicBook);

// Stores one message (Reader left to the column's default, 0); the new RecvID, or nothing
// when the insert failed.
std::optional<int32_t> StoreMessage(CAdoConnection& db, const IncomingSms& sms, const QString& sender);

// Unread rows: "Reader=0 or Reader is NULL" with `orNull`, else "Reader=0". -1 on failure.
int CountUnread(CAdoConnection& db, bool orNull);
// Each true when the statement ran.
bool MarkRead(CAdoConnection& db, int32_t recvId);
bool MarkAllRead(CAdoConnection& db);
bool DeleteMessage(CAdoConnection& db, int32_t recvId);
// Rows from this sender number (the message just stored counts); -1 on failure. With
// `upToRecvId`, only the rows stored up to that one (the messages stored with it later do not
// count).
int CountFromSender(CAdoConnection& db, const QString& number, int32_t upToRecvId = 0);
// Adds the sender as "自动登记" to the personal group of that name (UserType "1"), the text as
// memo; false when there is no such group or the insert failed.
bool RecordSender(CAdoConnection& db, const QString& groupName, const QString& number, const QString& msg);

// ---- The automatic reply.
// The trigger check: an empty trigger or one beginning with '*' answers every message;
// otherwise the message must begin with the trigger, ignoring case.
bool TriggerMatches(const QString& trigger, const QString& msg);
// Characters of one reply part: the account's part length for a mobile number (beginning
// "12".."19"), 12 fewer for any other.
int ReplyPartLength(const QString& sender, int maxSmsLength);
// Request 101 with one 608-byte item per part of `text` (36-byte head with the count): list
// row -100, the sender as recipient, the signature in front (`signatureFront`) or behind each
// part. Empty when the text gives no part.
QByteArray MakeAutoReply(int32_t corpId, int32_t userId, const QString& sender, const QString& text, int partLength,
                         const QString& signature, bool signatureFront);

// ---- Message categories (RecvType).
struct TypeRow {
    int32_t id = 0;
    QString name;
};
// Main categories (type 1), or the sub-categories (type 2) of main category `parent`.
std::vector<TypeRow> LoadTypes(CAdoConnection& db, int type, int32_t parent = 0);
// The new row's ID, or nothing.
std::optional<int32_t> AddType(CAdoConnection& db, int type, int32_t parent, const QString& name);
bool RenameType(CAdoConnection& db, int32_t id, const QString& name);
// Deletes the row, and with `withSubs` the sub-categories under it.
bool DeleteType(CAdoConnection& db, int32_t id, bool withSubs);

// True when the template database can be opened with the local database password. It is
// opened read-only and never written.
bool TemplateOpens(const QString& path);

}  // namespace inbox
