/*
 * Reads, updates and deletes the rows of the two log tables over an open ADO connection. ListQuery
 * builds the statement and ForEachLogRow runs it, moving one bound row object through the result
 * and handing it to a callback with a running number. The select list of RowColumns and the
 * ordinals in GetBindingEntries describe the same columns and must change together. Answers are
 * written by SendID and may touch several rows, while single reads and deletes go by SmsID.
 */
#include "faxmms/logs/LogStore.h"

#include "public/ado/AdoConnection.h"

#include <cstring>
#include <memory>

namespace faxmms::logs {
namespace {

// Bound as text down to the second, so the milliseconds of the SYSTEMTIME are lost.
CAdoVariant TimeValue(const SYSTEMTIME& time)
{
    const QDateTime when = platform::FromSystemTime(time);
    if (!when.isValid())
        return CAdoVariant(nullptr);
    return CAdoVariant(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// For statements whose rows nobody reads. True means the statement ran, not that it matched a row.
bool Run(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

}  // namespace

// The arrays have no initializers in the class, so they are cleared here; a text read before a row
// is bound is then empty and terminated.
CAdoFaxLog::CAdoFaxLog()
{
    std::memset(m_SendNum, 0, sizeof m_SendNum);
    std::memset(m_Recver, 0, sizeof m_Recver);
    std::memset(m_RecvNum, 0, sizeof m_RecvNum);
    std::memset(m_Title, 0, sizeof m_Title);
    std::memset(m_StatusMsg, 0, sizeof m_StatusMsg);
}

// The ordinals count from 1 and follow RowColumns(Fax). A column added in one place only would put
// the values behind it into the wrong members.
std::vector<CADORecordBinding::Entry> CAdoFaxLog::GetBindingEntries()
{
    return {Int(1, &m_SmsID, &m_stSmsID),
            Int(2, &m_SendID, &m_stSendID),
            Int(3, &m_FileID, &m_stFileID),
            Text(4, m_SendNum, kShortChars, &m_stSendNum),
            Text(5, m_Recver, kShortChars, &m_stRecver),
            Text(6, m_RecvNum, kShortChars, &m_stRecvNum),
            Text(7, m_Title, kTitleChars, &m_stTitle),
            Int(8, &m_Status, &m_stStatus),
            Text(9, m_StatusMsg, kMsgChars, &m_stStatusMsg),
            Int(10, &m_times, &m_sttimes),
            Date(11, &m_SubTime, &m_stSubTime),
            Date(12, &m_SendTime, &m_stSendTime),
            Date(13, &m_RecvTime, &m_stRecvTime)};
}

// Fills the inherited members, with mmSize as column 8 moving everything from Status on up by one
// compared with the fax binding.
std::vector<CADORecordBinding::Entry> CAdoMmsLog::GetBindingEntries()
{
    return {Int(1, &m_SmsID, &m_stSmsID),
            Int(2, &m_SendID, &m_stSendID),
            Int(3, &m_FileID, &m_stFileID),
            Text(4, m_SendNum, kShortChars, &m_stSendNum),
            Text(5, m_Recver, kShortChars, &m_stRecver),
            Text(6, m_RecvNum, kShortChars, &m_stRecvNum),
            Text(7, m_Title, kTitleChars, &m_stTitle),
            Int(8, &m_mmSize, &m_stmmSize),
            Int(9, &m_Status, &m_stStatus),
            Text(10, m_StatusMsg, kMsgChars, &m_stStatusMsg),
            Int(11, &m_times, &m_sttimes),
            Date(12, &m_SubTime, &m_stSubTime),
            Date(13, &m_SendTime, &m_stSendTime),
            Date(14, &m_RecvTime, &m_stRecvTime)};
}

// Both tests are needed: the column's own status tells NULL, the date's status tells a value that
// is no date.
bool CAdoFaxLog::Present(const COleDateTime& value, int32_t status)
{
    return status != adFldNull && value.GetStatus() == COleDateTime::valid;
}

// Gives one of two fixed names, so joining it into a statement brings no outside text into the
// SQL.
QString TableOf(LogKind kind)
{
    return kind == LogKind::Fax ? QStringLiteral("faxlog") : QStringLiteral("mmslog");
}

QString RowColumns(LogKind kind)
{
    return kind == LogKind::Fax
               ? QStringLiteral("SmsID, SendID, FaxFileID, SendNum, Recver, RecvNum, Title, Status, StatusMsg, times, "
                                "SubTime, SendTime, RecvTime")
               : QStringLiteral("SmsID, SendID, MmsFileID, SendNum, Recver, RecvNum, Title, mmSize, Status, StatusMsg, "
                                "times, SubTime, SendTime, RecvTime");
}

// Parameters are pushed in the order of their question marks. For today with a limit of 50 the
// statement ends in "where SubTime>=? order by SubTime desc, SmsID desc limit ?", bound to the day
// and then 50. SmsID settles the order of rows with the same SubTime.
Query ListQuery(LogKind kind, bool todayOnly, const QDate& today, int limit)
{
    Query q;
    q.sql = QStringLiteral("select ") + RowColumns(kind) + QStringLiteral(" from ") + TableOf(kind);
    if (todayOnly) {
        q.sql += QStringLiteral(" where SubTime>=?");
        q.params.push_back(CAdoVariant(today.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    q.sql += QStringLiteral(" order by SubTime desc, SmsID desc");
    if (limit > 0) {
        q.sql += QStringLiteral(" limit ?");
        q.params.push_back(CAdoVariant(int32_t(limit)));
    }
    return q;
}

// Numbers count down within the query's result, not the table: three rows get 3, 2, 1, and under a
// limit the oldest row still selected is 1. The callback gets a reference to a row object that is
// reused, so it must copy what it wants to keep.
int ForEachLogRow(CAdoConnection& db, LogKind kind, const Query& query,
                  const std::function<void(const CAdoFaxLog& row, int serial)>& each)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(query.sql, query.params))
        return -1;
    std::unique_ptr<CAdoFaxLog> binding =
        kind == LogKind::Fax ? std::make_unique<CAdoFaxLog>() : std::make_unique<CAdoMmsLog>();
    const long total = rs.GetRecordCount();
    rs.RecordBinding(*binding);
    if (total < 0) {
        // No count: read them all first.
        std::vector<CAdoFaxLog> rows;
        // Copying into the base type loses nothing for MMS, since CAdoMmsLog adds no members of
        // its own.
        for (; !rs.IsEOF(); rs.MoveNext())
            rows.push_back(*binding);
        for (size_t i = 0; i < rows.size(); ++i)
            each(rows[i], int(rows.size() - i));
        return int(rows.size());
    }
    // The check on serial stops the walk if the result yields more rows than it announced. If it
    // yields fewer, the return value is still right: 3 announced and 2 walked leaves serial at 1,
    // and 3 - 1 = 2.
    int serial = int(total);
    for (; !rs.IsEOF() && serial > 0; rs.MoveNext())
        each(*binding, serial--);
    return int(total) - serial;
}

// A failed statement and a missing row both give nullopt. The column indexes here count from 0,
// unlike the ordinals of the bindings.
std::optional<LogRow> ReadRow(CAdoConnection& db, LogKind kind, int32_t smsId)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select SmsID, SendID, Status, times, Recver, RecvNum from ") + TableOf(kind)
                         + QStringLiteral(" where SmsID=?"),
                     {CAdoVariant(smsId)})
        || rs.IsEOF())
        return std::nullopt;
    LogRow row;
    rs.GetCollect(0, row.smsId);
    rs.GetCollect(1, row.sendId);
    rs.GetCollect(2, row.status);
    rs.GetCollect(3, row.times);
    rs.GetValueString(4, row.recver);
    rs.GetValueString(5, row.recvNum);
    return row;
}

// The values follow the question marks, with SendID last. As every row with that SendID is
// changed, the caller has to keep 0 out, which all refused submits share. mmslog has a times
// column too, but it is left as it was.
bool ApplyStatus(CAdoConnection& db, LogKind kind, const StatusNews& news)
{
    if (kind == LogKind::Fax)
        return Run(db,
                   QStringLiteral("update faxlog set Status=?, times=?, StatusMsg=?, SendTime=?, RecvTime=? where SendID=?"),
                   {CAdoVariant(news.status), CAdoVariant(news.times), CAdoVariant(news.statusMsg),
                    TimeValue(news.sendTime), TimeValue(news.recvTime), CAdoVariant(news.sendId)});
    return Run(db, QStringLiteral("update mmslog set Status=?, StatusMsg=?, SendTime=?, RecvTime=? where SendID=?"),
               {CAdoVariant(news.status), CAdoVariant(news.statusMsg), TimeValue(news.sendTime),
                TimeValue(news.recvTime), CAdoVariant(news.sendId)});
}

// Also true when no row has this id.
bool DeleteRow(CAdoConnection& db, LogKind kind, int32_t smsId)
{
    return Run(db, QStringLiteral("delete from ") + TableOf(kind) + QStringLiteral(" where SmsID=?"),
               {CAdoVariant(smsId)});
}

}  // namespace faxmms::logs
