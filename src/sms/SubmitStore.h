#pragma once
// The send list's writes of saved lists and submit results. The rows of a saved list are
// written from a copy taken on the user-interface thread, replacing the box's earlier rows in
// one transaction, so the table holds the old or the new rows and never a mix. Submit results
// go through a locked queue to the status thread, which writes all it finds queued when it
// wakes (the smsitem updates and, when asked, the smslog rows) in one transaction with every
// value bound, and drains the queue before it ends. Each worker writes on a connection of its
// own.
#include "foundation/database/GroupWriter.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class CAdoConnection;
class QDataStream;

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
    int32_t itemId = 0;   // the row's key when it was saved before (0: a new row)
};

// Where a worker opens its own connection.
struct DatabaseFile {
    QString path, password;
    bool IsSet() const { return !path.isEmpty(); }
};

// Writes the rows of box `boxId`, first deleting its earlier rows when `replace` is set, in
// one transaction; a row whose `itemId` the box held keeps it. The ItemIDs in row order;
// nothing when anything failed (rolled back).
std::optional<std::vector<int32_t>> WriteBoxItems(CAdoConnection& db, int boxId, const std::vector<BoxItemRow>& rows,
                                                  bool replace);

// Writes the results in one transaction; false when it failed (rolled back).
bool WriteResults(CAdoConnection& db, const std::vector<SaveItemStatus>& results);
// The same for kept results (KeptResults.h): a result whose SendID smslog holds already was
// stored before, and is left as it is.
bool WriteKeptResults(CAdoConnection& db, const std::vector<SaveItemStatus>& results);

// A result as it is kept in the file of results not yet stored (KeptResults.h).
QDataStream& operator<<(QDataStream& out, const SaveItemStatus& r);
QDataStream& operator>>(QDataStream& in, SaveItemStatus& r);
// The kind of the SMS results in that file; the login stores them with WriteKeptResults once
// RegisterKeptResults has run.
inline const QString kKeptKind = QStringLiteral("sms");
void RegisterKeptResults();

// The status thread and its queue; what it cannot store before it ends is kept in the file.
class ResultWriter : public foundation::GroupWriter<SaveItemStatus> {
public:
    ResultWriter() : GroupWriter(WriteResults) { SetKeptKind(kKeptKind); }
    using GroupWriter::Start;
    // Starts the thread on its own connection to the file; false when it runs already or the
    // file is not set.
    bool Start(const DatabaseFile& file) { return Start(file.path, file.password); }
};

// The items thread: one save at a time; the caller takes the new ItemIDs on its own thread.
class ItemsWriter {
public:
    ItemsWriter() = default;
    ~ItemsWriter();
    ItemsWriter(const ItemsWriter&) = delete;
    ItemsWriter& operator=(const ItemsWriter&) = delete;

    // Starts writing (joining a save still running first). `done` runs on the worker thread
    // when the write ended, with the ItemIDs, or nothing and the store's reason.
    using Done = std::function<void(std::optional<std::vector<int32_t>> ids, const QString& error)>;
    void Start(const DatabaseFile& file, int boxId, std::vector<BoxItemRow> rows, bool replace, Done done);
    // Waits for the running save.
    void Join();
    bool IsRunning() const { return m_thread.joinable(); }
    // No save runs, or the running one is over (Join returns at once).
    bool HasEnded() const { return !m_thread.joinable() || m_ended.load(); }

private:
    std::atomic<bool> m_ended{true};
    std::thread m_thread;
};

}  // namespace sms
