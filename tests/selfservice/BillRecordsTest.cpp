// The bills: request 2088's month, the month list, the three replies read no further than
// their bodies, the texts they render to and the exported file's bytes.
#include "BillGolden.h"
#include "BodyFields.h"

#include "platform/CodePage.h"
#include "selfservice/BillRecords.h"
#include "standin/StandinBills.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

using namespace selfservice;
using testbody::Int;
using testbody::Word;

namespace {

// Overwrites four bytes in place, so the body must already reach at + 4; it is not grown here.
void PutInt(QByteArray& body, qsizetype at, int32_t v)
{
    std::memcpy(body.data() + at, &v, 4);
}

// The weekday and the time of day stay zero from the initialiser.
SYSTEMTIME Day(int y, int m, int d)
{
    SYSTEMTIME t{};
    t.wYear = uint16_t(y);
    t.wMonth = uint16_t(m);
    t.wDay = uint16_t(d);
    return t;
}

// One user balance is negative, to show how such an amount is printed. The last number of a row is
// its `current`, 1380 in the first.
CorpBill SampleCorpBill(int detail)
{
    CorpBill b;
    b.detail = detail;
    b.userSms = 150;
    b.corpSms = 10000;
    b.userMms = -100;
    b.corpMms = 300;
    b.mobileSwitch = 1;
    b.mobileTotal = 4567;
    b.mobileMonth = 89;
    b.validity = Day(2027, 6, 30);
    b.queryTime = Day(2026, 3, 12);
    b.corpName = QStringLiteral("星辰贸易");
    b.rows = {{QStringLiteral("短信"), 120, 1000, 500, 1380}, {QStringLiteral("彩信业务类"), 7, 0, 0, 0}};
    return b;
}

// The amounts agree with each other: 800 + 1000 + 50 is 1850, the rows' second numbers 300 + 25 +
// 1 make 326, and 1850 - 326 = 1524 is `current`. Type 9 stands for a type that has no name.
UserBill SampleUserBill()
{
    UserBill b;
    b.userBalance = -100;
    b.corpBalance = 9876;
    b.previous = 800;
    b.deposited = 1000;
    b.given = 50;
    b.current = 1524;
    b.mobileSwitch = 1;
    b.mobileTotal = 42;
    b.mobileMonth = 7;
    b.smsValidity = Day(2026, 12, 31);
    b.rows = {{0, 300, 310}, {4, 25, 0}, {9, 1, 1}};
    return b;
}

// A queried user of -1 stands for a group or the whole enterprise. The enterprise name differs
// from the one in SampleCorpBill, so a rendered text shows which of the two it took.
BillContext Context(const QString& user, int32_t queried, bool rights, bool group)
{
    BillContext c;
    c.corpId = 100000;
    c.corpName = QStringLiteral("演示企业");
    c.monthText = QStringLiteral("2026年03月份");
    c.userText = user;
    c.queriedUser = queried;
    c.rightBills = rights;
    c.group = group;
    c.currentMonth = 3;
    return c;
}

}  // namespace

TEST(BillRequest, CarriesTheMonthsFirstAndLastDay)
{
    struct Case {
        int year, month, lastDay;
    };
    // Every year divisible by 4 has a 29th of February, 2100 included.
    for (const Case c : {Case{2024, 2, 29}, Case{2025, 2, 28}, Case{2100, 2, 29}, Case{2024, 4, 30}, Case{2024, 12, 31},
                         Case{2025, 7, 31}, Case{2025, 8, 31}, Case{2025, 11, 30}}) {
        // The trace names the failing case by year and month, 202402 for the first.
        SCOPED_TRACE(c.year * 100 + c.month);
        const QByteArray body = MakeBillRequest(100000, -1, c.year, c.month);
        ASSERT_EQ(body.size(), 172);
        EXPECT_EQ(Int(body, 0), 100000);
        EXPECT_EQ(Int(body, 4), -1);
        EXPECT_EQ(Int(body, 8), 0);
        // From byte 12 follow two SYSTEMTIME values of 16 bytes: year at +0, month at +2, weekday
        // at +4, day at +6. The first day's number is thus at 12 + 6 = 18 and the last day's at 28
        // + 6 = 34.
        EXPECT_EQ(Word(body, 12), c.year);
        EXPECT_EQ(Word(body, 14), c.month);
        EXPECT_EQ(Word(body, 16), 0);
        EXPECT_EQ(Word(body, 18), 1);
        EXPECT_EQ(Word(body, 28), c.year);
        EXPECT_EQ(Word(body, 30), c.month);
        EXPECT_EQ(Word(body, 34), c.lastDay);
        // The zeros from byte 36 include the last day's hours, minutes and seconds, so the end
        // date is sent without a time of day.
        EXPECT_EQ(body.mid(36), QByteArray(172 - 36, '\0'));
    }
}

TEST(BillRequest, MonthListHoldsThirteenMonthsNewestFirst)
{
    // The 31st is a hard start, since many months have no such day, and January makes the first
    // step back cross the year.
    const auto months = BillMonths(QDate(2026, 1, 31));
    ASSERT_EQ(months.size(), 13);
    EXPECT_EQ(months[0].first, QStringLiteral("2026年01月份"));
    // The number beside each text is year * 100 + month. Twelve steps back from 202601 end at
    // 202501, so the same month of the previous year is still offered.
    EXPECT_EQ(months[0].second, 202601);
    EXPECT_EQ(months[1].first, QStringLiteral("2025年12月份"));
    EXPECT_EQ(months[1].second, 202512);
    EXPECT_EQ(months[12].second, 202501);
}

