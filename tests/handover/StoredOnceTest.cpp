// Records handed over are stored once whatever a commit reports and whoever applies their live
// copies, and a writer stores what it holds whatever became of the kept store.
#include "database/HandOverRecords.h"

#include "DiskFault.h"
#include "lib/LinkHelpers.h"

#include "foundation/database/GroupWriter.h"
#include "foundation/database/KeptStore.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"

#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using handover::KeptRows;
using handover::Stored;

// How each kind of record is written and made.
template <class Record>
struct Way;
// The records a write told as stored once its transaction was committed (as a page learns of them).
std::atomic<size_t> g_told{0};
void TellStored(size_t n)
{
    foundation::AfterCommit::Tell([n] { g_told += n; });
}

template <>
struct Way<sms::SaveItemStatus> {
    static bool Write(CAdoConnection& db, const std::vector<sms::SaveItemStatus>& r)
    {
        const bool ok = sms::WriteResults(db, r);
        if (ok)
            TellStored(r.size());
        return ok;
    }
    static const QString& Kind() { return sms::kKeptKind; }
    static sms::SaveItemStatus Make(int i) { return handover::Result(i); }
};
template <>
struct Way<inbox::ReceivedSms> {
    static bool Write(CAdoConnection& db, const std::vector<inbox::ReceivedSms>& m)
    {
        const bool ok = inbox::StoreMessages(db, m).has_value();
        if (ok)
            TellStored(m.size());
        return ok;
    }
    static const QString& Kind() { return inbox::kKeptKind; }
    static inbox::ReceivedSms Make(int i) { return handover::Message(i); }
};

// A writer of the kind's records that keeps them as the client's writers do; `gate` runs before
// each write.
template <class Record>
class Writer : public foundation::GroupWriter<Record> {
public:
    explicit Writer(std::function<void()> gate = {})
        : foundation::GroupWriter<Record>([gate](CAdoConnection& db, const std::vector<Record>& r) {
              if (gate)
                  gate();
              return Way<Record>::Write(db, r);
          })
    {
        this->SetKeptKind(Way<Record>::Kind());
    }
};

template <class Record>
std::vector<Record> Records(int n)
{
    std::vector<Record> records;
    for (int i = 0; i < n; ++i)
        records.push_back(Way<Record>::Make(i));
    return records;
}

// Stores what is kept beside the database, as the next login does.
foundation::KeptResultsOutcome Login(const QString& path)
{
    CAdoConnection login;
    EXPECT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
    return foundation::ApplyKeptResults(login);
}

class StoredOnce : public handover::HandOverTest {
protected:

    // Another program holds the database while `writer` is handed `records`: they are copied live
    // into the kept store. The holder, to be released by the caller.
    template <class Record>
    static std::unique_ptr<dbtest::LockHolder> HandOverHeld(Writer<Record>& writer, const QString& path,
                                                           std::vector<Record> records)
    {
        const int n = int(records.size());
        auto held = std::make_unique<dbtest::LockHolder>(path, dbtest::kPassword, "BEGIN IMMEDIATE");
        EXPECT_TRUE(held->Holding());
        EXPECT_TRUE(writer.Start(path, dbtest::kPassword));
        writer.Push(std::move(records));
        EXPECT_TRUE(testlink::WaitUntil([&] { return KeptRows(path) == n; }, 20000)) << KeptRows(path);
        return held;
    }

    // Once the lock goes, each flush to the disk of the writer's first try in turn fails (EIO
    // once, or a full disk from then on, until that try is over): the records are stored once,
    // by that try or a later one, and the next login stores nothing more. The flushes are
    // counted by a first run in which none fails.
    template <class Record>
    void ThroughEachFailedSync(const QString& what, int n, const QString& stored)
    {
        for (const testenv::Refusal& refusal : {testenv::kRefusals[2], testenv::kRefusals[3]}) {
            int points = 0;
            for (int at = -1; at < points; ++at) {
                SCOPED_TRACE(testing::Message() << what.toStdString() << ", error " << refusal.error << ", flush " << at);
                const QString path = handover::NewAccount(QStringLiteral("%1-%2-%3.dat").arg(what).arg(refusal.error).arg(at + 1));
                Writer<Record> writer;
                auto held = HandOverHeld(writer, path, Records<Record>(n));
                g_told = 0;
                {
                    const testenv::DiskFault disk(QFileInfo(path).absolutePath(), testenv::DiskFault::Call::Sync,
                                                  at < 0 ? testenv::DiskFault::kNever : at, refusal.error, refusal.lasting);
                    held->Release();
                    // The try after the lock: stored, or failed for the disk.
                    ASSERT_TRUE(testlink::WaitUntil([&] {
                        return writer.WaitIdle(0)
                               || (disk.Struck() && !writer.Failure().contains(QLatin1String("database is locked")));
                    }, 20000));
                    if (at < 0)
                        points = disk.Seen();
                    else
                        EXPECT_TRUE(disk.Struck());
                }
                ASSERT_TRUE(writer.WaitIdle(20000)) << writer.Failure().toStdString();
                writer.Stop();
                EXPECT_EQ(writer.GivenUp(), 0u);
                // Each told as stored, once; while the disk stays full the commit's outcome
                // cannot be read back, and what it stored is not told again.
                if (refusal.lasting)
                    EXPECT_LE(g_told.load(), size_t(n));
                else
                    EXPECT_EQ(g_told.load(), size_t(n));
                EXPECT_EQ(Login(path).stored, 0);
                EXPECT_EQ(Stored(path), stored);
            }
            EXPECT_GT(points, 4);
        }
    }
};

