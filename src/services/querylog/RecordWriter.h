#pragma once
// Query records on their way to QueryLog. The platform hands each over once (reply 118), so
// the page never writes one itself: it lists the record as waiting and hands it to a worker
// thread with a connection of its own (foundation::HandOverWriter), which stores it (the
// querier's name looked up in the books on that connection) and reports back. A store that is
// locked or cannot be written keeps the records queued, in order, and is tried again until it
// takes them; what is still queued when the program ends is kept beside the database
// (KeptResults.h) for the next login, which takes each kept record out of that file in the
// transaction that stores it. A record is known by the platform's QueryLogID: one QueryLog
// holds already is not stored again (handed over twice, it stays one row), and two records of
// different ids are two rows whatever their texts and times. A record without an id (0 or
// less) is stored as it comes.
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

// What became of one record: the querier's name stored with it, or (`held`) with the row of
// its id that QueryLog held already.
struct StoredRecord {
    quint64 ticket = 0;
    QString sender;
    bool held = false;
};

// Stores the records in one transaction, in their order, each unless QueryLog holds its id
// already; what became of each, or nothing when the write failed (rolled back).
std::optional<std::vector<StoredRecord>> StoreRecords(CAdoConnection& db, const std::vector<ReceivedRecord>& records);

// A record as it is kept in the file of results not yet stored.
QDataStream& operator<<(QDataStream& out, const ReceivedRecord& r);
QDataStream& operator>>(QDataStream& in, ReceivedRecord& r);
inline const QString kKeptKind = QStringLiteral("querylog");
// The login stores kept records with StoreRecords once this has run.
void RegisterKeptRecords();
// A kept record as the login names it: the querier and the text the querier sent.
foundation::KeptReceived KeptReceivedOf(const ReceivedRecord& r);

// The worker.
using RecordWriter = foundation::HandOverWriter<ReceivedRecord, StoredRecord>;

}  // namespace querylog
