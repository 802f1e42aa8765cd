// Reading the platform's scheduled-MMS and MMS-task replies: counts are bounded by the whole
// records the body holds.
#include "faxmms/server/ServerMms.h"

#include "platform/RecordBytes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace faxmms::server;

namespace {

// Checks the readers for three kinds of server reply, and one request builder, against bodies
// built by hand. The helper lays four-byte integers into a zeroed body at given offsets, and the
// tests then vary the count field independently of the records that really follow. A reader passes
// when it yields the smaller of the two and takes a negative count as none.
QByteArray WithInts(qsizetype size, std::initializer_list<std::pair<qsizetype, int32_t>> values)
{
    QByteArray body(size, '\0');
    for (const auto& [at, v] : values)
        std::memcpy(body.data() + at, &v, 4);
    return body;
}

TEST(ServerMmsRecords, CountsAreBoundedByTheBody)
{
    struct Case {
        const char* what;
        int32_t count;
        qsizetype records;   // whole records in the body
        // At 20 bytes the cut record is shorter than even the smallest record used here, 24 bytes,
        // so it can't complete one in the three layouts.
        qsizetype extra;     // bytes of a cut record
        size_t expected;
    } cases[] = {
        {"as told", 3, 3, 0, 3},       {"count beyond the body", 5, 2, 20, 2},
        {"negative count", -1, 2, 0, 0}, {"no records", 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Progress sits at 0 and 4, the count at 8, records from 76. The second case gives 76 + 2
        // * 616 + 20 = 1328 bytes while claiming five.
        QByteArray list = WithInts(76 + c.records * 616 + c.extra, {{0, 2}, {4, 9}, {8, c.count}});
        for (qsizetype i = 0; i < c.records; ++i)
            std::memcpy(list.data() + 76 + i * 616, &i, 4);
        const auto scheduled = ReadScheduledMmsList(list);
        ASSERT_TRUE(scheduled);
        EXPECT_EQ(scheduled->done, 2);
        EXPECT_EQ(scheduled->total, 9);
        ASSERT_EQ(scheduled->entries.size(), c.expected);
        if (c.expected) {
            // The last ID equals its index only if the reader steps by exactly 616 bytes.
            EXPECT_EQ(scheduled->entries.back().ID, int32_t(c.expected - 1));
        }

        const auto tasks = ReadMmsTaskList(WithInts(260 + c.records * 644 + c.extra, {{0, c.count}}));
        ASSERT_TRUE(tasks);
        EXPECT_EQ(tasks->size(), c.expected);

        QByteArray deleted = WithInts(68 + c.records * 24 + c.extra, {{0, c.count}});
        for (qsizetype i = 0; i < c.records; ++i) {
            const int32_t item[2] = {int32_t(700 + i), int32_t(i)};
            std::memcpy(deleted.data() + 68 + i * 24, item, 8);
        }
        const std::vector<ScheduledMmsRef> refs = ReadScheduledMmsDeleteReply(deleted);
        ASSERT_EQ(refs.size(), c.expected);
        if (c.expected) {
            EXPECT_EQ(refs.back(), (ScheduledMmsRef{int32_t(700 + c.expected - 1), int32_t(c.expected - 1)}));
        }
    }
    // Too short for the progress or the count: nothing.
    EXPECT_FALSE(ReadScheduledMmsList(QByteArray(11, '\0')));
    EXPECT_FALSE(ReadMmsTaskList(QByteArray(3, '\0')));
    EXPECT_TRUE(ReadScheduledMmsDeleteReply(QByteArray(3, '\0')).empty());
}

TEST(ServerMmsRecords, TheDeleteRequestReadsBackAsBuilt)
{
    // The negative ID shows that the sign survives the round trip.
    const std::vector<ScheduledMmsRef> refs{{11, 0}, {13, 2}, {-5, 7}};
    const QByteArray body = MakeScheduledMmsDeleteRequest(100000, 1001, refs);
    ASSERT_EQ(body.size(), 76 + 3 * 24);
    EXPECT_EQ(ReadScheduledMmsDeleteRequest(body), refs);
    // 31232 / 1024 = 30.5, shown with one decimal.
    EXPECT_EQ(MmsSizeText(31232), QStringLiteral("30.5k"));
    EXPECT_EQ(MmsSizeText(0), QStringLiteral("0.0k"));
}

}  // namespace
