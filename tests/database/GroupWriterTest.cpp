// The results writer's worker: what it writes when a group of results fails.
#include "DbTestUtil.h"

#include "lib/LinkHelpers.h"
#include "lib/ThreadLock.h"

#include "foundation/database/GroupWriter.h"
#include "foundation/database/KeptResults.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// A result the store refuses alone, for a reason of its own, costs no other: its group fails,
// and the rest of it is stored in its order, the refused one reported with the store's reason
// (without a kind to keep it, it is given up).
TEST(GroupWriter, AResultRefusedAloneCostsNoOtherOfItsGroup)
{
    const QString path = dbtest::NewDatabase(QStringLiteral("results.dat"));
    constexpr int kBad = 4321;
    std::mutex lock;
    std::vector<int> stored;
    foundation::GroupWriter<int> writer([&](CAdoConnection&, const std::vector<int>& group) {
        if (std::find(group.begin(), group.end(), kBad) != group.end())
            return false;   // rolled back: nothing of the group is stored
        std::lock_guard guard(lock);
        stored.insert(stored.end(), group.begin(), group.end());
        return true;
    });
    std::vector<foundation::GroupWriter<int>::Refusal> refused;
    writer.SetRefusedHook([&](std::vector<foundation::GroupWriter<int>::Refusal> r) {
        std::lock_guard guard(lock);
        refused.insert(refused.end(), r.begin(), r.end());
    });
    // Five thousand results queued before the worker wakes: one group, which fails.
    for (int reply = 0; reply < 50; ++reply) {
        std::vector<int> results(100);
        std::iota(results.begin(), results.end(), reply * 100);
        writer.Push(std::move(results));
    }
    ASSERT_TRUE(writer.Start(path, dbtest::kPassword));
    writer.Stop();

    std::vector<int> expected(5000);
    std::iota(expected.begin(), expected.end(), 0);
    expected.erase(expected.begin() + kBad);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(writer.Written(), 4999u);
    EXPECT_EQ(writer.GivenUp(), 1u);
    EXPECT_EQ(writer.Pending(), 0u);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].result, kBad);
    EXPECT_FALSE(refused[0].kept);
}

// Writes the group into table r in one transaction.
bool InsertGroup(CAdoConnection& db, const std::vector<int>& group)
{
    if (db.BeginTrans() < 0)
        return false;
    for (int v : group) {
        if (!db.Execute(QStringLiteral("insert into r (v) values (?)"), {CAdoVariant(int32_t(v))})) {
            db.RollbackTrans();
            return false;
        }
    }
    return db.CommitTrans();
}

QStringList Stored(const QString& path)
{
    CAdoConnection c;
    EXPECT_TRUE(c.ConnectAccess(path, dbtest::kPassword));
    CAdoRecordSet rs(&c);
    return dbtest::Rows(rs, QStringLiteral("select count(*), count(distinct v), min(v), max(v) from r"));
}

// Another connection reading the file in a transaction: no other connection's commit gets
// through until Release.
class ReadLock {
public:
    bool Take(const QString& path)
    {
        if (!m_reader.ConnectAccess(path, dbtest::kPassword) || m_reader.BeginTrans(false) != 1)
            return false;
        m_held = std::make_unique<CAdoRecordSet>(&m_reader);
        return m_held->Open(QStringLiteral("select count(*) from r"));
    }
    bool Release()
    {
        m_held.reset();
        return m_reader.RollbackTrans();
    }

private:
    CAdoConnection m_reader;
    std::unique_ptr<CAdoRecordSet> m_held;
};

