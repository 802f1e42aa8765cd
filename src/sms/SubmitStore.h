#pragma once
// The send list's writes of saved lists and submit results. The rows of a saved list are
// written from a copy taken on the user-interface thread, replacing the box's earlier rows in
// one transaction, so the table holds the old or the new rows and never a mix. Submit results
// go through a locked queue to the status thread, which writes each batch it takes (the
// smsitem updates and, when asked, the smslog rows) in one transaction with every value bound,
// and drains the queue before it ends. Each worker writes on a connection of its own.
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

namespace sms {

// One queued submit result.
struct SaveItemStatus {
    int32_t sendId = 0;
    QString state;        // "1" or "2"
    int32_t itemId = 0;
    int32_t status = 0;
    int32_t kf = 0;
    QString sendNum, name, mobile;
    QString text;         // the whole text as sent
    bool log = false;     // also add a smslog row
};

// One list row as it is saved.
struct BoxItemRow {
    QString groupId, name, nickName, mobile, memo, status;
};

// Where a worker opens its own connection.
struct DatabaseFile {
    QString path, password;
    bool IsSet() const { return !path.isEmpty(); }
};

// Writes the rows of box `boxId`, first deleting its earlier rows when `replace` is set, in
// one transaction. The new ItemIDs in row order; nothing when anything failed (rolled back).
std::optional<std::vector<int32_t>> WriteBoxItems(CAdoConnection& db, int boxId, const std::vector<BoxItemRow>& rows,
                                                  bool replace);

// Writes the results in one transaction; false when it failed (rolled back).
bool WriteResults(CAdoConnection& db, const std::vector<SaveItemStatus>& results);

// The status thread and its queue.
class ResultWriter {
public:
    ResultWriter() = default;
    ~ResultWriter();
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // Starts the thread on its own connection to the file; false when it runs already or the
    // file is not set.
    bool Start(const DatabaseFile& file);
    bool IsRunning() const { return m_thread.joinable(); }
    void Push(std::vector<SaveItemStatus> results);
    // Writes everything still queued, then ends the thread.
    void Stop();
    // Results queued and not yet written.
    size_t Pending() const;
    // Results written since the start (tests and the benchmark wait on it).
    size_t Written() const { return m_written.load(); }
    // Blocks until the queue is empty and written, at most `ms` milliseconds.
    bool WaitIdle(int ms) const;

private:
    void Run(DatabaseFile file);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake;
    std::deque<SaveItemStatus> m_queue;
    bool m_stop = false;
    bool m_busy = false;
    std::atomic<size_t> m_written{0};
    std::thread m_thread;
};

// The items thread: one save at a time; the caller takes the new ItemIDs on its own thread.
class ItemsWriter {
public:
    ItemsWriter() = default;
    ~ItemsWriter();
    ItemsWriter(const ItemsWriter&) = delete;
    ItemsWriter& operator=(const ItemsWriter&) = delete;

    // Starts writing (joining a save still running first). `done` runs on the worker thread
    // when the write ended, with the ItemIDs or nothing.
    void Start(const DatabaseFile& file, int boxId, std::vector<BoxItemRow> rows, bool replace,
               std::function<void(std::optional<std::vector<int32_t>>)> done);
    // Waits for the running save.
    void Join();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
};

}  // namespace sms
