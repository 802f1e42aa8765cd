// The results writer's worker: what it writes when a group of results fails.
#include "DbTestUtil.h"

#include "foundation/database/GroupWriter.h"
#include "public/ado/AdoEngine.h"

#include <algorithm>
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
    EXPECT_EQ(writer.Written(), 5000u);
    EXPECT_EQ(writer.Pending(), 0u);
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