TEST(BillReplies, ReadOnlyTheRowsTheBodyHolds)
{
    QByteArray corp = standin::CorpBillBody(SampleCorpBill(1));
    // Losing one byte costs the whole last row, while the first row and the fixed fields before it
    // are still read.
    corp.chop(1);   // the second row is cut short
    const auto bill = ReadCorpBill(corp);
    ASSERT_TRUE(bill);
    ASSERT_EQ(bill->rows.size(), 1u);
    EXPECT_EQ(bill->rows[0].service, QStringLiteral("短信"));
    EXPECT_EQ(bill->rows[0].current, 1380);
    EXPECT_EQ(bill->corpName, QStringLiteral("星辰贸易"));
    // A cut among the rows shortens the list, but a cut this early gives no bill at all. The same
    // holds below for 239 bytes of the user bill and 11 of the short one.
    EXPECT_FALSE(ReadCorpBill(corp.left(723)));

    QByteArray user = standin::UserBillBody(SampleUserBill());
    PutInt(user, 8, 1000);   // far more rows counted than sent
    const auto userBill = ReadUserBill(user);
    ASSERT_TRUE(userBill);
    EXPECT_EQ(userBill->rows.size(), 3u);
    EXPECT_EQ(userBill->deposited, 1000);
    EXPECT_FALSE(ReadUserBill(user.left(239)));

    QByteArray shortBill = standin::ShortUserBillBody(SampleUserBill());
    // Byte 8 holds the row count in this body as well. A negative count means no rows, and the
    // bill itself is still returned.
    PutInt(shortBill, 8, -5);
    ASSERT_TRUE(ReadShortUserBill(shortBill));
    EXPECT_TRUE(ReadShortUserBill(shortBill)->rows.empty());
    EXPECT_FALSE(ReadShortUserBill(shortBill.left(11)));
}

TEST(BillTexts, BusinessBill)
{
    // Detail on, with the bills right and the mobile business: every line.
    EXPECT_EQ(RenderCorpBill(SampleCorpBill(1), Context(QStringLiteral("Admin"), 1001, true, false)),
              QString::fromUtf16(billgolden::kCorpDetailRights));
    // Detail off and without the right: no balance columns, the administrator's line.
    CorpBill plain = SampleCorpBill(0);
    // The expected texts are kept whole, so a change in a line, its order or its spacing shows up
    // here and needs the stored text changed with it.
    EXPECT_EQ(RenderCorpBill(plain, Context(QStringLiteral("Admin"), 1001, false, false)),
              QString::fromUtf16(billgolden::kCorpPlainNoRights));
    // A group or the whole enterprise: no user balances, and never the deposit lines.
    EXPECT_EQ(RenderCorpBill(SampleCorpBill(1), Context(QStringLiteral("Admin"), -1, true, true)),
              QString::fromUtf16(billgolden::kCorpGroupRights));
}

TEST(BillTexts, UserBills)
{
    // The whole enterprise with the bills right: the four deposit lines; a type 9 row is "未知".
    EXPECT_EQ(RenderUserBill(SampleUserBill(), Context(QStringLiteral("所有人员"), -1, true, true)),
              QString::fromUtf16(billgolden::kUserAllRights));
    // The user text is 所有人员 in all four calls, so what differs comes from the queried user, the
    // right and the group flag, not from the label.
    EXPECT_EQ(RenderUserBill(SampleUserBill(), Context(QStringLiteral("所有人员"), 1002, false, false)),
              QString::fromUtf16(billgolden::kUserOwnNoRights));
    // The short bill is rendered from the same sample with a positive user balance, 150 in place
    // of -100.
    UserBill shortBill = SampleUserBill();
    shortBill.userBalance = 150;
    EXPECT_EQ(RenderShortUserBill(shortBill, Context(QStringLiteral("所有人员"), 1001, true, false)),
              QString::fromUtf16(billgolden::kShortOwnRights));
    EXPECT_EQ(RenderShortUserBill(shortBill, Context(QStringLiteral("所有人员"), -1, false, true)),
              QString::fromUtf16(billgolden::kShortGroupNoRights));
}

TEST(BillFile, IsTheTextInTheAnsiCodePageWithoutMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bill.txt"));
    // The target exists beforehand, so comparing all bytes read back shows that nothing of the old
    // contents is left.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer file that must be replaced whole");
    old.close();

    const QString text = QString::fromUtf16(billgolden::kUserAllRights);
    ASSERT_TRUE(WriteBillFile(path, text));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, platform::ToAnsi(text));
    // Converting back gives the same text, so no character of this bill is lost in the code page.
    EXPECT_EQ(platform::FromAnsi(bytes), text);
    // The raw start shows that no byte order mark comes first and that the line ends were not
    // translated a second time.
    EXPECT_TRUE(bytes.startsWith("\r\n\r\n"));
    EXPECT_TRUE(bytes.contains("\xd3\xc3\xbb\xa7\xd5\xca\xb5\xa5"));   // 用户帐单 in GBK

    // A folder that does not exist makes the write fail with false, and the folder is not created
    // on the way.
    EXPECT_FALSE(WriteBillFile(dir.filePath(QStringLiteral("missing/Bill.txt")), text));
    EXPECT_FALSE(QDir(dir.path()).exists(QStringLiteral("missing")));
}
