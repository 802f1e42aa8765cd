/*
 * Packs and unpacks the query log's messages by copying integers and whole records as they lie in
 * memory, so the header's packed layout is also the wire format, and picks the delivery code of a
 * list row.
 */
#include "services/querylog/QueryLogRecords.h"

#include "platform/RecordBytes.h"
#include "sms/sendlog/SendLogRecords.h"

#include <QDateTime>

#include <cstring>

namespace querylog {

QByteArray MakeNewRecordsRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(8, '\0');
    std::memcpy(body.data(), &corpId, 4);
    std::memcpy(body.data() + 4, &userId, 4);
    return body;
}

std::optional<std::vector<QueryLogRecord>> ReadNewRecords(QByteArrayView body)
{
    if (body.size() < 4)
        return std::nullopt;
    int32_t count = 0;
    std::memcpy(&count, body.data(), 4);
    // Dividing avoids a product that a huge count could overflow. A body of 1948 bytes has room
    // for (1948 - 4) / 972 = 2 records, so a count of 3 is rejected; bytes beyond the counted
    // records are ignored.
    const qsizetype room = (body.size() - 4) / qsizetype(sizeof(QueryLogRecord));
    if (count < 0 || count > room)
        return std::nullopt;
    std::vector<QueryLogRecord> records(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(records.data(), body.data() + 4, size_t(count) * sizeof(QueryLogRecord));
    return records;
}

QByteArray MakeNewRecordsReply(const std::vector<QueryLogRecord>& records)
{
    const int32_t count = int32_t(records.size());
    QByteArray body(reinterpret_cast<const char*>(&count), 4);
    for (const QueryLogRecord& r : records)
        body += platform::RecordBytes(r);
    return body;
}

QueryLogRecord MakeRecord(int32_t sendId, const QString& sendNum, const QString& recvMsg, const QString& retMsg,
                          const QDateTime& sendTime)
{
    // QueryLogID, QueryID, CorpID and UserID keep what ZeroRecord gave them, and so does SendTime
    // when the given time is not valid.
    auto r = platform::ZeroRecord<QueryLogRecord>();
    r.SendID = sendId;
    PRAVLEN_SET_WIDE(r, QueryLogRecord, SendNum, sendNum);
    PRAVLEN_SET_WIDE(r, QueryLogRecord, RecvMsg, recvMsg);
    PRAVLEN_SET_WIDE(r, QueryLogRecord, RetMsg, retMsg);
    if (sendTime.isValid())
        r.SendTime = platform::ToSystemTime(sendTime);
    return r;
}

int RowStatusCode(QStringView stateText, QStringView timeText, const QDateTime& now)
{
    if (timeText.isEmpty())
        return sendlog::kNoAsk;
    return sendlog::RowStatusCode(stateText, timeText, now);
}

}  // namespace querylog