// Another connection reads the file in a transaction past the busy time-out: every commit of
// the worker fails. Nothing is counted as written meanwhile, the failure is told, and once the
// lock goes every result is stored once.
TEST(GroupWriter, ResultsTheStoreCannotTakeAreKeptUntilItCan)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QString path = dbtest::NewDatabase(QStringLiteral("held.dat"), {QStringLiteral("CREATE TABLE r (v INTEGER)")});
    ReadLock lock;
    ASSERT_TRUE(lock.Take(path));

    foundation::GroupWriter<int> writer(InsertGroup);
    ASSERT_TRUE(writer.Start(path, dbtest::kPassword));
    for (int k = 0; k < 3; ++k) {
        std::vector<int> results(100);
        std::iota(results.begin(), results.end(), k * 100);
        writer.Push(std::move(results));
        ASSERT_TRUE(testlink::WaitUntil([&] { return writer.IsFailing(); }, 10000));
    }
    EXPECT_TRUE(writer.Failure().contains(QLatin1String("database is locked"))) << writer.Failure().toStdString();
    EXPECT_EQ(writer.Written(), 0u);
    EXPECT_EQ(writer.Pending(), 300u);
    EXPECT_FALSE(writer.WaitIdle(0));

    ASSERT_TRUE(lock.Release());
    ASSERT_TRUE(writer.WaitIdle(10000));
    EXPECT_FALSE(writer.IsFailing());
    EXPECT_EQ(writer.Written(), 300u);
    EXPECT_EQ(writer.GivenUp(), 0u);
    EXPECT_EQ(Stored(path), QStringList{QStringLiteral("300|300|0|299")});
}

// A worker whose connection cannot be opened keeps what it is given and opens the file once
// it can be opened.
TEST(GroupWriter, AConnectionThatCannotOpenIsTriedAgain)
{
    const QString path = testenv::Path(QStringLiteral("later.dat"));
    foundation::GroupWriter<int> writer(InsertGroup);
    ASSERT_TRUE(writer.Start(path, dbtest::kPassword));
    ASSERT_TRUE(writer.WaitOpen(10000));
    writer.Push({1, 2, 3});
    EXPECT_TRUE(writer.IsFailing());
    EXPECT_EQ(writer.Written(), 0u);

    // The file appears whole, as a rename puts it in place.
    const QString made = dbtest::NewDatabase(QStringLiteral("made.dat"), {QStringLiteral("CREATE TABLE r (v INTEGER)")});
    ASSERT_TRUE(QFile::rename(made, path));
    ASSERT_TRUE(writer.WaitIdle(10000));
    EXPECT_FALSE(writer.IsFailing());
    EXPECT_EQ(Stored(path), QStringList{QStringLiteral("3|3|1|3")});
}

// A list opens its writer when a send starts: on the same file the running thread stays; on
// another (the account changed) what is queued is written to the old file first.
TEST(GroupWriter, OpeningOnAnotherFileWritesWhatIsQueuedToTheOldOne)
{
    const QString first = dbtest::NewDatabase(QStringLiteral("first.dat"));
    const QString second = dbtest::NewDatabase(QStringLiteral("second.dat"));
    std::mutex lock;
    std::vector<std::pair<QString, int>> stored;
    foundation::GroupWriter<int> writer([&](CAdoConnection& db, const std::vector<int>& group) {
        std::lock_guard guard(lock);
        for (int v : group)
            stored.emplace_back(db.Object()->Path(), v);
        return true;
    });
    ASSERT_TRUE(writer.Open(first, dbtest::kPassword));
    ASSERT_TRUE(writer.WaitOpen(10000));
    writer.Push({1, 2});
    ASSERT_TRUE(writer.Open(first, dbtest::kPassword));
    writer.Push({3});
    ASSERT_TRUE(writer.Open(second, dbtest::kPassword));
    writer.Push({4});
    writer.Stop();
    const std::vector<std::pair<QString, int>> expected = {{first, 1}, {first, 2}, {first, 3}, {second, 4}};
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(writer.Open(QString(), dbtest::kPassword));
}

// A writer that failed in its last run starts the next with no failure: a list that opens it
// for a new send is not held up by a store that has long been fine again.
TEST(GroupWriter, ARestartedWriterStartsWithoutTheLastRunsFailure)
{
    const QString path = testenv::Path(QStringLiteral("restart.dat"));
    foundation::GroupWriter<int> writer(InsertGroup);
    ASSERT_TRUE(writer.Start(path, dbtest::kPassword));   // no file yet: the connection fails
    ASSERT_TRUE(writer.WaitOpen(10000));
    ASSERT_TRUE(writer.IsFailing());
    writer.Stop();

    dbtest::NewDatabase(QStringLiteral("restart.dat"), {QStringLiteral("CREATE TABLE r (v INTEGER)")});
    ASSERT_TRUE(writer.Start(path, dbtest::kPassword));
    EXPECT_FALSE(writer.IsFailing());
    ASSERT_TRUE(writer.WaitOpen(10000));
    EXPECT_FALSE(writer.IsFailing()) << writer.Failure().toStdString();
    EXPECT_EQ(writer.Pending(), 0u);
}

