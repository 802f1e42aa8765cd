#pragma once
// A worker thread that writes the results a list hands it, on a connection of its own. Results
// go through a locked queue; an idle worker wakes for every result pushed and takes every
// result queued by then (up to kMaxGroup), writing them in one transaction: the replies that
// arrived while it wrote the last group share one commit. A list opens the worker when its
// send starts, so the connection is ready before the first reply comes and a result waits at
// most for the commit in progress and its own. A list sends no further request while the
// worker is behind (more than kMaxBehind results unwritten) or failing: the results of a fast
// send never pile up beyond what one commit stores in a few milliseconds, so a client killed
// soon after the last reply has lost none.
//
// A refused write follows the rule of RecordByRecord.h. A group the database cannot take now
// (another connection's lock outlasting the busy time-out, a file or journal that cannot be
// written, a connection that cannot be opened) is kept, in its order, and tried again every
// kRetryMs until it is stored: such a result is never counted as written, and never dropped
// while the worker runs. With a kind, each such result is copied into the kept store beside the
// database at its first failed try (a live copy, KeptResults.h), so that a kill while the lock
// lasts loses none; the write that stores it takes its copy out in the same transaction.
// A result the store refuses alone, for a reason of its own, is kept at once beside the
// database (KeptResults.h, under the file's own key, as a record of the writer's kind) and
// reported with the store's reason (SetRefusedHook); it holds back no other.
// While the kept store cannot take it either, it waits in the writer (counted by Pending) and
// keeping it is tried again every kRetryMs.
// Stop writes what is queued and ends; a store that still fails then is given kStopGraceMs.
// EndSoon asks the worker to end without that grace, once the try in progress is over, so that
// a closing window never waits on a locked store. What the store could not take by the end is
// kept beside the database when the writer has a kind of its own, for the next login to store;
// else it is given up.
#include "foundation/database/KeptResults.h"
#include "foundation/database/RecordByRecord.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoTransaction.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace foundation {

// What a write tells of the records it stored, held while the writer's own transaction holds
// that write, and told once it is committed (dropped when it is rolled back): a write never
// reports records that a later failure of the same transaction leaves unstored.
class AfterCommit {
public:
    AfterCommit() : m_outer(Current()) { Current() = this; }
    ~AfterCommit() { Current() = m_outer; }
    AfterCommit(const AfterCommit&) = delete;
    AfterCommit& operator=(const AfterCommit&) = delete;
    // Runs `report` now, or once the transaction of the writer on this thread is committed.
    static void Tell(std::function<void()> report)
    {
        if (AfterCommit* held = Current())
            held->m_reports.push_back(std::move(report));
        else
            report();
    }
    // The transaction ended: its reports are told when it was committed.
    void Ended(bool committed)
    {
        Current() = m_outer;
        std::vector<std::function<void()>> reports = std::exchange(m_reports, {});
        if (committed) {
            for (const std::function<void()>& r : reports)
                Tell(r);
        }
    }

private:
    static AfterCommit*& Current()
    {
        static thread_local AfterCommit* current = nullptr;
        return current;
    }
    AfterCommit* m_outer;
    std::vector<std::function<void()>> m_reports;
};

template <class Result>
class GroupWriter {
public:
    // Writes the results in one transaction; false when it failed (rolled back).
    using Write = std::function<bool(CAdoConnection&, const std::vector<Result>&)>;
    // The most results one transaction takes.
    static constexpr size_t kMaxGroup = 20000;
    // The most results a list lets wait for the worker before it sends its next request.
    static constexpr size_t kMaxBehind = 400;
    // How long a list waits before it looks again whether the worker caught up: a commit takes
    // a few milliseconds, and a coarser look leaves the link idle for most of another one.
    static constexpr int kCatchUpPollMs = 1;
    // How long the worker waits before it tries a store that failed again.
    static constexpr int kRetryMs = 200;
    // How long one try waits for another connection's lock (at most the program's busy time).
    // A commit waiting behind a reader keeps every new reader out meanwhile: the window's own
    // reads among them. Short tries, retried, keep that wait short.
    static constexpr int kTryBusyMs = 250;
    // How long Stop goes on trying a failing store before it keeps what is left in the file.
    static constexpr int kStopGraceMs = 10000;

