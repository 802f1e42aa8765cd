#include "services/querylog/RecordWriter.h"

#include "platform/RecordBytes.h"
#include "public/ado/AdoTransaction.h"
#include "services/querylog/QueryLogStore.h"

#include <QByteArray>
#include <QDataStream>
#include <QStringList>

#include <cstring>
#include <map>
#include <utility>

namespace querylog {

std::optional<std::vector<StoredRecord>> StoreRecords(CAdoConnection& db, const std::vector<ReceivedRecord>& records)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return std::nullopt;
    // The queriers' names, one pass over the books for the records that may read the same ones.
    std::map<std::pair<bool, bool>, BookNames> books;
    for (const ReceivedRecord& r : records)
        books[{r.personalBook, r.publicBook}];
    for (auto& [rights, names] : books) {
        QStringList numbers;
        for (const ReceivedRecord& r : records)
            if (std::pair(r.personalBook, r.publicBook) == rights)
                numbers << NumberOf(r.record);
        names.Load(db, numbers, rights.first, rights.second);
    }
    // The records QueryLog holds already (the platform handed them over before), read at once.
    std::vector<int32_t> ids;
    ids.reserve(records.size());
    for (const ReceivedRecord& r : records)
        ids.push_back(r.record.QueryLogID);
    std::optional<QHash<int32_t, QString>> held = SendersOfLogIds(db, ids);
    if (!held)
        return std::nullopt;   // rolled back as the transaction leaves scope
    std::vector<StoredRecord> out;
    out.reserve(records.size());
    for (const ReceivedRecord& r : records) {
        StoredRecord s;
        s.ticket = r.ticket;
        const int32_t id = r.record.QueryLogID;
        if (const auto it = held->constFind(id); id > 0 && it != held->cend()) {
            s.sender = *it;
            s.held = true;
        } else {
            s.sender = books[{r.personalBook, r.publicBook}].Find(NumberOf(r.record));
            if (!Insert(db, r.record, s.sender))
                return std::nullopt;
            // The same record twice in one hand-over is stored once.
            if (id > 0)
                held->insert(id, s.sender);
        }
        out.push_back(std::move(s));
    }
    // A commit that fails is rolled back by it.
    if (!transaction.Commit())
        return std::nullopt;
    return out;
}

QDataStream& operator<<(QDataStream& out, const ReceivedRecord& r)
{
    const QByteArray record(reinterpret_cast<const char*>(&r.record), sizeof r.record);
    return out << record << r.personalBook << r.publicBook;
}

QDataStream& operator>>(QDataStream& in, ReceivedRecord& r)
{
    QByteArray record;
    in >> record >> r.personalBook >> r.publicBook;
    if (in.status() == QDataStream::Ok && record.size() != qsizetype(sizeof r.record))
        in.setStatus(QDataStream::ReadCorruptData);
    if (in.status() == QDataStream::Ok)
        std::memcpy(&r.record, record.constData(), sizeof r.record);
    r.ticket = 0;
    return in;
}

foundation::KeptReceived KeptReceivedOf(const ReceivedRecord& r)
{
    return {QStringLiteral("收到的查询记录"), NumberOf(r.record), PRAVLEN_WIDE(r.record, QueryLogRecord, RecvMsg)};
}

void RegisterKeptRecords()
{
    foundation::RegisterKeptHandOver<ReceivedRecord, StoredRecord>(kKeptKind, StoreRecords);
}

}  // namespace querylog