// A writer of kind "test-int" on `path`, which another connection holds, is given results
// 0..n-1 and asked to end, then `late` more after its end: it stores none, keeps them all and
// gives up none.
void EndWithResultsLeft(const QString& path, int n, int late)
{
    foundation::GroupWriter<int> writer(InsertGroup);
    writer.SetKeptKind(QStringLiteral("test-int"));
    ASSERT_TRUE(writer.Start(path, dbtest::kPassword));
    std::vector<int> results(size_t(n + late));
    std::iota(results.begin(), results.end(), 0);
    writer.Push({results.begin(), results.begin() + n});
    ASSERT_TRUE(testlink::WaitUntil([&] { return writer.IsFailing(); }, 10000));
    writer.EndSoon();
    ASSERT_TRUE(testlink::WaitUntil([&] { return writer.HasEnded(); }, 10000));
    if (late > 0)
        writer.Push({results.begin() + n, results.end()});   // a late answer after the end is kept too
    EXPECT_EQ(writer.Finish(), 0u);
    EXPECT_EQ(writer.Kept(), size_t(n + late));
    EXPECT_EQ(writer.Written(), 0u);
    EXPECT_EQ(writer.GivenUp(), 0u);
}

// A writer asked to end while another connection holds the file ends once its try is over,
// and keeps every result it could not store in the file beside the database; the next
// login stores them all, once, and removes the file.
TEST(GroupWriter, ResultsLeftAtTheEndAreKeptAndStoredByTheNextLogin)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QString path = dbtest::NewDatabase(QStringLiteral("kept.dat"), {QStringLiteral("CREATE TABLE r (v INTEGER)")});
    foundation::RegisterKeptResultsOf<int>(QStringLiteral("test-int"), InsertGroup);
    ReadLock lock;
    ASSERT_TRUE(lock.Take(path));
    ASSERT_NO_FATAL_FAILURE(EndWithResultsLeft(path, 300, 2));
    const QString file = foundation::KeptResultsPath(path);
    EXPECT_EQ(dbtest::Mode(file), 0600);
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 302);

    // Still locked at the login: nothing is stored, the file stays whole.
    CAdoConnection login;
    ASSERT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
    foundation::KeptResultsOutcome outcome = foundation::ApplyKeptResults(login);
    EXPECT_EQ(outcome.stored, 0);
    EXPECT_EQ(outcome.left, 302);
    EXPECT_TRUE(outcome.error.contains(QLatin1String("database is locked"))) << outcome.error.toStdString();
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 302);

    ASSERT_TRUE(lock.Release());
    outcome = foundation::ApplyKeptResults(login);
    EXPECT_EQ(outcome.stored, 302);
    EXPECT_EQ(outcome.left, 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Stored(path), QStringList{QStringLiteral("302|302|0|301")});
    // Applied once: a second login finds nothing more.
    EXPECT_EQ(foundation::ApplyKeptResults(login).stored, 0);
    EXPECT_EQ(Stored(path), QStringList{QStringLiteral("302|302|0|301")});
}

// One write to the kept store that fails at the end (an I/O error, a disk full for a moment) is
// tried once more: the results are kept, none is counted as lost, and the close has nothing to
// ask.
TEST(GroupWriter, AKeepThatFailsOnceAtTheEndIsTriedOnceMore)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QString path = dbtest::NewDatabase(QStringLiteral("once.dat"), {QStringLiteral("CREATE TABLE r (v INTEGER)")});
    foundation::RegisterKeptResultsOf<int>(QStringLiteral("test-int"), InsertGroup);
    std::atomic<int> keeps{0};
    foundation::SetKeepResultsFaultHook([&] {
        return keeps++ == 0 ? QStringLiteral("读写数据库文件出错（disk I/O error）") : QString();
    });
    ReadLock lock;
    ASSERT_TRUE(lock.Take(path));
    EndWithResultsLeft(path, 30, 0);
    foundation::SetKeepResultsFaultHook({});
    EXPECT_EQ(keeps.load(), 2);
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 30);
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
}