    // A result the store refused alone, why, and whether it is kept beside the database now
    // (else it waits in the writer for the kept store, or, without a kind, is given up).
    struct Refusal {
        Result result;
        QString reason;
        bool kept = false;
        int64_t keptId = 0;   // its id in the kept store, once kept
    };
    using RefusedHook = std::function<void(std::vector<Refusal>)>;
    // A result moved into the kept store: one the worker could not store by its end, or one
    // refused that waited for the kept store; with its id there.
    struct Moved {
        Result result;
        int64_t keptId = 0;
        bool refused = false;
    };
    using KeptHook = std::function<void(std::vector<Moved>)>;

    explicit GroupWriter(Write write) : m_write(std::move(write)) {}
    ~GroupWriter() { Stop(); }
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    // Starts the thread on its own connection to the file; false when it runs already or no
    // file is given.
    bool Start(const QString& path, const QString& password)
    {
        if (m_thread.joinable() || path.isEmpty())
            return false;
        {
            std::lock_guard lock(m_lock);
            m_stop = false;
            m_endSoon = false;
            m_ended = false;
            m_opened = false;
            // The failure of an earlier run says nothing of this one, unless results it could not
            // store are still queued: until the first try, what holds them back is still known.
            if (m_queue.empty())
                m_failure.clear();
            m_path = path;
            m_password = password;
        }
        m_thread = std::thread([this, path, password] { Run(path, password); });
        return true;
    }
    // Has the thread running on the file: started when it is not, started anew when it runs on
    // another file (after writing what is queued there). False when no file is given.
    bool Open(const QString& path, const QString& password)
    {
        if (path.isEmpty())
            return false;
        {
            std::lock_guard lock(m_lock);
            if (m_thread.joinable() && m_path == path && !m_stop)
                return true;
        }
        Stop();
        return Start(path, password);
    }
    // The same for a list's file record (its `path` and `password`).
    template <class File>
    bool Open(const File& file)
    {
        return Open(file.path, file.password);
    }
    // Blocks until the thread has tried its connection, at most `ms` milliseconds; false when
    // it has not by then or does not run.
    bool WaitOpen(int ms) const
    {
        if (!m_thread.joinable())
            return false;
        std::unique_lock lock(m_lock);
        return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_opened; });
    }
    bool IsRunning() const { return m_thread.joinable(); }
    void Push(std::vector<Result> results)
    {
        if (results.empty())
            return;
        {
            std::lock_guard lock(m_lock);
            for (Result& r : results)
                m_queue.push_back({std::move(r), {}});
        }
        m_wake.notify_all();
    }
    // Writes everything still queued, then ends the thread; what the store still cannot take
    // after kStopGraceMs is kept (or given up, without a kind).
    void Stop()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        KeepQueued();
    }
    // Asks the thread to end as soon as the write in progress is over: what is queued is
    // written while the store takes it, and kept once it fails. Returns at once; HasEnded
    // tells when the thread is done, Finish then joins it.
    void EndSoon()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
            m_endSoon = true;
        }
        m_wake.notify_all();
    }
    // The thread is not running, or has ended its work (Finish returns at once).
    bool HasEnded() const
    {
        std::lock_guard lock(m_lock);
        return !m_thread.joinable() || m_ended;
    }
    // Joins an ended thread and keeps what is still queued (results that came after its end);
    // the count of results that could be neither stored nor kept (they stay queued). A keep that
    // fails (one write that failed: an I/O error, a disk full for a moment) is tried once more
    // before they are counted.
    size_t Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        KeepQueued();
        if (Pending() > 0)
            KeepQueued();
        return Pending();
    }
    // The file that results are kept in: the records of this writer are of kind `kind`
    // (the subsystem registers how they are stored). Without one, results are given up.
    void SetKeptKind(const QString& kind) { m_kind = kind; }
    // Runs on the worker's thread with the results the store refused alone (set before Start).
    void SetRefusedHook(RefusedHook hook) { m_refusedHook = std::move(hook); }
    // Runs with the results moved into the kept store, on the thread that moved them (set
    // before Start).
    void SetKeptHook(KeptHook hook) { m_keptHook = std::move(hook); }
    const QString& KeptKind() const { return m_kind; }
    // Results kept in the file since the start; why the last keeping failed.
    size_t Kept() const { return m_kept.load(); }
    QString KeepFailure() const
    {
        std::lock_guard lock(m_lock);
        return m_keepFailure;
    }
    // Why the last result refused alone was refused.
    QString GivenUpReason() const
    {
        std::lock_guard lock(m_lock);
        return m_givenUpReason;
    }
    // Results queued or being written (those the store could not take yet included), and those
    // refused that wait for the kept store; not those kept.
    size_t Pending() const
    {
        std::lock_guard lock(m_lock);
        return m_queue.size() + m_inFlight + m_held.size();
    }
    // Too many results wait to be written for a list to send its next request.
    bool IsBehind() const { return Pending() > kMaxBehind; }
    // The store's error while the last try to write failed (empty once a write succeeds, and
    // while nothing failed).
    QString Failure() const
    {
        std::lock_guard lock(m_lock);
        return m_failure;
    }
    bool IsFailing() const { return !Failure().isEmpty(); }
    // Results committed since the start.
    size_t Written() const { return m_written.load(); }
    // Groups the worker began to write since the start (each try counted).
    size_t Tries() const { return m_tries.load(); }
    // Results not stored since the start: refused alone for a reason of their own (kept beside
    // the database when the writer has a kind), or (without a kind to keep them) left when the
    // worker ended with the store failing.
    size_t GivenUp() const { return m_givenUp.load(); }
    // Blocks until the queue is empty and written, at most `ms` milliseconds.
    bool WaitIdle(int ms) const
    {
        std::unique_lock lock(m_lock);
        return m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return m_queue.empty() && m_inFlight == 0 && !m_writing; });
    }

