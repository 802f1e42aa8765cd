/*
 * Reads and writes the WLLog table with bound parameters. The two inserts share one parameter
 * list. Full rows come back through a record set and RowOf, while ForEachLogRow steps its own
 * statement and fills a partial LogRow through ListRowReader. Both readers go by column position,
 * so a select list and its reader have to change together. Apart from UpdateTaskStatuses nothing
 * here opens a transaction, so a caller that needs several writes to stand or fall together brings
 * its own, as StoreReceived does.
 */
#include "services/groupmsg/WLLogStore.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoConvert.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"

#include <sqlcipher/sqlite3.h>

namespace groupmsg {

namespace {

// RowOf reads these by position, from 0 for WLLogID to 15 for Mobile; a column put in the middle
// shifts each index after it.
const QString kColumns = QStringLiteral(
    "WLLogID,Rtx_GroupTaskID,Sender,Rtx_GroupID,GroupID,GroupName,Status,Timer,MsgType,MsgDataType,MobileAll,"
    "MobileSent,SubTime,MsgData,Reader,Mobile");

// A date column's value: the time as stored text, or NULL when the record's time is no date.
CAdoVariant DateValue(const SYSTEMTIME& time)
{
    const COleDateTime date(time);
    if (date.GetStatus() != COleDateTime::valid)
        return CAdoVariant(nullptr);
    return CAdoVariant(date.ToDbText());
}

COleDateTime DateAt(CAdoRecordSet& rs, int index)
{
    // A cell that cannot be read and one that holds no valid date come out alike as a null date.
    COleDateTime date;
    if (!rs.GetCollect(index, date) || date.GetStatus() != COleDateTime::valid)
        return COleDateTime::Null();
    return date;
}

int32_t IntAt(CAdoRecordSet& rs, int index)
{
    int32_t v = 0;
    rs.GetCollect(index, v);
    return v;
}

QString TextAt(CAdoRecordSet& rs, int index)
{
    QString v;
    rs.GetValueString(index, v);
    return v;
}

LogRow RowOf(CAdoRecordSet& rs)
{
    LogRow r;
    r.logId = IntAt(rs, 0);
    r.taskId = IntAt(rs, 1);
    r.sender = TextAt(rs, 2);
    r.groupId = IntAt(rs, 3);
    r.groupCode = TextAt(rs, 4);
    r.groupName = TextAt(rs, 5);
    r.status = IntAt(rs, 6);
    r.timer = DateAt(rs, 7);
    r.msgType = IntAt(rs, 8);
    r.msgDataType = IntAt(rs, 9);
    r.mobileAll = IntAt(rs, 10);
    r.mobileSent = IntAt(rs, 11);
    r.subTime = DateAt(rs, 12);
    r.msgData = TextAt(rs, 13);
    r.reader = IntAt(rs, 14);
    r.mobile = TextAt(rs, 15);
    return r;
}

// The columns the log list shows (the log id, group ids and timer left out).
const QString kListColumns = QStringLiteral(
    "Rtx_GroupTaskID,Sender,GroupName,Status,MsgType,MsgDataType,MobileAll,MobileSent,SubTime,MsgData,Reader,Mobile");

// The list's rows read straight from their statement, each cell converted as a record set
// converts it: whole numbers, stored texts and dates at once, anything else through its value.
class ListRowReader {
public:
    // Borrows the statement: the caller steps it onto a row before calling Row and releases it
    // afterwards.
    explicit ListRowReader(sqlite3_stmt* stmt) : m_stmt(stmt) {}