// The same close while the kept store beside the database is another program's (a keptresult
// without our columns): the writer keeps every result in our own store beside it and gives up
// none, the other store stays byte for byte as it was, and the next login stores them once and
// names both stores.
TEST(GroupWriter, ResultsLeftAtTheEndBesideAStoreOfAnotherShapeAreKeptAndStored)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QString path = dbtest::NewDatabase(QStringLiteral("beside.dat"), {QStringLiteral("CREATE TABLE r (v INTEGER)")});
    foundation::RegisterKeptResultsOf<int>(QStringLiteral("test-int"), InsertGroup);
    const QString file = foundation::KeptResultsPath(path);
    ASSERT_TRUE(CAdoConnection::CreateDB(file, dbtest::kPassword));
    {
        CAdoConnection store;
        ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
        ASSERT_TRUE(store.Execute(QStringLiteral("CREATE TABLE keptresult (id INTEGER PRIMARY KEY, body BLOB)")));
    }
    const QByteArray before = dbtest::ReadFile(file);
    ReadLock lock;
    ASSERT_TRUE(lock.Take(path));
    ASSERT_NO_FATAL_FAILURE(EndWithResultsLeft(path, 20, 0));
    EXPECT_EQ(dbtest::ReadFile(file), before);
    ASSERT_TRUE(lock.Release());

    CAdoConnection login;
    ASSERT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
    const foundation::KeptResultsOutcome outcome = foundation::ApplyKeptResults(login);
    EXPECT_EQ(outcome.stored, 20);
    EXPECT_EQ(outcome.left, 0);
    EXPECT_EQ(foundation::KeptResultsMessages(outcome),
              (QStringList{foundation::kKeptResultsOtherShapeText.arg(file),
                           foundation::kKeptResultsBesideText.arg(20).arg(foundation::OwnKeptResultsPath(path))}));
    EXPECT_EQ(Stored(path), QStringList{QStringLiteral("20|20|0|19")});
    EXPECT_EQ(dbtest::ReadFile(file), before);
    EXPECT_EQ(foundation::ApplyKeptResults(login).stored, 0);
    EXPECT_EQ(Stored(path), QStringList{QStringLiteral("20|20|0|19")});
}

// A kept store that does not read back with the key (cut short, or a byte changed) is never
// dropped in silence: the login renames it aside, names it, and stores nothing from it.
TEST(GroupWriter, ADamagedKeptFileIsMovedAsideAndNamed)
{
    const QString path = dbtest::NewDatabase(QStringLiteral("damaged.dat"), {QStringLiteral("CREATE TABLE r (v INTEGER)")});
    foundation::RegisterKeptResultsOf<int>(QStringLiteral("test-int"), InsertGroup);
    const QString file = foundation::KeptResultsPath(path);
    QList<QByteArray> records;
    for (int v : {7, 8, 9})
        records << foundation::KeptRecordOf(v);
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, QStringLiteral("test-int"), records, nullptr));
    const QByteArray whole = dbtest::ReadFile(file);
    for (const QByteArray& bytes : {whole.left(10), QByteArray(whole).replace(100, 1, whole.at(100) == 'X' ? "Y" : "X")}) {
        dbtest::WriteFile(file, bytes);
        CAdoConnection login;
        ASSERT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
        const foundation::KeptResultsOutcome outcome = foundation::ApplyKeptResults(login);
        EXPECT_EQ(outcome.stored, 0);
        ASSERT_FALSE(outcome.damagedKeptAs.isEmpty());
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(dbtest::ReadFile(outcome.damagedKeptAs), bytes);
        EXPECT_EQ(Stored(path), QStringList{QStringLiteral("0|0||")});
        // The user learns that its results were not stored, and that their numbers may go out again.
        const QStringList told = foundation::KeptResultsMessages(outcome);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QStringLiteral("未能保存到本地数据库")) && told[0].contains(QStringLiteral("重复提交"))
                    && told[0].endsWith(outcome.damagedKeptAs))
            << told[0].toStdString();
    }

    // Met while results are kept at a close: the damaged file is moved aside, the new results
    // kept, and the next login stores them and names the damaged file.
    dbtest::WriteFile(file, whole.left(10));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, QStringLiteral("test-int"), records, nullptr));
    CAdoConnection login;
    ASSERT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
    const foundation::KeptResultsOutcome outcome = foundation::ApplyKeptResults(login);
    EXPECT_EQ(outcome.stored, 3);
    ASSERT_FALSE(outcome.damagedKeptAs.isEmpty());
    EXPECT_EQ(dbtest::ReadFile(outcome.damagedKeptAs), whole.left(10));
    EXPECT_EQ(Stored(path), QStringList{QStringLiteral("3|3|7|9")});
    EXPECT_TRUE(foundation::ApplyKeptResults(login).damagedKeptAs.isEmpty());   // told once
}

