#include "faxmms/fax/FaxStore.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <chrono>

namespace faxmms {

std::optional<std::vector<int32_t>> WriteFaxItems(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                  bool replace)
{
    if (db.BeginTrans() < 0)
        return std::nullopt;
    auto fail = [&db]() -> std::optional<std::vector<int32_t>> {
        db.RollbackTrans();
        return std::nullopt;
    };
    const CAdoVariant box{int32_t(boxId)};
    if (replace && !db.Execute(QStringLiteral("delete from faxitem where BoxID=?"), {box}))
        return fail();
    const QString insert =
        QStringLiteral("insert into faxitem (BoxID, GroupID, Name, FaxNum, Status) values (?, ?, ?, ?, ?)");
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    for (const FaxItemRow& r : rows) {
        if (!db.Execute(insert, {box, CAdoVariant(r.groupId), CAdoVariant(r.name), CAdoVariant(r.faxNum),
                                 CAdoVariant(r.status)}))
            return fail();
        ids.push_back(int32_t(db.GetLastInsertId()));
    }
    if (!db.CommitTrans())
        return fail();
    return ids;
}

bool WriteFaxStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results)
{
    if (db.BeginTrans() < 0)
        return false;
    const QString update = QStringLiteral("update faxitem set SendID=?, Status=? where ItemID=?");
    const QString insert = QStringLiteral("insert into faxlog (SendID,FaxFileID,SendNum,Recver,RecvNum,Title,Status,SubTime) "
                                          "values (?,?,?,?,?,?,?,now())");
    for (const FaxStatus& r : results) {
        bool ok = db.Execute(update, {CAdoVariant(r.sendId), CAdoVariant(r.status), CAdoVariant(r.itemId)}) != nullptr;
        if (ok && r.log)
            ok = db.Execute(insert, {CAdoVariant(r.sendId), CAdoVariant(r.fileId), CAdoVariant(r.sendNum),
                                     CAdoVariant(r.recver), CAdoVariant(r.recvNum), CAdoVariant(r.title),
                                     CAdoVariant(r.result)})
                 != nullptr;
        if (!ok) {
            db.RollbackTrans();
            return false;
        }
    }
    return db.CommitTrans();
}

// ---------------------------------------------------------------------------------------

FaxStatusWriter::~FaxStatusWriter()
{
    Stop();
}

bool FaxStatusWriter::Start(const FaxDatabaseFile& file)
{
    if (m_thread.joinable() || !file.IsSet())
        return false;
    {
        std::lock_guard lock(m_lock);
        m_stop = false;
    }
    m_thread = std::thread([this, file] { Run(file); });
    return true;
}

void FaxStatusWriter::Push(std::vector<FaxStatus> results)
{
    if (results.empty())
        return;
    {
        std::lock_guard lock(m_lock);
        for (FaxStatus& r : results)
            m_queue.push_back(std::move(r));
    }
    m_wake.notify_all();
}

void FaxStatusWriter::Stop()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

size_t FaxStatusWriter::Pending() const
{
    std::lock_guard lock(m_lock);
    return m_queue.size() + (m_busy ? 1 : 0);
}

bool FaxStatusWriter::WaitIdle(int ms) const
{
    std::unique_lock lock(m_lock);
    return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_queue.empty() && !m_busy; });
}

void FaxStatusWriter::Run(FaxDatabaseFile file)
{
    CAdoConnection db;
    const bool open = db.ConnectAccess(file.path, file.password);
    constexpr size_t kBatch = 2000;
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) {
            if (m_stop)
                break;
            continue;
        }
        const size_t n = std::min(kBatch, m_queue.size());
        std::vector<FaxStatus> batch(std::make_move_iterator(m_queue.begin()),
                                     std::make_move_iterator(m_queue.begin() + std::ptrdiff_t(n)));
        m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(n));
        m_busy = true;
        lock.unlock();
        // A failed batch is tried once more before it is given up (the database layer logged
        // the error).
        if (open && !m_write(db, batch))
            m_write(db, batch);
        m_written += batch.size();
        lock.lock();
        m_busy = false;
        m_wake.notify_all();
    }
}

// ---------------------------------------------------------------------------------------

FaxItemsWriter::~FaxItemsWriter()
{
    Join();
}

void FaxItemsWriter::Start(const FaxDatabaseFile& file, int boxId, std::vector<FaxItemRow> rows, bool replace,
                           std::function<void(std::optional<std::vector<int32_t>>)> done)
{
    Join();
    m_thread = std::thread([file, boxId, rows = std::move(rows), replace, done = std::move(done), write = m_write] {
        CAdoConnection db;
        std::optional<std::vector<int32_t>> ids;
        if (db.ConnectAccess(file.path, file.password))
            ids = write(db, boxId, rows, replace);
        if (done)
            done(std::move(ids));
    });
}

void FaxItemsWriter::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace faxmms