// A commit that spans the account database and the kept store reports an error when the folder
// cannot be synced after it was made: the writer finds its copies gone, tells its records as
// stored and writes nothing again.
TEST_F(StoredOnce, AFolderSyncThatFailsAfterATwoFileCommitStoresNothingTwice)
{
    ThroughEachFailedSync<sms::SaveItemStatus>(QStringLiteral("results"), 15, QStringLiteral("15|15|0|0"));
    ThroughEachFailedSync<inbox::ReceivedSms>(QStringLiteral("messages"), 6, QStringLiteral("0|0|6|6"));
}

// A running writer's live copies are its own: an apply of the same process while the lock
// lasts neither counts them as left nor removes their store, and once the lock goes the writer
// stores each once.
TEST_F(StoredOnce, AnApplyOfTheSameProcessLeavesARunningWritersCopies)
{
    const QString path = handover::NewAccount(QStringLiteral("same.dat"));
    Writer<sms::SaveItemStatus> writer;
    auto held = HandOverHeld(writer, path, Records<sms::SaveItemStatus>(5));
    const foundation::KeptResultsOutcome outcome = Login(path);
    EXPECT_EQ(outcome.stored, 0);
    EXPECT_EQ(outcome.left, 0);
    EXPECT_EQ(foundation::KeptResultsMessages(outcome), QStringList{});
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 0);
    EXPECT_EQ(KeptRows(path), 5);
    held->Release();
    ASSERT_TRUE(writer.WaitIdle(20000));
    writer.Stop();
    EXPECT_EQ(Stored(path), QStringLiteral("5|5|0|0"));
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
}

// The session's kept retry runs on the window's thread: while a writer uses the kept store it
// tries nothing and waits for nothing; once the store is free it stores what is kept.
TEST_F(StoredOnce, TheKeptRetryDoesNotWaitWhileAWriterUsesTheKeptStore)
{
    const QString path = handover::NewAccount(QStringLiteral("retry.dat"));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind,
                                        {foundation::KeptRecordOf(handover::Result(1))}, nullptr));
    CAdoConnection login;
    ASSERT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
    std::mutex lock;
    std::condition_variable wake;
    bool holding = false, done = false;
    std::thread writer([&] {
        std::lock_guard store(foundation::kept::StoreLock());
        std::unique_lock guard(lock);
        holding = true;
        wake.notify_all();
        wake.wait(guard, [&] { return done; });
    });
    {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return holding; });
    }
    EXPECT_FALSE(foundation::TryApplyKeptResults(login).has_value());
    {
        std::lock_guard guard(lock);
        done = true;
        wake.notify_all();
    }
    writer.join();
    const std::optional<foundation::KeptResultsOutcome> outcome = foundation::TryApplyKeptResults(login);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->stored, 1);
    EXPECT_EQ(Stored(path), QStringLiteral("1|1|0|0"));
}