    // Positions follow kListColumns and differ from those in RowOf: Mobile is 11 here and 15
    // there. logId, groupId, groupCode and timer keep their defaults, so a row from here cannot
    // name itself to MarkRead.
    LogRow Row() const
    {
        LogRow r;
        r.taskId = Int(0);
        r.sender = Text(1);
        r.groupName = Text(2);
        r.status = Int(3);
        r.msgType = Int(4);
        r.msgDataType = Int(5);
        r.mobileAll = Int(6);
        r.mobileSent = Int(7);
        r.subTime = Date(8);
        r.msgData = Text(9);
        r.reader = Int(10);
        r.mobile = Text(11);
        return r;
    }

private:
    template <typename T, typename Convert>
    T Converted(int c, T failed, Convert convert) const
    {
        // A CAdoError becomes the fallback value, so one cell that cannot be converted costs only
        // itself and not the whole list.
        try {
            return convert(ado::ColumnValue(m_stmt, c));
        } catch (const CAdoError&) {
            return failed;
        }
    }
    int32_t Int(int c) const
    {
        if (sqlite3_column_type(m_stmt, c) == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(m_stmt, c);
            // The round trip through int32_t detects values that do not fit: 5000000000 would come
            // back as 705032704, so it goes on to the conversion below instead of being cut
            // silently.
            if (v == sqlite3_int64(int32_t(v)))
                return int32_t(v);
        }
        return Converted(c, int32_t(0), VariantToLong);
    }
    QString Text(int c) const
    {
        switch (sqlite3_column_type(m_stmt, c)) {
        case SQLITE_TEXT:
            return ado::ColumnText(m_stmt, c);
        case SQLITE_NULL:
            return QString();
        default:
            return Converted(c, QString(), VariantToString);
        }
    }
    // A date column's cell is a date only as a stored date text; anything else is no date.
    COleDateTime Date(int c) const
    {
        if (sqlite3_column_type(m_stmt, c) == SQLITE_TEXT) {
            const COleDateTime date = COleDateTime::Parse(ado::ColumnText(m_stmt, c));
            if (date.GetStatus() == COleDateTime::valid)
                return date;
        }
        return COleDateTime::Null();
    }

    sqlite3_stmt* m_stmt;
};

bool Run(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    // The result says whether the statement could be opened; it carries no count of changed rows,
    // so an update or delete that matched nothing is not reported as such.
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

std::optional<LogRow> FirstRow(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    CAdoRecordSet rs(&db);
    // A failed select and an empty result both give nothing; callers cannot tell them apart.
    if (!rs.OpenWith(sql, params) || rs.IsEOF())
        return std::nullopt;
    return RowOf(rs);
}

// Gives fourteen values in the order of the column lists in InsertSent and InsertReceived, where
// Mobile comes third, unlike in kColumns. The direction is taken from msgType; the record's own
// MsgType is not stored.
AdoParams InsertParams(const WLMessageRecord& record, int msgType, const QString& content)
{
    return {CAdoVariant(record.Rtx_GroupTaskID),
            CAdoVariant(PRAVLEN_WIDE(record, WLMessageRecord, Sender)),
            CAdoVariant(PRAVLEN_WIDE(record, WLMessageRecord, Mobile)),
            CAdoVariant(record.Rtx_GroupID),
            CAdoVariant(PRAVLEN_WIDE(record, WLMessageRecord, GroupID)),
            CAdoVariant(PRAVLEN_WIDE(record, WLMessageRecord, GroupName)),
            CAdoVariant(record.Status),
            DateValue(record.Timer),
            CAdoVariant(int32_t(msgType)),
            CAdoVariant(record.MsgDataType),
            CAdoVariant(record.MobileAll),
            CAdoVariant(record.MobileSent),
            DateValue(record.SubTime),
            CAdoVariant(content)};
}

}  // namespace

WLMessageRecord RecordOfRow(const LogRow& row)
{
    // The row's log id, text and read mark are not carried over, so a caller that needs them has
    // to keep the LogRow.
    WLMessageRecord r = platform::ZeroRecord<WLMessageRecord>();
    r.Rtx_GroupTaskID = row.taskId;
    r.Rtx_GroupID = row.groupId;
    PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupID, row.groupCode);
    PRAVLEN_SET_WIDE(r, WLMessageRecord, Mobile, row.mobile);
    PRAVLEN_SET_WIDE(r, WLMessageRecord, Sender, row.sender);
    PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupName, row.groupName);
    r.Status = row.status;
    row.timer.GetAsSystemTime(r.Timer);
    r.MsgType = row.msgType;
    r.MsgDataType = row.msgDataType;
    r.MobileAll = row.mobileAll;
    r.MobileSent = row.mobileSent;
    row.subTime.GetAsSystemTime(r.SubTime);
    return r;
}

