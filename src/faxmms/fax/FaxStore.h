#pragma once
// Where a fax list and its run write: the recipient rows of a saved list (table faxitem),
// written in one transaction that also removes the box's earlier rows, so the table holds the
// old rows or the new and never a mix; and the results of a run (faxitem's Status and SendID,
// with a faxlog row each when the detailed log is ticked), which a worker thread takes from a
// locked queue in batches and writes one transaction per batch, every value bound. The worker
// writes what is still queued before it ends. Each thread has a connection of its own.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CAdoConnection;

namespace faxmms {

// Where a worker opens its own connection.
struct FaxDatabaseFile {
    QString path, password;
    bool IsSet() const { return !path.isEmpty(); }
};

// One list row as it is saved.
struct FaxItemRow {
    QString groupId, name, faxNum, status;
    QString nickName, memo;   // the MMS list's rows only
};

// Writes the rows of box `boxId` in one transaction, first deleting its earlier rows when
// `replace` is set. The new ItemIDs in row order; nothing when anything failed (rolled back).
std::optional<std::vector<int32_t>> WriteFaxItems(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                  bool replace);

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

// Writes the results in one transaction; false when it failed (rolled back).
bool WriteFaxStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results);

// Writes one batch of results in one transaction (WriteFaxStatuses, or the MMS list's own).
using StatusBatchWriter = std::function<bool(CAdoConnection&, const std::vector<FaxStatus>&)>;
// Writes the rows of a box in one transaction and gives their ItemIDs (WriteFaxItems, or the
// MMS list's own).
using ItemsBatchWriter =
    std::function<std::optional<std::vector<int32_t>>(CAdoConnection&, int, const std::vector<FaxItemRow>&, bool)>;

// The status worker and its queue.
class FaxStatusWriter {
public:
    explicit FaxStatusWriter(StatusBatchWriter write = WriteFaxStatuses) : m_write(std::move(write)) {}
    ~FaxStatusWriter();
    FaxStatusWriter(const FaxStatusWriter&) = delete;
    FaxStatusWriter& operator=(const FaxStatusWriter&) = delete;

    // Starts the thread on its own connection to the file; false when it runs already or the
    // file is not set.
    bool Start(const FaxDatabaseFile& file);
    bool IsRunning() const { return m_thread.joinable(); }
    void Push(std::vector<FaxStatus> results);
    // Writes everything still queued, then ends the thread.
    void Stop();
    // Results queued and not yet written.
    size_t Pending() const;
    // Results taken and written (or given up) since the start.
    size_t Written() const { return m_written.load(); }
    // Blocks until the queue is empty and written, at most `ms` milliseconds.
    bool WaitIdle(int ms) const;

private:
    void Run(FaxDatabaseFile file);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake;
    std::deque<FaxStatus> m_queue;
    bool m_stop = false;
    bool m_busy = false;
    std::atomic<size_t> m_written{0};
    StatusBatchWriter m_write;
    std::thread m_thread;
};

// The row writer: one save at a time, on its own connection; `done` runs on the worker
// thread with the ItemIDs or nothing.
class FaxItemsWriter {
public:
    explicit FaxItemsWriter(ItemsBatchWriter write = WriteFaxItems) : m_write(std::move(write)) {}
    ~FaxItemsWriter();
    FaxItemsWriter(const FaxItemsWriter&) = delete;
    FaxItemsWriter& operator=(const FaxItemsWriter&) = delete;

    void Start(const FaxDatabaseFile& file, int boxId, std::vector<FaxItemRow> rows, bool replace,
               std::function<void(std::optional<std::vector<int32_t>>)> done);
    // Waits for the running save.
    void Join();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    ItemsBatchWriter m_write;
    std::thread m_thread;
};

}  // namespace faxmms
