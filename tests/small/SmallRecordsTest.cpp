// The referral programme's and the lottery log's records: request layouts and replies read
// no further than their bodies.
#include "platform/RecordBytes.h"
#include "support/BodyFields.h"
#include "services/small/LotteryLog.h"
#include "services/small/Referral.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testbody::Int;

// Overwrites four bytes in place, in the machine's own byte order. The body must already reach to
// at + 4, because nothing here makes it longer.
void PutInt(QByteArray& body, qsizetype at, int32_t v)
{
    std::memcpy(body.data() + at, &v, 4);
}

}  // namespace

TEST(ReferralRecords, RequestsCarryTheirFieldsAtTheirOffsets)
{
    const QByteArray list = small::MakeListRequest(1001);
    ASSERT_EQ(list.size(), 136);
    EXPECT_EQ(Int(list, 0), 0);
    EXPECT_EQ(Int(list, 4), 1001);
    EXPECT_EQ(Int(list, 8), 0);

    // The record starts out all zero, so the fields not set here go out as zero. In the request it
    // begins at byte 132, which is why the offsets below are written as 132 plus the place within
    // the record.
    auto r = platform::ZeroRecord<small::CommendRecord>();
    r.CorpID = 100000;
    r.UserID = 1001;
    PRAVLEN_SET_WIDE(r, small::CommendRecord, CustomerCorp, QStringLiteral("星河贸易"));
    PRAVLEN_SET_WIDE(r, small::CommendRecord, Needs, QString(300, u'x'));
    r.Points = -50;
    r.Submitted.wYear = 2026;
    const QByteArray body = small::MakeCommendRequest(r);
    ASSERT_EQ(body.size(), 2496);
    EXPECT_EQ(Int(body, 0), 1);
    EXPECT_EQ(Int(body, 140), 100000);
    EXPECT_EQ(Int(body, 144), 1001);
    EXPECT_EQ(platform::ReadWide(body.constData() + 132 + 404, 64), QStringLiteral("星河贸易"));
    // The needs are cut to 199 characters and their terminator.
    EXPECT_EQ(platform::ReadWide(body.constData() + 132 + 852, 200).size(), 199);
    EXPECT_EQ(Int(body, 132 + 1432), -50);
    // The year is a 16-bit field. Reading four bytes here would take in the month as well.
    uint16_t year = 0;
    std::memcpy(&year, body.constData() + 132 + 1948, 2);
    EXPECT_EQ(year, 2026);
}

TEST(ReferralRecords, ListRepliesReadOnlyTheEntriesTheBodyHolds)
{
    struct Case {
        int32_t count;
        int entriesInBody;
        size_t expected;
    };
    // The expected number is the smaller of the count and the entries present, and a negative
    // count gives none. Case{5, 2, 2} announces five gifts and carries two, so the last one read
    // has 200 points.
    for (const Case c : {Case{3, 3, 3}, Case{5, 2, 2}, Case{-1, 2, 0}, Case{0, 1, 0}}) {
        QByteArray body(136, '\0');
        PutInt(body, 0, c.count);
        PutInt(body, 4, 700);
        for (int i = 0; i < c.entriesInBody; ++i) {
            auto g = platform::ZeroRecord<small::GiftRecord>();
            g.ID = i + 1;
            g.Points = 100 * (i + 1);
            body += platform::RecordBytes(g);
        }
        body += QByteArray(100, '\0');   // a part of an entry is not one
        const small::GiftList gifts = small::ReadGiftList(body);
        EXPECT_EQ(gifts.balance, 700);
        ASSERT_EQ(gifts.gifts.size(), c.expected) << c.count << " " << c.entriesInBody;
        if (c.expected) {
            EXPECT_EQ(gifts.gifts.back().Points, int32_t(100 * c.expected));
        }
        body.chop(100);
        // The same bodies then go to the other reader, with 2364 zero bytes after the gifts. That
        // is the size of one CommendRecord: 2496 for the commend request less the 132 before the
        // record.
        body += QByteArray(2364, '\0');
        EXPECT_LE(small::ReadReferralList(body).records.size(), size_t(std::max(c.count, 0)));
    }
    // Eight bytes of 1 give a count of 16843009 in a body shorter than the 136-byte header, and
    // the reader must still return nothing.
    EXPECT_TRUE(small::ReadReferralList(QByteArray(8, '\1')).records.empty());
}

TEST(LotteryLogRecords, EntriesAreBoundedByTheBodyAndTheRegionTextSitsAtTheStart)
{
    QByteArray body(4, '\0');
    // The count says three but two entries follow, so the body's length sets the limit.
    PutInt(body, 0, 3);
    for (int i = 0; i < 2; ++i) {
        auto e = platform::ZeroRecord<small::CJLogEntry>();
        e.ID = 10 + i;
        // The third value is the day of the week and the fourth the day, so this is 9 March,
        // 08:07.
        e.Time = {2026, 3, 0, 9, 8, 7, 0, 0};
        PRAVLEN_SET_WIDE(e, small::CJLogEntry, Text, QStringLiteral("中奖 %1").arg(i));
        body += platform::RecordBytes(e);
    }
    const auto entries = small::ReadLotteryLog(body);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].ID, 11);
    EXPECT_EQ(small::LogTimeText(entries[0].Time), QStringLiteral("2026.03.09 08:07"));
    EXPECT_TRUE(small::ReadLotteryLog(QByteArray(3, '\0')).empty());

    const QByteArray region = small::MakeRegionRequest(QStringLiteral("1380013"));
    ASSERT_EQ(region.size(), 320);
    EXPECT_EQ(platform::ReadWide(region.constData(), 160), QStringLiteral("1380013"));
    // Each of the seven digits has one zero byte in UTF-16, and the other 306 bytes are padding: 7
    // + 306 = 313 = 320 - 7.
    EXPECT_EQ(region.count('\0'), 320 - 7);
}
