#pragma once
// Where a fax list and its run write: the recipient rows of a saved list (table faxitem),
// written in one transaction that also removes the box's earlier rows, so the table holds the
// old rows or the new and never a mix; and the results of a run (faxitem's Status and SendID,
// with a faxlog row each when the detailed log is ticked), which a worker thread takes from a
// locked queue, all it finds queued in one transaction, every value bound. The worker writes
// what is still queued before it ends. Each thread has a connection of its own.
#include "faxmms/MediaSubmit.h"
#include "foundation/database/GroupWriter.h"
#include "public/ado/AdoVariant.h"
#include "shell/sendlist/SavedIds.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class CAdoConnection;
class QDataStream;
class QObject;

namespace faxmms {

// Where a worker opens its own connection.
struct FaxDatabaseFile {
    QString path, password;
    bool IsSet() const { return !path.isEmpty(); }
};

// Where a list's workers open their own connection: the file of `db` with `password`, or
// with the local database's own when `password` is null. Not set when `db` has no file.
FaxDatabaseFile DatabaseFileOf(CAdoConnection* db, const QString& password);

// One list row as it is saved.
struct FaxItemRow {
    QString groupId, name, faxNum, status;
    QString nickName, memo;   // the MMS list's rows only
    int32_t itemId = 0;       // the row's key when it was saved before (0: a new row)
};

// Writes the rows of box `boxId` in one transaction, first deleting its earlier rows when
// `replace` is set. The new ItemIDs in row order; nothing when anything failed (rolled back).
std::optional<std::vector<int32_t>> WriteFaxItems(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                  bool replace);

// The skeleton of a box's row writer: one transaction, the box's earlier rows of `table`
// removed first when `replace` is set, one insert per row of BoxID and `columns` (a list
// written in code) with the box and then `valuesOf` the row. A row whose `itemId` the box
// held keeps it. The ItemIDs in row order; nothing when anything failed.
std::optional<std::vector<int32_t>> WriteBoxRows(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                 bool replace, const QString& table, const QString& columns,
                                                 const std::function<AdoParams(const FaxItemRow&)>& valuesOf);

// One queued result of a run.
struct FaxStatus {
    int32_t sendId = 0;
    QString status;         // "1" submitted, "2" failed
    int32_t itemId = 0;
    int32_t fileId = 0;     // the reply's fax file id
    int32_t result = 0;     // the result code (0, 1 or 6)
    QString sendNum, recver, recvNum, title;
    int32_t mmSize = 0;     // the MMS list's results only
    bool log = false;       // also add a log row
};

// The results of the items a submit reply's handling took, as the status worker writes them.
std::vector<FaxStatus> StatusesOf(const ReplyOutcome& outcome, int32_t fileId, const QString& title, int32_t mmSize,
                                  bool log);

// Writes the results in one transaction; false when it failed (rolled back).
bool WriteFaxStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results);
// The same for kept results (KeptResults.h): a result whose SendID faxlog holds already was
// stored before, and is left as it is.
bool WriteKeptFaxStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results);

// The skeleton of a results writer: one transaction, `updateSql` (SendID, status, ItemID) per
// result and `logSql` with `logValues` for those with the log asked for.
bool WriteStatusRows(CAdoConnection& db, const std::vector<FaxStatus>& results, const QString& updateSql,
                     const QString& logSql, const std::function<AdoParams(const FaxStatus&)>& logValues);

// Writes one batch of results in one transaction (WriteFaxStatuses, or the MMS list's own).
using StatusBatchWriter = std::function<bool(CAdoConnection&, const std::vector<FaxStatus>&)>;
// Writes the rows of a box in one transaction and gives their ItemIDs (WriteFaxItems, or the
// MMS list's own).
using ItemsBatchWriter =
    std::function<std::optional<std::vector<int32_t>>(CAdoConnection&, int, const std::vector<FaxItemRow>&, bool)>;

// A result as it is kept in the file of results not yet stored (KeptResults.h).
QDataStream& operator<<(QDataStream& out, const FaxStatus& r);
QDataStream& operator>>(QDataStream& in, FaxStatus& r);

// The kinds of the fax and MMS results in the file of results not yet stored.
inline const QString kFaxKeptKind = QStringLiteral("fax");
inline const QString kMmsKeptKind = QStringLiteral("mms");

// The status worker and its queue; with a kind (foundation::GroupWriter::SetKeptKind), what it
// cannot store before it ends is kept in the file.
class FaxStatusWriter : public foundation::GroupWriter<FaxStatus> {
public:
    explicit FaxStatusWriter(StatusBatchWriter write = WriteFaxStatuses) : GroupWriter(std::move(write)) {}
    using GroupWriter::Start;
    // Starts the thread on its own connection to the file; false when it runs already or the
    // file is not set.
    bool Start(const FaxDatabaseFile& file) { return Start(file.path, file.password); }
    // Hands the results to the worker, started on `file` first when `start` is set. With no
    // worker running (the list is closing) they wait in its queue and are kept in the file
    // when it ends; only a list without a file of its own writes them on `db` at once.
    void Queue(std::vector<FaxStatus> results, bool start, const FaxDatabaseFile& file, CAdoConnection* db);
};

// The row writer: one save at a time, on its own connection; `done` runs on the worker
// thread with the ItemIDs, or nothing and the store's reason.
class FaxItemsWriter {
public:
    explicit FaxItemsWriter(ItemsBatchWriter write = WriteFaxItems) : m_write(std::move(write)) {}
    ~FaxItemsWriter();
    FaxItemsWriter(const FaxItemsWriter&) = delete;
    FaxItemsWriter& operator=(const FaxItemsWriter&) = delete;

    using Done = std::function<void(std::optional<std::vector<int32_t>> ids, const QString& error)>;
    void Start(const FaxDatabaseFile& file, int boxId, std::vector<FaxItemRow> rows, bool replace, Done done);
    // Waits for the running save.
    void Join();
    bool IsRunning() const { return m_thread.joinable(); }
    // No save runs, or the running one is over (Join returns at once).
    bool HasEnded() const { return !m_thread.joinable() || m_ended.load(); }

private:
    ItemsBatchWriter m_write;
    std::atomic<bool> m_ended{true};
    std::thread m_thread;
};

// The ItemIDs of a list's saved rows, handed back to the list once the row writer is done,
// with the keys of the rows copied (sendlist::SavedIds).
class SavedRowIds {
public:
    explicit SavedRowIds(ItemsBatchWriter write) : m_items(write), m_write(std::move(write)) {}
    // A save still running ends before the ids' store goes.
    ~SavedRowIds() { Join(); }
    SavedRowIds(const SavedRowIds&) = delete;
    SavedRowIds& operator=(const SavedRowIds&) = delete;

    // Writes `rows` (copied from the rows of `keys`) of box `boxId` on the row writer's own
    // connection to `file`, then queues `ready` to `context`; without a file they are written
    // here on `db` and `ready` runs now.
    void Save(CAdoConnection* db, const FaxDatabaseFile& file, int boxId, std::vector<FaxItemRow> rows,
              std::vector<sendlist::RowKey> keys, bool replace, QObject* context, std::function<void()> ready);
    // The outcome of the last save, once.
    std::optional<sendlist::SavedIds> Take() { return m_saved.Take(); }
    // Waits for the running save.
    void Join() { m_items.Join(); }
    // No save runs, or the running one is over.
    bool HasEnded() const { return m_items.HasEnded(); }

private:
    FaxItemsWriter m_items;
    ItemsBatchWriter m_write;
    sendlist::SavedIdsSlot m_saved;
};

}  // namespace faxmms