protected:
    const Write& Writer() const { return m_write; }

private:
    using Clock = std::chrono::steady_clock;

    // The database layer logged the error of a failed write; the failure of the connection
    // itself is named here.
    static QString StoreError(const CAdoConnection& db)
    {
        QString text = ado::ReasonOf(db);
        return text.isEmpty() ? QStringLiteral("数据库正被其他程序占用或不能写入") : text;
    }

    void Run(const QString& path, const QString& password)
    {
        CAdoConnection db;
        const auto connect = [&] {
            if (!db.ConnectAccess(path, password))
                return false;
            db.SetBusyTimeout(std::min(ado::BusyTimeoutMs(), kTryBusyMs));
            return true;
        };
        bool open = connect();
        std::unique_lock lock(m_lock);
        m_opened = true;
        if (!open)
            m_failure = StoreError(db);
        m_wake.notify_all();
        std::optional<Clock::time_point> giveUpAt;   // set once Stop meets a failing store
        for (;;) {
            if (m_failure.isEmpty() && m_held.empty())
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            else if (!m_stop)
                m_wake.wait_for(lock, std::chrono::milliseconds(kRetryMs), [this] { return m_stop; });
            if (!m_held.empty() && !m_stop)
                KeepHeld(lock);
            if (m_queue.empty()) {
                if (m_stop)
                    break;
                continue;
            }
            if (m_stop && !m_failure.isEmpty()) {
                // What is left is kept (or given up) once the thread has ended.
                if (m_endSoon)
                    break;
                if (!giveUpAt)
                    giveUpAt = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
                else if (Clock::now() >= *giveUpAt)
                    break;
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
                lock.lock();
                if (m_endSoon)
                    break;
            }
            const size_t n = std::min(kMaxGroup, m_queue.size());
            std::vector<Result> group;
            std::vector<LiveCopy> copies;
            group.reserve(n);
            copies.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                group.push_back(std::move(m_queue[i].result));
                copies.push_back(std::move(m_queue[i].copy));
            }
            m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(n));
            m_inFlight = group.size();
            m_writing = true;
            lock.unlock();
            QString failure;
            if (!open && !(open = connect()))
                failure = StoreError(db);
            size_t kept = 0;
            std::vector<Refusal> refused;
            std::vector<LiveCopy> refusedCopies;
            ++m_tries;
            if (open)
                kept = WriteGroup(db, group, copies, &failure, &refused, &refusedCopies);
            else
                kept = group.size();
            // What the store could not take now is copied to the disk before it waits again.
            if (kept > 0)
                CopyUnstored(group, copies, group.size() - kept);
            lock.lock();
            // What the store could not take goes back to the head of the queue, in its order;
            // the refused are counted as in flight until they are kept or held.
            std::vector<Queued> back;
            back.reserve(kept);
            for (size_t i = group.size() - kept; i < group.size(); ++i)
                back.push_back({std::move(group[i]), std::move(copies[i])});
            m_queue.insert(m_queue.begin(), std::make_move_iterator(back.begin()), std::make_move_iterator(back.end()));
            m_failure = kept > 0 ? failure : QString();
            m_inFlight = refused.size();
            m_writing = false;
            m_wake.notify_all();
            lock.unlock();
            KeepRefused(std::move(refused), std::move(refusedCopies));
            lock.lock();
        }
        m_ended = true;
        m_wake.notify_all();
    }
    // Moves what is queued, and what was refused and waits for the kept file, into the kept file
    // (the thread has ended); without a kind what is queued is given up. Results the file could
    // not take stay where they were.
    void KeepQueued()
    {
        std::vector<Result> held, queued;
        std::vector<Queued> copied;   // queued with a live copy already: it becomes a kept record
        QString path, password;
        {
            std::lock_guard lock(m_lock);
            if (m_queue.empty() && m_held.empty())
                return;
            if (m_kind.isEmpty() || m_path.isEmpty()) {
                m_givenUp += m_queue.size();
                m_givenUpReason = m_failure;
                m_queue.clear();
                m_wake.notify_all();
                return;
            }
            held.assign(std::make_move_iterator(m_held.begin()), std::make_move_iterator(m_held.end()));
            for (Queued& q : m_queue) {
                if (q.copy.row != 0)
                    copied.push_back(std::move(q));
                else
                    queued.push_back(std::move(q.result));
            }
            m_held.clear();
            m_queue.clear();
            m_inFlight = held.size() + queued.size() + copied.size();
            path = m_path;
            password = m_password;
        }
        QList<QByteArray> records;
        records.reserve(qsizetype(held.size() + queued.size()));
        for (const std::vector<Result>* part : {&held, &queued}) {
            for (const Result& r : *part)
                records << KeptRecordOf(r);
        }
        QString error;
        std::vector<int64_t> ids;
        const bool kept = KeepResults(path, password, m_kind, records, &error, &ids);
        // The live copies are kept records from now on, whatever became of the others.
        std::vector<LiveCopy> released;
        for (const Queued& q : copied)
            released.push_back(q.copy);
        ReleaseLive(released);
        std::vector<Moved> moved;
        {
            std::lock_guard lock(m_lock);
            m_inFlight = 0;
            m_kept += copied.size();
            if (kept) {
                m_kept += held.size() + queued.size();
                m_keepFailure.clear();
                if (m_keptHook) {
                    size_t at = 0;
                    for (Result& r : held)
                        moved.push_back({std::move(r), ids[at++], true});
                    for (Result& r : queued)
                        moved.push_back({std::move(r), ids[at++], false});
                }
            } else {
                m_keepFailure = error;
                m_held.insert(m_held.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
                for (auto r = queued.rbegin(); r != queued.rend(); ++r)
                    m_queue.push_front({std::move(*r), {}});
            }
            if (m_keptHook) {
                for (Queued& q : copied)
                    moved.push_back({std::move(q.result), q.copy.id, false});
            }
            m_wake.notify_all();
        }
        if (!moved.empty())
            m_keptHook(std::move(moved));
    }
    // Tries again to keep the refused results that wait for the kept file (on the thread, with
    // `lock` held; released meanwhile). They stay counted by Pending throughout.
    void KeepHeld(std::unique_lock<std::mutex>& lock)
    {
        QList<QByteArray> records;
        for (const Result& r : m_held)
            records << KeptRecordOf(r);
        const QString path = m_path, password = m_password;
        lock.unlock();
        QString error;
        std::vector<int64_t> ids;
        const bool kept = KeepResults(path, password, m_kind, records, &error, &ids);
        lock.lock();
        std::vector<Moved> moved;
        if (kept) {
            const auto end = m_held.begin() + std::ptrdiff_t(records.size());
            if (m_keptHook) {
                size_t at = 0;
                for (auto r = m_held.begin(); r != end; ++r)
                    moved.push_back({std::move(*r), ids[at++], true});
            }
            m_held.erase(m_held.begin(), end);
            m_kept += size_t(records.size());
            m_keepFailure.clear();
        } else {
            m_keepFailure = error;
        }
        m_wake.notify_all();
        if (!moved.empty()) {
            lock.unlock();
            m_keptHook(std::move(moved));
            lock.lock();
        }
    }
    // Keeps the results the store refused alone beside the database (with a kind; else they are
    // given up) and reports them. What the kept file cannot take waits in the writer. A refused
    // result with a live copy is kept by that copy. They are counted as in flight (once) until
    // they are kept or held.
    void KeepRefused(std::vector<Refusal> refused, std::vector<LiveCopy> copies)
    {
        if (refused.empty())
            return;
        QString path, password;
        {
            std::lock_guard lock(m_lock);
            path = m_path;
            password = m_password;
        }
        ReleaseLive(copies);
        bool kept = false;
        QString error;
        std::vector<int64_t> ids;
        if (!m_kind.isEmpty() && !path.isEmpty()) {
            QList<QByteArray> records;
            records.reserve(qsizetype(refused.size()));
            for (size_t i = 0; i < refused.size(); ++i) {
                if (copies[i].row == 0)
                    records << KeptRecordOf(refused[i].result);
            }
            kept = KeepResults(path, password, m_kind, records, &error, &ids);
        }
        size_t at = 0;
        for (size_t i = 0; i < refused.size(); ++i) {
            refused[i].kept = kept || copies[i].row != 0;
            if (copies[i].row != 0)
                refused[i].keptId = copies[i].id;
            else if (kept)
                refused[i].keptId = ids[at++];
        }
        {
            std::lock_guard lock(m_lock);
            m_givenUp += refused.size();
            m_givenUpReason = refused.back().reason;
            m_inFlight -= std::min(m_inFlight, refused.size());
            for (const Refusal& r : refused) {
                if (r.kept)
                    ++m_kept;
                else if (!m_kind.isEmpty())
                    m_held.push_back(r.result);
            }
            if (kept)
                m_keepFailure.clear();
            else if (!m_kind.isEmpty())
                m_keepFailure = error;
            m_wake.notify_all();
        }
        if (m_refusedHook)
            m_refusedHook(std::move(refused));
    }
    // Writes the group; the count of results at its end that the store could not take now. The
    // results it refused alone go to `refused`, with the store's reason.
    size_t WriteGroup(CAdoConnection& db, const std::vector<Result>& group, std::vector<LiveCopy>& copies,
                      QString* failure, std::vector<Refusal>* refused, std::vector<LiveCopy>* refusedCopies)
    {
        // What the writer holds is stored whatever became of its copies.
        DropLostCopies(m_password, copies);
        const WrittenInOrder written = WriteRecordByRecord(
            group.size(),
            [&](size_t from, size_t n) {
                const std::vector<LiveCopy> slice(copies.begin() + std::ptrdiff_t(from),
                                                  copies.begin() + std::ptrdiff_t(from + n));
                const bool ok = from == 0 && n == group.size()
                                    ? WriteTakingCopies(db, group, slice)
                                    : WriteTakingCopies(db, std::vector<Result>(group.begin() + std::ptrdiff_t(from),
                                                                                group.begin() + std::ptrdiff_t(from + n)),
                                                        slice);
                if (ok) {
                    ForgetLive(m_path, m_password, slice);
                    std::lock_guard lock(m_lock);
                    m_written += n;
                    m_inFlight -= std::min(m_inFlight, n);
                }
                return ok;
            },
            [&] { return db.LastFailureIsStore(); },
            [&](size_t at) {
                refused->push_back({group[at], ado::ReasonOf(db), false});
                refusedCopies->push_back(copies[at]);
            });
        if (!written.storeFailed)
            return 0;
        *failure = StoreError(db);
        return group.size() - written.done;
    }

    // Writes `results` in one transaction that also takes their live copies (`copies`, in the
    // same order) out of the kept store: a kill leaves each stored or copied, never both. A copy
    // is taken out before its record is written: one gone already (an earlier commit stored its
    // record) leaves the record out. A commit that reports an error after it was made (a folder
    // that could not be synced once the two files were committed) is known by its copies being
    // gone: its records are stored, and not written again. What the write reports of them is
    // told once that transaction is committed.
    bool WriteTakingCopies(CAdoConnection& db, const std::vector<Result>& results, const std::vector<LiveCopy>& copies)
    {
        // A store gone meanwhile (removed from outside) holds no copy to take out.
        QStringList stores;
        for (const LiveCopy& c : copies) {
            if (c.row != 0 && !stores.contains(c.store) && QFileInfo::exists(c.store))
                stores << c.store;
        }
        if (stores.isEmpty())
            return m_write(db, results);
        QStringList attached;
        bool ok = true;
        for (const QString& store : stores) {
            const QString schema = QStringLiteral("livecopy%1").arg(attached.size());
            if (!db.AttachKeyed(store, schema)) {
                ok = false;
                break;
            }
            attached << schema;
        }
        AfterCommit reports;
        bool written = false;
        if (ok) {
            CAdoTransaction transaction(db);
            const std::optional<std::vector<bool>> present =
                transaction.IsOpen() ? LiveCopiesIn(db, stores, attached, copies) : std::nullopt;
            ok = present.has_value();
            std::vector<Result> rest;
            for (size_t i = 0; ok && i < results.size(); ++i) {
                if (copies[i].row == 0 || !stores.contains(copies[i].store) || (*present)[i])
                    rest.push_back(results[i]);
            }
            ok = ok && (rest.empty() || m_write(db, rest));
            for (size_t i = 0; ok && i < copies.size(); ++i) {
                const LiveCopy& c = copies[i];
                if ((*present)[i])
                    ok = db.Execute(QStringLiteral("delete from %1.keptresult where id=?")
                                        .arg(attached[stores.indexOf(c.store)]),
                                    {CAdoVariant(c.row)})
                         != nullptr;
            }
            written = ok;
            ok = ok && transaction.Commit();   // else rolled back as it leaves scope
        }
        for (const QString& schema : attached)
            db.Detach(schema);
        // Asked of the stores on connections of their own: the writer's is left as the failed
        // commit left it.
        if (written && !ok)
            ok = LiveCopiesGone(m_password, copies);
        reports.Ended(ok);
        return ok;
    }
    // Copies the results from `from` on that have no live copy yet into the kept store (with a
    // kind): they wait for a store that cannot take them now. A copy that cannot be made now is
    // tried at the next failed try.
    void CopyUnstored(const std::vector<Result>& group, std::vector<LiveCopy>& copies, size_t from)
    {
        if (m_kind.isEmpty() || m_path.isEmpty())
            return;
        QList<QByteArray> records;
        std::vector<size_t> at;
        for (size_t i = from; i < group.size(); ++i) {
            if (copies[i].row == 0) {
                records << KeptRecordOf(group[i]);
                at.push_back(i);
            }
        }
        std::vector<LiveCopy> made;
        QString error;
        if (records.isEmpty() || !KeepLive(m_path, m_password, m_kind, records, &made, &error))
            return;
        for (size_t i = 0; i < at.size(); ++i)
            copies[at[i]] = made[i];
    }

    // A result waiting in the queue, with its live copy once it has one.
    struct Queued {
        Result result;
        LiveCopy copy;
    };

    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake;
    std::deque<Queued> m_queue;
    std::deque<Result> m_held;   // refused alone, waiting for the kept file
    size_t m_inFlight = 0;   // taken from the queue and neither stored nor back in it, kept or held
    bool m_writing = false;  // a group is being written: its outcome (the failure among it) not known yet
    bool m_stop = false;
    bool m_endSoon = false;  // end once the write in progress is over, without the grace
    bool m_ended = false;    // the thread has done its work
    bool m_opened = false;   // the connection was tried
    QString m_failure;       // the store's error while its last write failed
    QString m_path;          // the file of the running thread
    QString m_password;      // its key, which also keys the kept results
    QString m_kind;          // the kind of its records in the kept file (none: not kept)
    QString m_keepFailure;   // why the kept file could not be written
    QString m_givenUpReason;
    std::atomic<size_t> m_written{0};
    std::atomic<size_t> m_tries{0};
    std::atomic<size_t> m_givenUp{0};
    std::atomic<size_t> m_kept{0};
    Write m_write;
    RefusedHook m_refusedHook;
    KeptHook m_keptHook;
    std::thread m_thread;
};

