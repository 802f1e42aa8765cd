#pragma once
// Query records on their way to QueryLog. The platform hands each over once (reply 118), so
// the page never writes one itself: it lists the record as waiting and hands it to a worker
// thread with a connection of its own, which stores it (the querier's name looked up in the
// books on that connection) and reports back. A store that is locked or cannot be written keeps
// the records queued, in order, and is tried again until it takes them; what is still queued
// when the program ends is kept beside the database (KeptResults.h) for the next login. A record
// QueryLog holds already (same ids, querier, texts and time) is never stored again, so a record
// kept twice, or handed over again, stays one row.
#include "foundation/database/GroupWriter.h"
#include "services/querylog/QueryLogRecords.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class CAdoConnection;
class QDataStream;

namespace querylog {

// One record waiting for the store.
struct ReceivedRecord {
    QueryLogRecord record{};
    bool personalBook = false;   // the querier's name may come from the personal book
    bool publicBook = false;     // ... or from the public one
    quint64 ticket = 0;          // the page's mark of its waiting row
};

// What became of one record: the querier's name stored with it, and whether this write stored
// it (false: QueryLog held it already).
struct StoredRecord {
    quint64 ticket = 0;
    QString sender;
    bool fresh = false;
};

// Stores the records in one transaction, in their order, each unless QueryLog holds it already;
// what became of each, or nothing when the write failed (rolled back).
std::optional<std::vector<StoredRecord>> StoreRecords(CAdoConnection& db, const std::vector<ReceivedRecord>& records);

// A record as it is kept in the file of results not yet stored.
QDataStream& operator<<(QDataStream& out, const ReceivedRecord& r);
QDataStream& operator>>(QDataStream& in, ReceivedRecord& r);
inline const QString kKeptKind = QStringLiteral("querylog");
// The login stores kept records with StoreRecords once this has run.
void RegisterKeptRecords();

// The worker; `stored` runs on its thread after each commit, with what became of the records
// of that commit.
class RecordWriter : public foundation::GroupWriter<ReceivedRecord> {
public:
    using Stored = std::function<void(std::vector<StoredRecord>)>;
    explicit RecordWriter(Stored stored);
};

}  // namespace querylog
