/*
 * Builds and runs the statements on smslog and smsrecv and turns the results into plain rows.
 * RowColumns and GetBindingEntries must list the same columns in the same order, because the
 * binding goes by position; RowOf then copies the bound buffers into a LogRow. ListQuery just
 * assembles SQL text and parameters, which ForEachListRow runs. Reads of a single log row go
 * through FirstRow, updates and deletes through Run, with a record set that lives for that one
 * call.
 */
#include "sms/sendlog/SendLogStore.h"

#include "public/ado/AdoConnection.h"
#include "sms/inbox/InboxStore.h"

#include <cstring>
#include <memory>

namespace sendlog {
namespace {

// Fixed-width fields from year down to second make text order equal to time order, so range
// conditions hold even when times are compared as text.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString DbText(const QDateTime& when)
{
    return when.toString(kDateFormat);
}

CAdoVariant TimeValue(const SYSTEMTIME& time)
{
    // An invalid QDateTime formats to an empty string, which would be stored as text instead of
    // NULL.
    const QDateTime when = platform::FromSystemTime(time);
    if (!when.isValid())
        return CAdoVariant(nullptr);
    return CAdoVariant(DbText(when));
}

// `where` is pasted into the SQL, so it must be a fixed condition with one `?`, which `key` fills.
// When several rows match, the lowest SmsID wins. A failed statement and an empty result both give
// nullopt.
std::optional<LogRow> FirstRow(CAdoConnection& db, const QString& where, const CAdoVariant& key)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select ") + RowColumns() + QStringLiteral(" from smslog where ") + where
                         + QStringLiteral(" order by SmsID limit 1"),
                     {key})
        || rs.IsEOF())
        return std::nullopt;
    CAdoSmsLog binding;
    rs.RecordBinding(binding);
    return RowOf(binding);
}

bool Run(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

}  // namespace

CAdoSmsLog::CAdoSmsLog()
{
    // The text buffers have no initialisers of their own; cleared, they read as empty strings in
    // RowOf even if a column was not filled.
    std::memset(m_Sender, 0, sizeof m_Sender);
    std::memset(m_SendNum, 0, sizeof m_SendNum);
    std::memset(m_Recver, 0, sizeof m_Recver);
    std::memset(m_RecvNum, 0, sizeof m_RecvNum);
    std::memset(m_Msg, 0, sizeof m_Msg);
}

std::vector<CADORecordBinding::Entry> CAdoSmsLog::GetBindingEntries()
{
    // Text entries take the capacity in characters, not bytes. Adding a column means changing this
    // list, RowColumns and RowOf together.
    return {Int(1, &m_SmsID, &m_stSmsID),
            Int(2, &m_SendID, &m_stSendID),
            Text(3, m_Sender, kNumberChars, &m_stSender),
            Text(4, m_SendNum, kNumberChars, &m_stSendNum),
            Text(5, m_Recver, kNumberChars, &m_stRecver),
            Text(6, m_RecvNum, kNumberChars, &m_stRecvNum),
            Text(7, m_Msg, kMsgChars, &m_stMsg),
            Int(8, &m_Status, &m_stStatus),
            Date(9, &m_SubTime, &m_stSubTime),
            Date(10, &m_SendTime, &m_stSendTime),
            Date(11, &m_RecvTime, &m_stRecvTime)};
}

QString RowColumns()
{
    return QStringLiteral("SmsID, SendID, Sender, SendNum, Recver, RecvNum, Msg, Status, SubTime, SendTime, RecvTime");
}

LogRow RowOf(const CAdoSmsLog& b)
{
    LogRow r;
    r.smsId = b.m_SmsID;
    r.sendId = b.m_SendID;
    r.status = b.m_Status;
    r.sender = QString::fromUtf16(b.m_Sender);
    r.sendNum = QString::fromUtf16(b.m_SendNum);
    r.recver = QString::fromUtf16(b.m_Recver);
    r.recvNum = QString::fromUtf16(b.m_RecvNum);
    r.msg = QString::fromUtf16(b.m_Msg);
    r.subTime = b.m_SubTime;
    r.sendTime = b.m_SendTime;
    r.recvTime = b.m_RecvTime;
    return r;
}

