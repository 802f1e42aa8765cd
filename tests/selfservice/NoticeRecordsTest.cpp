// The notices of reply 238 read no further than the body, their column texts, and which of
// them the user is pointed to.
#include "BodyFields.h"

#include "platform/RecordBytes.h"
#include "selfservice/NoticeRecords.h"
#include "standin/StandinBills.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace selfservice;

namespace {

// Exercises the notice records without a server: the request bytes, a reply that claims more than
// it holds, the sender and date texts, and the rule deciding whether a notice counts as new. The
// dates are derived from this fixed moment, which is also handed to the rule as its present, so
// the ages never depend on the real clock.
const QDateTime kNow(QDate(2026, 3, 12), QTime(9, 0, 0));

}  // namespace

TEST(NoticeRecords, RequestAndRepliesBoundedByTheBody)
{
    const QByteArray request = MakeNoticesRequest(100000, 1001);
    ASSERT_EQ(request.size(), 8);
    EXPECT_EQ(testbody::Int(request, 0), 100000);
    EXPECT_EQ(testbody::Int(request, 4), 1001);

    QByteArray body(4, '\0');
    const int32_t claimed = 5;
    std::memcpy(body.data(), &claimed, 4);
    body += platform::RecordBytes(standin::MakeNotice(7, kNow, 3, 1002, QStringLiteral("财务部"), QStringLiteral("通知"),
                                                      QStringLiteral("三月结算")));
    // Five notices are claimed, but the reader must stop after the one that is whole.
    body += QByteArray(1623, '\0');   // a second notice one byte short
    const auto notices = ReadNotices(body);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].ID, 7);
    EXPECT_EQ(NoticeSenderText(notices[0]), QStringLiteral("财务部"));
    EXPECT_EQ(NoticeDateText(notices[0]), QStringLiteral("2026.03.12"));
    EXPECT_EQ(PRAVLEN_WIDE(notices[0], _ANS_Msg_SeeData, Text), QStringLiteral("三月结算"));
    // Three bytes cannot hold the four-byte count, so the list is empty.
    EXPECT_TRUE(ReadNotices(QByteArray(3, '\x01')).empty());

    auto admin = notices[0];
    // Kinds 0 and -1 give fixed texts although the copied record still carries the name 财务部.
    admin.SenderKind = 0;
    EXPECT_EQ(NoticeSenderText(admin), QStringLiteral("管理员"));
    admin.SenderKind = -1;
    EXPECT_EQ(NoticeSenderText(admin), QStringLiteral("所有"));
}

TEST(NoticeRecords, NewNoticeRule)
{
    struct Case {
        const char* what;
        int32_t id;
        QDateTime date;
        int32_t sender;
        bool isNew;
    };
    SYSTEMTIME bad = platform::ToSystemTime(kNow);
    bad.wMonth = 13;
    const Case cases[] = {
        {"fresh, from another account", 11, kNow.addDays(-1), 1002, true},
        {"four days and 23 hours old", 11, kNow.addDays(-5).addSecs(3600), 1002, true},
        {"exactly five days old", 11, kNow.addDays(-5), 1002, false},
        {"six days old, never opened", 11, kNow.addDays(-6), 1002, false},
        {"sent by the user", 11, kNow, 1001, false},
        {"already opened", 10, kNow, 1002, false},
        {"older than the one opened", 9, kNow, 1002, false},
        {"dated in the future", 11, kNow.addDays(2), 1002, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Account 1001 is reading and 10 is the last notice opened. The id must be greater than
        // 10, and the age must be under five days: 4 days 23 hours passes, exactly 5 days does
        // not.
        const auto n = standin::MakeNotice(c.id, c.date, 0, c.sender, {}, {}, {});
        EXPECT_EQ(IsNewNotice(n, 1001, 10, kNow), c.isNew);
    }
    auto invalid = standin::MakeNotice(11, kNow, 0, 1002, {}, {}, {});
    // Month 13 is written into the finished record because a QDateTime cannot carry it.
    invalid.Date = bad;
    EXPECT_FALSE(IsNewNotice(invalid, 1001, 10, kNow));
}