// The client of the test's other process: told the database is held, hands over 5 results and 2
// messages, tells once the kept store holds their copies, and once each writer waits at its gate
// for its next try; told the lock is gone (and the other client's apply over), opens the gates
// and tells once everything is stored. Runs until killed.
void RunWriterClient(const QString& path, const handover::ClientSide& side)
{
    side.Wait();
    Writer<sms::SaveItemStatus> results;
    Writer<inbox::ReceivedSms> messages;
    if (!results.Start(path, dbtest::kPassword) || !messages.Start(path, dbtest::kPassword))
        ::_exit(2);
    results.Push(Records<sms::SaveItemStatus>(5));
    messages.Push(Records<inbox::ReceivedSms>(2));
    if (!handover::WaitForKeptRows(path, 7))
        ::_exit(4);
    {
        // Each writer's next try waits for the kept store, which this thread holds, until the
        // other client has logged in: a try begun once it is held has not reached the store.
        std::lock_guard store(foundation::kept::StoreLock());
        const size_t r = results.Tries(), m = messages.Tries();
        for (int tries = 0; tries < 4000 && (results.Tries() == r || messages.Tries() == m); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        side.Event();
        side.Wait();
    }
    (void)results.WaitIdle(60000);
    (void)messages.WaitIdle(60000);
    side.Event();
}

// A second client of the account logs in as the lock goes, while the first client's writers
// still hold their records: it stores none of their copies, and the writers store each record
// once.
TEST_F(StoredOnce, ASecondProcessTakesNoLiveCopyWhileItsWriterRuns)
{
    const QString path = handover::NewAccount(QStringLiteral("second.dat"));
    handover::ClientProcess client([&](const handover::ClientSide& side) { RunWriterClient(path, side); });
    ASSERT_TRUE(client.Started());
    auto held = std::make_unique<dbtest::LockHolder>(path, dbtest::kPassword, "BEGIN IMMEDIATE");
    ASSERT_TRUE(held->Holding());
    ASSERT_TRUE(client.Tell());
    // The copies on the disk, and both writers waiting for their next try.
    ASSERT_TRUE(client.Await());
    EXPECT_EQ(KeptRows(path), 7);
    held->Release();
    const foundation::KeptResultsOutcome outcome = Login(path);
    EXPECT_EQ(outcome.stored, 0);
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 0);
    EXPECT_EQ(KeptRows(path), 7);   // the store stays for them
    ASSERT_TRUE(client.Tell());
    ASSERT_TRUE(client.Await());
    ASSERT_TRUE(client.Kill());
    EXPECT_EQ(Stored(path), QStringLiteral("5|5|2|2"));
    EXPECT_EQ(Login(path).stored, 0);
    EXPECT_EQ(Stored(path), QStringLiteral("5|5|2|2"));
}

// The kept store is damaged or removed from outside while the writer holds 10 results behind
// another program's lock: once the lock goes the writer stores all 10 from what it holds, and a
// store it found damaged is moved aside and named by the next login, once.
TEST_F(StoredOnce, AKeptStoreDamagedFromOutsideCostsNoneOfTheWritersResults)
{
    struct Damage {
        const char* name;
        std::function<QByteArray(const QByteArray&)> bytes;   // nothing: the file is removed
        bool named;
    };
    const Damage damages[] = {
        {"overwritten past 1 KiB", [](const QByteArray& b) { return b.left(1024) + QByteArray(b.size() - 1024, 'X'); }, true},
        {"cut to 1 KiB", [](const QByteArray& b) { return b.left(1024); }, true},
        {"emptied", [](const QByteArray&) { return QByteArray(); }, true},
        {"removed", {}, false},
    };
    int run = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const QString path = handover::NewAccount(QStringLiteral("damaged%1.dat").arg(++run));
        const QString file = foundation::KeptResultsPath(path);
        Writer<sms::SaveItemStatus> writer;
        auto held = HandOverHeld(writer, path, Records<sms::SaveItemStatus>(10));
        QByteArray damaged;
        if (d.bytes) {
            const QByteArray whole = dbtest::ReadFile(file);
            ASSERT_GT(whole.size(), 1024);
            damaged = d.bytes(whole);
            dbtest::WriteFile(file, damaged);
        } else {
            ASSERT_TRUE(QFile::remove(file));
        }
        held->Release();
        ASSERT_TRUE(writer.WaitIdle(20000)) << writer.Failure().toStdString();
        EXPECT_EQ(writer.GivenUp(), 0u);
        EXPECT_EQ(writer.Written(), 10u);
        writer.Stop();
        EXPECT_EQ(Stored(path), QStringLiteral("10|10|0|0"));

        const foundation::KeptResultsOutcome outcome = Login(path);
        EXPECT_EQ(outcome.stored, 0);
        EXPECT_EQ(!outcome.damagedKeptAs.isEmpty(), d.named) << outcome.damagedKeptAs.toStdString();
        if (d.named) {
            EXPECT_TRUE(outcome.damagedKeptAs.startsWith(file)) << outcome.damagedKeptAs.toStdString();
            EXPECT_EQ(dbtest::ReadFile(outcome.damagedKeptAs), damaged);
        }
        EXPECT_TRUE(Login(path).damagedKeptAs.isEmpty());   // named once
        EXPECT_EQ(Stored(path), QStringLiteral("10|10|0|0"));
    }
}

// A kept store that cannot be made on a full disk says so.
TEST_F(StoredOnce, AKeptStoreThatCannotBeMadeOnAFullDiskSaysSo)
{
    const QString path = handover::NewAccount(QStringLiteral("full.dat"));
    QString error;
    {
        const testenv::DiskFault disk(QFileInfo(path).absolutePath(), testenv::DiskFault::Call::Write, 0, ENOSPC, true);
        EXPECT_FALSE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind,
                                             {foundation::KeptRecordOf(handover::Result(1))}, &error));
        EXPECT_TRUE(disk.Struck());
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("磁盘已满"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
}

}  // namespace