// With a kind, a result the store refuses alone is kept beside the database at once, for the
// next login to try again, and reported as kept; it is no longer counted as waiting. While the
// kept store cannot take it either (another connection holds it), it waits in the writer,
// counted by Pending (once, from the moment it is reported), and is kept once the kept store
// lets it.
TEST(GroupWriter, AResultRefusedAloneIsKeptAndCountedUntilItIs)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QString path = dbtest::NewDatabase(
        QStringLiteral("refused.dat"),
        {QStringLiteral("CREATE TABLE r (v INTEGER)"),
         QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON r WHEN NEW.v % 100 = 42 "
                        "BEGIN SELECT RAISE(ABORT, 'refused by the check'); END")});
    // The kept store exists and another connection holds its write lock.
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, QStringLiteral("other"), {QByteArray("x")}, nullptr));
    auto held = std::make_unique<testenv::ThreadLock>(foundation::KeptResultsPath(path), dbtest::kPassword,
                                                      "BEGIN IMMEDIATE");
    ASSERT_TRUE(held->Holding());

    std::mutex lock;
    std::vector<foundation::GroupWriter<int>::Refusal> refused;
    std::vector<size_t> pendingAtReport;   // as the close would count them while the writer reports
    foundation::GroupWriter<int> writer(InsertGroup);
    writer.SetKeptKind(QStringLiteral("test-int"));
    writer.SetRefusedHook([&](std::vector<foundation::GroupWriter<int>::Refusal> r) {
        const size_t pending = writer.Pending();
        std::lock_guard guard(lock);
        refused.insert(refused.end(), r.begin(), r.end());
        pendingAtReport.push_back(pending);
    });
    ASSERT_TRUE(writer.Start(path, dbtest::kPassword));
    writer.Push({40, 41, 42, 43});
    ASSERT_TRUE(testlink::WaitUntil([&] {
        std::lock_guard guard(lock);
        return !refused.empty();
    }, 10000));
    EXPECT_EQ(Stored(path), QStringList{QStringLiteral("3|3|40|43")});
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].result, 42);
        EXPECT_FALSE(refused[0].kept);
        EXPECT_TRUE(refused[0].reason.contains(QLatin1String("refused by the check"))) << refused[0].reason.toStdString();
    }
    EXPECT_EQ(writer.Pending(), 1u);
    EXPECT_FALSE(writer.KeepFailure().isEmpty());
    {
        // Counted once while it is reported: neither as in flight with the three stored nor twice.
        std::lock_guard guard(lock);
        EXPECT_EQ(pendingAtReport, std::vector<size_t>{1});
    }

    held->Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return writer.Pending() == 0; }, 10000));
    EXPECT_EQ(writer.Kept(), 1u);
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 2);

    // Refused again with the kept store free: kept at once, never counted as waiting.
    writer.Push({142, 143});
    ASSERT_TRUE(writer.WaitIdle(10000));
    ASSERT_TRUE(testlink::WaitUntil([&] { return writer.Kept() == 2u; }, 10000));
    EXPECT_EQ(writer.Pending(), 0u);
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 3);
    // The refusal is reported after it is kept: its report is waited for.
    ASSERT_TRUE(testlink::WaitUntil([&] {
        std::lock_guard guard(lock);
        return refused.size() == 2u;
    }, 10000));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(pendingAtReport, (std::vector<size_t>{1, 0}));
    }
    writer.Stop();
    EXPECT_EQ(writer.Pending(), 0u);
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
}

}  // namespace