Query ListQuery(bool todayOnly, const QDate& today, int limit, const std::optional<LogSearch>& search)
{
    Query q;
    // A condition that is true for every row lets the later clauses all begin with AND.
    QString where = QStringLiteral(" where 1");
    if (todayOnly) {
        where = QStringLiteral(" where SubTime>=?");
        // As text, "2024-03-05" sorts before "2024-03-05 00:00:00", so the first second of the day
        // is included.
        q.params.push_back(CAdoVariant(today.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    if (search) {
        where += QStringLiteral(" AND SubTime>=? AND SubTime<=?");
        q.params.push_back(CAdoVariant(DbText(search->start)));
        q.params.push_back(CAdoVariant(DbText(search->end)));
        if (search->state >= 0) {
            where += QStringLiteral(" AND Status=?");
            q.params.push_back(CAdoVariant(int32_t(search->state)));
        }
        // The column name becomes part of the SQL text and must stay a literal, as in the three
        // calls below; the searched text travels as a parameter. An empty text adds no condition.
        const auto like = [&](const char* column, const QString& text) {
            if (text.isEmpty())
                return;
            where += QStringLiteral(" AND %1 like ? escape '\\'").arg(QLatin1String(column));
            q.params.push_back(CAdoVariant(inbox::ContainsPattern(text)));
        };
        like("SendNum", search->sendNum);
        like("RecvNum", search->recvNum);
        like("Msg", search->msg);
    }
    // Parameters are matched to the `?` marks by position, so they must be pushed in the order of
    // the clauses. Today's rows with a search for state 10 and a limit of 50 give: today, start,
    // end, 10, 50.
    q.sql = QStringLiteral("select ") + RowColumns() + QStringLiteral(" from smslog") + where
            + QStringLiteral(" order by SubTime desc, SmsID desc");
    if (limit > 0) {
        q.sql += QStringLiteral(" limit ?");
        q.params.push_back(CAdoVariant(int32_t(limit)));
    }
    return q;
}

int ForEachListRow(CAdoConnection& db, const Query& query,
                   const std::function<void(const CAdoSmsLog& row, int serial)>& each)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(query.sql, query.params))
        return -1;
    CAdoSmsLog binding;
    // Serials count down from the total, so the total must be known before the first row is handed
    // out.
    const long total = rs.GetRecordCount();
    if (total < 0) {
        // No count: read them all first, the oldest last.
        std::vector<std::unique_ptr<CAdoSmsLog>> rows;
        rs.RecordBinding(binding);
        // The one binding is overwritten as the set advances, so a copy of it is kept for each
        // row. Three rows then get the serials 3, 2 and 1.
        for (; !rs.IsEOF(); rs.MoveNext())
            rows.push_back(std::make_unique<CAdoSmsLog>(binding));
        for (size_t i = 0; i < rows.size(); ++i)
            each(*rows[i], int(rows.size() - i));
        return int(rows.size());
    }
    rs.RecordBinding(binding);
    int serial = int(total);
    // `each` gets the shared binding and must copy what it wants to keep. If the count says 5 but
    // 3 rows come, serial ends at 2 and the result is 3; rows beyond the count are not walked.
    for (; !rs.IsEOF() && serial > 0; rs.MoveNext())
        each(binding, serial--);
    return int(total) - serial;
}

std::optional<LogRow> ReadBySmsId(CAdoConnection& db, int32_t smsId)
{
    return FirstRow(db, QStringLiteral("SmsID=?"), CAdoVariant(smsId));
}

std::optional<LogRow> ReadBySendId(CAdoConnection& db, int32_t sendId)
{
    return FirstRow(db, QStringLiteral("SendID=?"), CAdoVariant(sendId));
}

bool ApplyStatus(CAdoConnection& db, int32_t sendId, int32_t status, const SYSTEMTIME& sendTime,
                 const SYSTEMTIME& recvTime)
{
    return Run(db, QStringLiteral("update smslog set Status=?, SendTime=?, RecvTime=? where SendID=?"),
               {CAdoVariant(status), TimeValue(sendTime), TimeValue(recvTime), CAdoVariant(sendId)});
}

bool DeleteRow(CAdoConnection& db, int32_t smsId)
{
    return Run(db, QStringLiteral("delete from smslog where SmsID=?"), {CAdoVariant(smsId)});
}

std::optional<Reply> FirstReply(CAdoConnection& db, const QString& number, const QDateTime& start,
                                const QDateTime& end)
{
    CAdoRecordSet rs(&db);
    // RecvID settles the order of replies stored with the same time.
    if (!rs.OpenWith(QStringLiteral("select Msg, RecvTime from smsrecv where SendNum=? and RecvTime>=? and "
                                    "RecvTime<=? order by RecvTime, RecvID limit 1"),
                     {CAdoVariant(number), CAdoVariant(DbText(start)), CAdoVariant(DbText(end))})
        || rs.IsEOF())
        return std::nullopt;
    Reply reply;
    // Columns are numbered from 0 here, whereas the binding positions start at 1.
    rs.GetValueString(0, reply.msg);
    rs.GetCollect(1, reply.time);
    return reply;
}

bool IsSafeDescription(const QString& description)
{
    // "a/b" and "a..b" are refused, while "a.b" passes.
    return !description.isEmpty() && !description.contains(QLatin1Char('/')) && !description.contains(QLatin1Char('\\'))
           && !description.contains(QStringLiteral("..")) && !description.contains(QChar(u'\0'));
}

}  // namespace sendlog
