#include "services/reminders/QueryRecords.h"

#include "platform/RecordBytes.h"


namespace reminders {


QByteArray MakeListRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(8, '\0');
    std::memcpy(body.data(), &corpId, 4);
    std::memcpy(body.data() + 4, &userId, 4);
    return body;
}

QueryCommandRecord ToRecord(const QueryCommandEntry& e, int32_t corpId, int32_t userId)
{
    auto r = platform::ZeroRecord<QueryCommandRecord>();
    r.QueryID = e.QueryID;
    r.CorpID = corpId;
    r.UserID = userId;
    r.Status = e.Status;
    std::memcpy(r.Keyword, e.Keyword, sizeof r.Keyword);
    std::memcpy(r.RetMsg, e.RetMsg, sizeof r.RetMsg);
    std::memcpy(r.BZ, e.BZ, sizeof r.BZ);
    return r;
}

QByteArray MakeModifyRequest(int32_t row, const QueryCommandRecord& record)
{
    return ModifyBody(row, record);
}

std::vector<QueryCommandEntry> ReadQueryCommandList(QByteArrayView body)
{
    return ReadRecords<QueryCommandEntry>(body, 4, ReadInt(body, 0));
}

std::optional<QueryCommandAdded> ReadQueryCommandAdded(QByteArrayView body)
{
    return ReadResultAnd<QueryCommandAdded, QueryCommandEntry>(body);
}

std::optional<QueryCommandChanged> ReadQueryCommandChanged(QByteArrayView body)
{
    return ReadChanged<QueryCommandChanged, QueryCommandRecord>(body);
}

QueryFiltRecord ToRecord(const _ANS_QueryFilt_Data& e, int32_t corpId, int32_t userId)
{
    auto r = platform::ZeroRecord<QueryFiltRecord>();
    r.FiltID = e.FiltID;
    r.CorpID = corpId;
    r.UserID = userId;
    r.Status = e.Status;
    r.Type = e.Type;
    std::memcpy(r.Name, e.Name, sizeof r.Name);
    std::memcpy(r.Mobile, e.Mobile, sizeof r.Mobile);
    std::memcpy(r.BZ, e.BZ, sizeof r.BZ);
    return r;
}

QByteArray MakeModifyRequest(int32_t row, const QueryFiltRecord& record)
{
    return ModifyBody(row, record);
}

std::vector<_ANS_QueryFilt_Data> ReadQueryFiltList(QByteArrayView body)
{
    return ReadRecords<_ANS_QueryFilt_Data>(body, 4, ReadInt(body, 0));
}

std::optional<QueryFiltAdded> ReadQueryFiltAdded(QByteArrayView body)
{
    return ReadResultAnd<QueryFiltAdded, _ANS_QueryFilt_Data>(body);
}

std::optional<QueryFiltChanged> ReadQueryFiltChanged(QByteArrayView body)
{
    return ReadChanged<QueryFiltChanged, QueryFiltRecord>(body);
}

}  // namespace reminders