// For a writer whose store tells what became of the results it stored (nothing when it
// failed, rolled back): the write that hands that to `stored` after each commit, on the
// writer's thread.
template <class Result, class Outcome>
using StoreOf = std::optional<Outcome> (*)(CAdoConnection&, const std::vector<Result>&);

template <class Result, class Outcome>
typename GroupWriter<Result>::Write ReportingWrite(StoreOf<Result, Outcome> store, std::function<void(Outcome)> stored)
{
    return [store, stored = std::move(stored)](CAdoConnection& db, const std::vector<Result>& results) {
        std::optional<Outcome> done = store(db, results);
        if (!done)
            return false;
        if (stored)
            AfterCommit::Tell([stored, done = std::move(*done)]() mutable { stored(std::move(done)); });
        return true;
    };
}

}  // namespace foundation

namespace foundation {

// The writer of records the platform hands over once (incoming SMS, received group messages,
// query records and the like): `store` stores a group in one transaction and tells what became
// of each record (its Outcome, in order), `stored` gets that after each commit, on the writer's
// thread. What it cannot store is kept as records of `kind`, which the login stores with the
// same `store` (RegisterKeptHandOver).
template <class Record, class Outcome>
class HandOverWriter : public GroupWriter<Record> {
public:
    using Store = StoreOf<Record, std::vector<Outcome>>;
    using Stored = std::function<void(std::vector<Outcome>)>;
    HandOverWriter(const QString& kind, Store store, Stored stored)
        : GroupWriter<Record>(ReportingWrite<Record, std::vector<Outcome>>(store, std::move(stored)))
    {
        this->SetKeptKind(kind);
    }
};

}  // namespace foundation