bool InsertSent(CAdoConnection& db, const WLMessageRecord& record, const QString& content)
{
    // Reader is absent from this column list, so its value comes from the table's default.
    return Run(db,
               QStringLiteral("insert into WLLog (Rtx_GroupTaskID,Sender,Mobile,Rtx_GroupID,GroupID,GroupName,Status,Timer,"
                              "MsgType,MsgDataType,MobileAll,MobileSent,SubTime,MsgData) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               InsertParams(record, kSent, content));
}

bool InsertReceived(CAdoConnection& db, const WLMessageRecord& record, const QString& text, int reader)
{
    AdoParams params = InsertParams(record, kReceived, text);
    // Reader is the last column of this insert, so its value goes behind the shared fourteen and
    // fills the fifteenth mark.
    params.push_back(CAdoVariant(int32_t(reader)));
    return Run(db,
               QStringLiteral("insert into WLLog (Rtx_GroupTaskID,Sender,Mobile,Rtx_GroupID,GroupID,GroupName,Status,Timer,"
                              "MsgType,MsgDataType,MobileAll,MobileSent,SubTime,MsgData,Reader) "
                              "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               params);
}

bool ForEachLogRow(CAdoConnection& db, bool todayOnly, const QDate& today, int cap,
                   const std::function<void(LogRow&&)>& row, bool* capped)
{
    QString sql = QStringLiteral("select ") + kListColumns + QStringLiteral(" from WLLog");
    AdoParams params;
    if (todayOnly) {
        // Times are stored as text and compared as text. The bare date is a prefix of the day's
        // stored times and a prefix sorts first, so a message of exactly midnight is included. A
        // NULL SubTime does not satisfy the comparison and drops out.
        sql += QStringLiteral(" where SubTime>=?");
        params.push_back(CAdoVariant(today.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    // WLLogID settles the order of rows with equal times. SQLite ranks NULL below other values, so
    // rows without a time come last.
    sql += QStringLiteral(" order by SubTime desc, WLLogID desc");
    if (cap > 0) {
        // One row past the cap tells whether the cap was reached, without counting them all.
        sql += QStringLiteral(" limit ?");
        // The limit is pushed after the date because values are bound in the order of their marks.
        params.push_back(CAdoVariant(int32_t(cap + 1)));
    }
    // Cleared ahead of the early returns, so the caller finds false here after a failure too.
    if (capped)
        *capped = false;
    // A forward read of a few columns: straight from the statement, no record set between.
    const std::shared_ptr<ado::ConnectionObject>& connection = db.Object();
    if (!connection || !connection->IsOpen())
        return false;
    sqlite3_stmt* stmt = nullptr;
    try {
        stmt = connection->Prepare(sql);
        connection->Bind(stmt, params);
    } catch (const CAdoError&) {
        // Bind can throw after Prepare has succeeded; the statement has to be given back here,
        // since the release after the loop is not reached.
        if (stmt)
            connection->Release(stmt);
        return false;
    }
    const ListRowReader reader(stmt);
    int n = 0, rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // With a cap of 100 the limit is 101, and the 101st row arrives while n is 100: it sets
        // the flag and is not handed out. The break leaves rc at SQLITE_ROW, which the return
        // below therefore counts as success.
        if (cap > 0 && n == cap) {
            if (capped)
                *capped = true;
            break;
        }
        row(reader.Row());
        ++n;
    }
    connection->Release(stmt);
    // SQLITE_DONE means the rows ran out. Any other code is a read error, and the rows handed out
    // before it stay with the callee.
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

int CountLogRows(CAdoConnection& db, bool todayOnly, const QDate& today)
{
    CAdoRecordSet rs(&db);
    // The condition must match the one in ForEachLogRow, or the count and the list disagree.
    const bool ok = todayOnly ? rs.OpenWith(QStringLiteral("select count(*) from WLLog where SubTime>=?"),
                                            {CAdoVariant(today.toString(QStringLiteral("yyyy-MM-dd")))})
                              : rs.Open(QStringLiteral("select count(*) from WLLog"));
    int32_t n = 0;
    // A failed select gives 0, the same as an empty log.
    if (!ok || rs.IsEOF() || !rs.GetCollect(0, n))
        return 0;
    return n;
}

std::vector<LogRow> ConversationRows(CAdoConnection& db, int32_t groupId, const QString& mobile, int limit)
{
    // Rows come newest first, so that the limit cuts off the oldest; showing them in order of time
    // means walking the result backwards. A failed select gives an empty vector, like a
    // conversation without messages.
    std::vector<LogRow> rows;
    CAdoRecordSet rs(&db);
    const QString head = QStringLiteral("select ") + kColumns + QStringLiteral(" from WLLog where Rtx_GroupID=?");
    const QString tail = QStringLiteral(" order by SubTime desc, WLLogID desc limit ?");
    // Values follow the marks: the group, then the mobile if there is one, then the limit, which
    // stands in the shared tail.
    const bool ok = mobile.isEmpty()
                        ? rs.OpenWith(head + tail, {CAdoVariant(groupId), CAdoVariant(int32_t(limit))}, adCmdText,
                                      adOpenForwardOnly, adLockReadOnly)
                        : rs.OpenWith(head + QStringLiteral(" and Mobile=?") + tail,
                                      {CAdoVariant(groupId), CAdoVariant(mobile), CAdoVariant(int32_t(limit))},
                                      adCmdText, adOpenForwardOnly, adLockReadOnly);
    if (!ok)
        return rows;
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back(RowOf(rs));
    return rows;
}

bool MarkRead(CAdoConnection& db, const std::vector<int32_t>& logIds)
{
    if (logIds.empty())
        return true;
    QString marks;
    AdoParams params;
    for (int32_t id : logIds) {
        // One mark for each id, so three ids give "?,?,?" and the ids themselves stay bound
        // values.
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params.push_back(CAdoVariant(id));
    }
    return Run(db, QStringLiteral("update WLLog set Reader=1 where WLLogID in (") + marks + QLatin1Char(')'), params);
}

std::optional<LogRow> TaskRow(CAdoConnection& db, int32_t taskId)
{
    // Several rows may share a task id; the one with the lowest WLLogID is taken.
    return FirstRow(db,
                    QStringLiteral("select ") + kColumns
                        + QStringLiteral(" from WLLog where Rtx_GroupTaskID=? order by WLLogID limit 1"),
                    {CAdoVariant(taskId)});
}

bool HasUnread(CAdoConnection& db)
{
    // One matching row is enough, so nothing is counted. A failed select reads as nothing unread.
    CAdoRecordSet rs(&db);
    return rs.OpenWith(QStringLiteral("select WLLogID from WLLog where MsgType=? and Reader=0 limit 1"),
                       {CAdoVariant(int32_t(kReceived))})
           && !rs.IsEOF();
}

std::optional<LogRow> OldestUnread(CAdoConnection& db)
{
    // In ascending order SQLite puts a row with a NULL SubTime ahead of the dated ones; among
    // equal times the lower WLLogID wins.
    return FirstRow(db,
                    QStringLiteral("select ") + kColumns
                        + QStringLiteral(" from WLLog where MsgType=? and Reader=0 order by SubTime, WLLogID limit 1"),
                    {CAdoVariant(int32_t(kReceived))});
}

bool UpdateTaskStatus(CAdoConnection& db, const TaskStatus& s)
{
    // There is no condition on MsgType, so received rows that carry the task id change as well.
    return Run(db, QStringLiteral("update WLLog set Status=?,MobileAll=?,MobileSent=? where Rtx_GroupTaskID=?"),
               {CAdoVariant(s.state), CAdoVariant(s.mobileAll), CAdoVariant(s.mobileSent), CAdoVariant(s.taskId)});
}

bool UpdateTaskStatuses(CAdoConnection& db, const std::vector<TaskStatus>& statuses)
{
    CAdoTransaction store(db);
    bool stored = store.IsOpen();
    for (const TaskStatus& s : statuses) {
        // The update stands to the left of && so that it still runs after an earlier one has
        // failed; the other way round, the first failure would skip the remaining tasks.
        if (s.state != -1)
            stored = UpdateTaskStatus(db, s) && stored;
    }
    return store.Commit() && stored;
}

bool DeleteTask(CAdoConnection& db, int32_t taskId)
{
    return Run(db, QStringLiteral("delete from WLLog where Rtx_GroupTaskID=?"), {CAdoVariant(taskId)});
}

}  // namespace groupmsg
