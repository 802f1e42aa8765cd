#include "sms/SubmitStore.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <chrono>

namespace sms {

namespace {

bool Exec(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    return db.Execute(sql, params) != nullptr;
}

}  // namespace

std::optional<std::vector<int32_t>> WriteBoxItems(CAdoConnection& db, int boxId, const std::vector<BoxItemRow>& rows,
                                                  bool replace)
{
    if (db.BeginTrans() < 0)
        return std::nullopt;
    auto fail = [&db]() -> std::optional<std::vector<int32_t>> {
        db.RollbackTrans();
        return std::nullopt;
    };
    if (replace && !Exec(db, QStringLiteral("delete from smsitem where BoxID=?"), {CAdoVariant(int32_t(boxId))}))
        return fail();
    {
        // One prepared insert for every row.
        CAdoRecordSet rs(&db);
        if (!rs.Open(QStringLiteral("select BoxID, GroupID, Name, NikeName, Mobile, BZ, Status from smsitem where 0=1"),
                     adCmdText, adOpenStatic, adLockOptimistic))
            return fail();
        const CAdoVariant box{int32_t(boxId)};
        for (const BoxItemRow& r : rows) {
            rs.AddNew();
            rs.PutCollect(0, box);
            rs.PutCollect(1, CAdoVariant(r.groupId));
            rs.PutCollect(2, CAdoVariant(r.name));
            rs.PutCollect(3, CAdoVariant(r.nickName));
            rs.PutCollect(4, CAdoVariant(r.mobile));
            rs.PutCollect(5, CAdoVariant(r.memo));
            rs.PutCollect(6, CAdoVariant(r.status));
            if (!rs.Update())
                return fail();
        }
    }
    // One writer in one transaction: the keys rise in the order of the inserts.
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    {
        CAdoRecordSet rs(&db);
        if (!rs.OpenWith(QStringLiteral("select ItemID from smsitem where BoxID=? order by ItemID"),
                         {CAdoVariant(int32_t(boxId))}))
            return fail();
        while (!rs.IsEOF()) {
            CAdoVariant v;
            rs.GetCollect(0, v);
            ids.push_back(int32_t(v.Integer()));
            rs.MoveNext();
        }
    }
    if (ids.size() != rows.size() || !db.CommitTrans())
        return fail();
    return ids;
}

bool WriteResults(CAdoConnection& db, const std::vector<SaveItemStatus>& results)
{
    if (db.BeginTrans() < 0)
        return false;
    const QString update = QStringLiteral("update smsitem set SendID=?, Status=? where ItemID=?");
    const QString insert = QStringLiteral(
        "insert into smslog (SendID,SendNum,Recver,RecvNum,Msg,Status,SubTime,KF) values (?,?,?,?,?,?,now(),?)");
    for (const SaveItemStatus& r : results) {
        bool ok = Exec(db, update, {CAdoVariant(r.sendId), CAdoVariant(r.state), CAdoVariant(r.itemId)});
        if (ok && r.log)
            ok = Exec(db, insert,
                      {CAdoVariant(r.sendId), CAdoVariant(r.sendNum), CAdoVariant(r.name), CAdoVariant(r.mobile),
                       CAdoVariant(r.text), CAdoVariant(r.status), CAdoVariant(r.kf)});
        if (!ok) {
            db.RollbackTrans();
            return false;
        }
    }
    return db.CommitTrans();
}

// ---------------------------------------------------------------------------------------

ResultWriter::~ResultWriter()
{
    Stop();
}

bool ResultWriter::Start(const DatabaseFile& file)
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

void ResultWriter::Push(std::vector<SaveItemStatus> results)
{
    if (results.empty())
        return;
    {
        std::lock_guard lock(m_lock);
        for (SaveItemStatus& r : results)
            m_queue.push_back(std::move(r));
    }
    m_wake.notify_all();
}

void ResultWriter::Stop()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

size_t ResultWriter::Pending() const
{
    std::lock_guard lock(m_lock);
    return m_queue.size() + (m_busy ? 1 : 0);
}

bool ResultWriter::WaitIdle(int ms) const
{
    std::unique_lock lock(m_lock);
    return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_queue.empty() && !m_busy; });
}

void ResultWriter::Run(DatabaseFile file)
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
        std::vector<SaveItemStatus> batch;
        const size_t n = std::min(kBatch, m_queue.size());
        batch.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            batch.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        m_busy = true;
        lock.unlock();
        // A failed batch is tried once more on its own before it is given up (the database
        // layer logged the error).
        if (open && !WriteResults(db, batch))
            WriteResults(db, batch);
        m_written += batch.size();
        lock.lock();
        m_busy = false;
        m_wake.notify_all();
    }
}

// ---------------------------------------------------------------------------------------

ItemsWriter::~ItemsWriter()
{
    Join();
}

void ItemsWriter::Start(const DatabaseFile& file, int boxId, std::vector<BoxItemRow> rows, bool replace,
                        std::function<void(std::optional<std::vector<int32_t>>)> done)
{
    Join();
    m_thread = std::thread([file, boxId, rows = std::move(rows), replace, done = std::move(done)] {
        CAdoConnection db;
        std::optional<std::vector<int32_t>> ids;
        if (db.ConnectAccess(file.path, file.password))
            ids = WriteBoxItems(db, boxId, rows, replace);
        if (done)
            done(std::move(ids));
    });
}

void ItemsWriter::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace sms