namespace foundation {

// What the login's (or a send's) apply of the kept store did with the handed-over records of one
// kind, held for the page that lists them, by the database they belong to: each record stored,
// with what became of it, and each refused alone, with the store's reason; both known by the
// record's id in the kept store. RegisterKeptHandOver feeds it, the page takes what concerns its
// database (HandedOver::TakeKept).
template <class Record, class Item>
class KeptApplied {
public:
    struct Stored {
        int64_t keptId = 0;
        Record record;
        Item item;
    };
    struct Refused {
        int64_t keptId = 0;
        Record record;
        QString reason;
    };
    struct Taken {
        std::vector<Stored> stored;
        std::vector<Refused> refused;
    };
    using Wake = std::function<void()>;

    static KeptApplied& Instance()
    {
        static KeptApplied instance;
        return instance;
    }
    // What came for the database at `path` since the last take.
    Taken Take(const QString& path)
    {
        std::lock_guard lock(m_lock);
        const auto it = m_byPath.find(path);
        if (it == m_byPath.end())
            return {};
        Taken taken = std::move(it->second);
        m_byPath.erase(it);
        return taken;
    }
    // `wake` runs (on the applying thread, under this object's lock) whenever something comes,
    // until its owner clears it.
    void SetWake(const void* owner, Wake wake)
    {
        std::lock_guard lock(m_lock);
        m_wakes.emplace_back(owner, std::move(wake));
    }
    void ClearWake(const void* owner)
    {
        std::lock_guard lock(m_lock);
        std::erase_if(m_wakes, [owner](const auto& w) { return w.first == owner; });
    }

