// The requests the side services send and the texts their replies show.
#include "platform/Config.h"
#include "platform/RecordBytes.h"
#include "shell/service/ServiceRequests.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstring>

using namespace service;

namespace {

// Copies the four bytes out with memcpy, so the offset needs no alignment. Nothing checks bounds
// here; each test asserts the body's size before its first read.
int32_t IntAt(const QByteArray& body, qsizetype at)
{
    int32_t v;
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

// The length is in 16-bit characters while the offset is in bytes: 64 characters cover 128 bytes.
QString WideAt(const QByteArray& body, qsizetype at, size_t chars)
{
    return platform::ReadWide(body.constData() + at, chars);
}

}  // namespace

// Checks the fields one by one, then blanks them in a copy and expects only zeros to remain, so a
// value written at a wrong offset is noticed too.
TEST(ServiceRequests, TheGiftRequestHasItsFieldsInPlace)
{
    // SYSTEMTIME lists the day of the week before the day: this is Saturday (6), 12 December 2026,
    // 08:05:09.
    SYSTEMTIME now{2026, 12, 6, 12, 8, 5, 9, 0};
    const QByteArray body = MakeGiftRequest(100001, 25, QStringLiteral("保温杯"), 3000, now);
    ASSERT_EQ(body.size(), 2496);
    EXPECT_EQ(IntAt(body, 0), 1);
    EXPECT_EQ(IntAt(body, 136), 1);
    EXPECT_EQ(IntAt(body, 140), 100001);
    EXPECT_EQ(IntAt(body, 144), 25);
    EXPECT_EQ(WideAt(body, 536, 64), QStringLiteral("保温杯"));
    // The points go out negated: a gift of 3000 is sent as -3000.
    EXPECT_EQ(IntAt(body, 1564), -3000);
    SYSTEMTIME sent;
    std::memcpy(&sent, body.constData() + 2080, 16);
    EXPECT_EQ(sent.wYear, 2026);
    EXPECT_EQ(sent.wSecond, 9);
    // Nothing else is written.
    QByteArray rest = body;
    // Each pair is an offset and a length in bytes. The 12 bytes at 136 are the three integers at
    // 136, 140 and 144; the 128 at 536 are the 64 characters of the gift's name.
    for (auto [at, n] : {std::pair{0, 4}, {136, 12}, {536, 128}, {1564, 4}, {2080, 16}})
        std::memset(rest.data() + at, 0, size_t(n));
    EXPECT_EQ(rest, QByteArray(2496, '\0'));
}

// The body is a head of 140 bytes, with the number of types at 8, then 196 bytes for each type.
TEST(ServiceRequests, CallTypesAreSentInListOrder)
{
    const QByteArray body = MakeCallTypesRequest(100001, 25, {QStringLiteral("咨询"), QStringLiteral("投诉"), QStringLiteral("回访")});
    ASSERT_EQ(body.size(), 140 + 3 * 196);
    EXPECT_EQ(IntAt(body, 0), 100001);
    EXPECT_EQ(IntAt(body, 4), 25);
    EXPECT_EQ(IntAt(body, 8), 3);
    // The second record starts at 140 + 196 = 336 and its name four bytes further, at 340.
    EXPECT_EQ(WideAt(body, 140 + 196 + 4, 32), QStringLiteral("投诉"));
    // The third record starts at 532. The integer 68 bytes into it, just after the 32 characters
    // of the name, is the position counted from zero, so 2.
    EXPECT_EQ(IntAt(body, 140 + 2 * 196 + 68), 2);
    // An empty list still gives the whole head, with no record after it.
    EXPECT_EQ(MakeCallTypesRequest(1, 2, {}).size(), 140);
}

// The text fields follow each other without a gap, each start being the last one plus two bytes a
// character: 8 + 128 = 136, 136 + 128 = 264, up to 552 + 1024 = 1576, the whole body.
TEST(ServiceRequests, TheFeedbackRequestCutsEachFieldToItsPlace)
{
    Feedback form{QStringLiteral("充值"), QStringLiteral("李明"), QStringLiteral("13800138000"),
                  QStringLiteral("li@example.cn"), QString(600, QLatin1Char('x'))};
    const QByteArray body = MakeFeedbackRequest(100001, 25, QStringLiteral("演示管理员"), QStringLiteral("Admin"), form);
    ASSERT_EQ(body.size(), 1576);
    EXPECT_EQ(IntAt(body, 0), 100001);
    EXPECT_EQ(IntAt(body, 4), 25);
    EXPECT_EQ(WideAt(body, 8, 64), QStringLiteral("演示管理员"));
    EXPECT_EQ(WideAt(body, 136, 64), QStringLiteral("Admin"));
    EXPECT_EQ(WideAt(body, 264, 16), QStringLiteral("充值"));
    EXPECT_EQ(WideAt(body, 296, 32), QStringLiteral("李明"));
    EXPECT_EQ(WideAt(body, 360, 32), QStringLiteral("13800138000"));
    EXPECT_EQ(WideAt(body, 424, 64), QStringLiteral("li@example.cn"));
    // 511 characters and the terminator fill the description's field to the end.
    EXPECT_EQ(WideAt(body, 552, 512), QString(511, QLatin1Char('x')));
    EXPECT_EQ(body.right(2), QByteArray(2, '\0'));
}

TEST(ServiceRequests, TheSignedPageCarriesTheKeyOfItsOwnTimeStamp)
{
    const QDateTime at(QDate(2026, 12, 12), QTime(8, 5, 9));
    const QString stamp = SignedPageTimeStamp(at);
    EXPECT_EQ(stamp, QStringLiteral("20261212080509"));
    const QString secret = QStringLiteral("S3cr3t-9x");
    // The hashed text is the corporation, the user, the time stamp and the secret, joined without
    // separators. The address names the user first, so the two orders must not be confused.
    const QByteArray key =
        QCryptographicHash::hash("10000125" "20261212080509" "S3cr3t-9x", QCryptographicHash::Md5).toHex();
    EXPECT_EQ(SignedPageUrl(QStringLiteral("https://ostrel.example/tj.aspx"), 25, 100001, stamp, secret),
              QStringLiteral("https://ostrel.example/tj.aspx?UserID=25&CorpID=100001&key=") + QString::fromLatin1(key)
                  + QStringLiteral("&timestamp=20261212080509"));
    // The secret is a setting of nine characters.
    EXPECT_EQ(LinkSigningSecret().size(), 9);
    platform::Config::Set(QStringLiteral("LinkSigningSecret"), secret);
    EXPECT_EQ(LinkSigningSecret(), secret);
    // The flag chooses the case of the hex digits: false gives capitals, true small letters.
    EXPECT_EQ(Md5HexOfText(QStringLiteral("abc"), false), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(Md5HexOfText(QStringLiteral("abc"), true), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

// Status 1 alone is a success and kind 1 alone a gift. The row with status 2 and kind 5 shows that
// other values fall to the failed referral.
TEST(ServiceRequests, CommendResultsTellWhatWasRegistered)
{
    const struct {
        int32_t status, kind;
        const char16_t* text;
        const char16_t* caption;
        bool information;
    } cases[] = {
        {1, 1, u"你的兑换礼品已成功登记，稍后会有专人与你联系。非常感谢你对Selvary的支持！", u"成功", true},
        {0, 1, u"你的兑换礼品登记失败，请与管理员联系！", u"失败", false},
        {1, 0, u"你的推荐客户已成功登记，非常感谢你对Selvary的支持！", u"成功", true},
        {2, 5, u"你的推荐客户登记失败，请与管理员联系！", u"失败", false},
    };
    for (const auto& c : cases) {
        QByteArray body(140, '\0');
        // The reply has its status at 0 and its kind at 136; the bytes between stay zero.
        std::memcpy(body.data(), &c.status, 4);
        std::memcpy(body.data() + 136, &c.kind, 4);
        const CommendMessage m = CommendResultMessage(ParseCommendResult(body));
        EXPECT_EQ(m.text, QString::fromUtf16(c.text));
        EXPECT_EQ(m.caption, QString::fromUtf16(c.caption));
        EXPECT_EQ(m.information, c.information);
    }
    // A short body reads as zeros: a failed referral.
    EXPECT_EQ(CommendResultMessage(ParseCommendResult(QByteArray(3, '\1'))).caption, QStringLiteral("失败"));
}
