// The rule for a refused write: records refused alone are found without costing others, and a
// store that fails stops the run where it failed, everything before it dealt with.
#include "foundation/database/RecordByRecord.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Case {
    const char* name;
    size_t n;
    std::set<size_t> refusedAlone;   // records a write holding any of them fails for
    size_t lockAfter;                // writes tried before the store itself fails (many: never)
    std::vector<size_t> stored, refused;
    size_t done;
    bool storeFailed;
};

TEST(RecordByRecord, OnlyRecordsRefusedAloneAreRefusedAndAFailingStoreStopsTheRun)
{
    const Case cases[] = {
        {"all stored", 4, {}, 99, {0, 1, 2, 3}, {}, 4, false},
        {"one refused", 5, {3}, 99, {0, 1, 2, 4}, {3}, 5, false},
        {"neighbours refused", 6, {0, 1, 5}, 99, {2, 3, 4}, {0, 1, 5}, 6, false},
        {"every one refused", 3, {0, 1, 2}, 99, {}, {0, 1, 2}, 3, false},
        {"locked at once", 4, {}, 0, {}, {}, 0, true},
        // (0,8) (0,4) (0,2) refused; (0,1) stored; (1,1) refused alone; (2,2) stored; (4,4) locked
        {"locked while splitting", 8, {1}, 6, {0, 2, 3}, {1}, 4, true},
        {"nothing", 0, {}, 0, {}, {}, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<size_t> stored, refused;
        bool lastWasStore = false;
        size_t writes = 0;
        const foundation::WrittenInOrder out = foundation::WriteRecordByRecord(
            c.n,
            [&](size_t from, size_t count) {
                lastWasStore = writes++ >= c.lockAfter;
                if (lastWasStore)
                    return false;
                for (size_t i = from; i < from + count; ++i) {
                    if (c.refusedAlone.count(i))
                        return false;
                }
                for (size_t i = from; i < from + count; ++i)
                    stored.push_back(i);
                return true;
            },
            [&] { return lastWasStore; }, [&](size_t i) { refused.push_back(i); });
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(refused, c.refused) << c.name;
        EXPECT_EQ(out.done, c.done) << c.name;
        EXPECT_EQ(out.storeFailed, c.storeFailed) << c.name;
    }
}

}  // namespace
