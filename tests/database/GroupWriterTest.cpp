// The results writer's worker: what it writes when a group of results fails.
#include "DbTestUtil.h"

#include "lib/LinkHelpers.h"

#include "foundation/database/GroupWriter.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

namespace {

TEST(GroupWriter, AFailingResultCostsOnlyItsPieceOfTheGroup)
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
    // Five thousand results queued before the worker wakes: one group, which fails.
    for (int reply = 0; reply < 50; ++reply) {
        std::vector<int> results(100);
        std::iota(results.begin(), results.end(), reply * 100);
        writer.Push(std::move(results));
    }
    ASSERT_TRUE(writer.Start(path, dbtest::kPassword));
    writer.Stop();

    // The pieces around the failing one are stored, in their order.
    std::vector<int> expected(4000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(writer.Written(), 4000u);
    EXPECT_EQ(writer.GivenUp(), 1000u);
    EXPECT_EQ(writer.Pending(), 0u);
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

// Another connection reads the file in a transaction past the busy time-out: every commit of
// the worker fails. Nothing is counted as written meanwhile, the failure is told, and once the
// lock goes every result is stored once.
TEST(GroupWriter, ResultsTheStoreCannotTakeAreKeptUntilItCan)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QString path = dbtest::NewDatabase(QStringLiteral("held.dat"), {QStringLiteral("CREATE TABLE r (v INTEGER)")});
    CAdoConnection reader;
    ASSERT_TRUE(reader.ConnectAccess(path, dbtest::kPassword));
    ASSERT_EQ(reader.BeginTrans(), 1);
    auto held = std::make_unique<CAdoRecordSet>(&reader);
    ASSERT_TRUE(held->Open(QStringLiteral("select count(*) from r")));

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

    held.reset();
    ASSERT_TRUE(reader.RollbackTrans());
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

}  // namespace