    // The apply's side: what a write stored is staged until the commit that keeps it.
    void Stage(const std::vector<Record>& records, const std::vector<Item>& items)
    {
        std::lock_guard lock(m_lock);
        m_stagedRecords = records;
        m_stagedItems = items;
    }
    void Committed(const QString& path, const std::vector<int64_t>& ids)
    {
        std::lock_guard lock(m_lock);
        if (ids.size() != m_stagedRecords.size() || ids.size() != m_stagedItems.size())
            return;
        Taken& taken = m_byPath[path];
        for (size_t i = 0; i < ids.size(); ++i) {
            std::erase_if(taken.refused, [&](const Refused& r) { return r.keptId == ids[i]; });
            taken.stored.push_back({ids[i], std::move(m_stagedRecords[i]), std::move(m_stagedItems[i])});
        }
        m_stagedRecords.clear();
        m_stagedItems.clear();
        WakeAll();
    }
    void Refuse(const QString& path, int64_t id, const QByteArray& bytes, const QString& reason)
    {
        Record record{};
        if (ReadKeptRecord(bytes, record) != KeptRecordInfo::State::Ok)
            return;
        std::lock_guard lock(m_lock);
        m_byPath[path].refused.push_back({id, std::move(record), reason});
        WakeAll();
    }

private:
    void WakeAll()
    {
        for (const auto& [owner, wake] : m_wakes)
            wake();
    }

    std::mutex m_lock;
    std::vector<Record> m_stagedRecords;
    std::vector<Item> m_stagedItems;
    std::map<QString, Taken> m_byPath;
    std::vector<std::pair<const void*, Wake>> m_wakes;
};

// Lets the login store kept records of `kind` with `store`, and tells the
// page that lists them what became of each (KeptApplied).
template <class Record, class Item>
void RegisterKeptHandOver(const QString& kind, StoreOf<Record, std::vector<Item>> store)
{
    using Applied = KeptApplied<Record, Item>;
    RegisterKeptResultsOf<Record>(kind, [store](CAdoConnection& db, const std::vector<Record>& records) {
        std::optional<std::vector<Item>> items = store(db, records);
        if (!items)
            return false;
        Applied::Instance().Stage(records, *items);
        return true;
    });
    KeptApplyObserver observer;
    observer.stored = [](const QString& path, const std::vector<int64_t>& ids) {
        Applied::Instance().Committed(path, ids);
    };
    observer.refused = [](const QString& path, int64_t id, const QByteArray& bytes, const QString& reason) {
        Applied::Instance().Refuse(path, id, bytes, reason);
    };
    ObserveKeptApply(kind, std::move(observer));
}

}  // namespace foundation
