// Reading the session replies and building the frame's requests.
#include "TestEnv.h"

#include "platform/CodePage.h"
#include "platform/RecordBytes.h"
#include "public/des/Des.h"
#include "shell/replies/FrameReplies.h"
#include "standin/StandinReplies.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstring>

using namespace replies;

namespace {

// A body cut to `bytes` (or padded with zeros to it).
QByteArray Cut(QByteArray body, qsizetype bytes)
{
    // Growing fills the new bytes with zeros and shrinking drops the tail, so one call serves
    // both. It works on the by-value copy, and the caller's array keeps its length.
    body.resize(bytes, '\0');
    return body;
}

}  // namespace

// Counts come from the server: only the whole entries a body holds are taken, whatever the
// count says, and nothing past the body is read (the sanitizer build checks the reads).
TEST(FrameReplies, ListsTakeOnlyTheWholeEntriesTheBodyHolds)
{
    const QStringList numbers{QStringLiteral("13800138000"), QStringLiteral("13900139000"), QStringLiteral("02087654321")};
    struct Case {
        int32_t count;
        qsizetype bytes;
        int expected;
    };
    const Case cases[] = {
        {3, 4 + 3 * 64, 3},            // as promised
        {1000000, 4 + 3 * 64, 3},      // a huge count, three entries there
        {3, 4 + 2 * 64 + 63, 2},       // the third entry one byte short
        {-5, 4 + 3 * 64, 0},           // a negative count
        {INT32_MAX, 3, 0},             // not even the count is whole
    };
    for (const Case& c : cases) {
        const QByteArray body = Cut(standin::BlockedNumbersBody(numbers, c.count), c.bytes);
        const QStringList got = ParseBlockedNumbers(body);
        EXPECT_EQ(got, numbers.first(c.expected)) << c.count << " " << c.bytes;
    }

    // A keyword entry takes 72 bytes after the 4-byte count, so these 147 bytes hold the first
    // entry and all but the last byte of the second.
    const QByteArray keywords = Cut(standin::KeywordsBody({QStringLiteral("法轮"), QStringLiteral("发票")}, 999999), 4 + 72 + 71);
    const std::vector<KeywordEntry> entries = ParseKeywords(keywords);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(QString::fromUtf16(entries[0].Keyword), QStringLiteral("法轮"));

    // The characters start at byte 276 and take 16 bytes each, so 276 + 16 + 5 = 297 bytes end
    // five bytes into the second one.
    const QByteArray time = Cut(standin::ServerTimeBody(0, QDateTime(QDate(2026, 3, 12), QTime(9, 0)),
                                                        {QStringLiteral("①"), QStringLiteral("㈱")}, 50000),
                                276 + 16 + 5);
    const auto reply = ParseServerTime(time);
    ASSERT_TRUE(reply);
    // The count is handed on as it was sent, here 50000 beside a list of one. Code that walks the
    // characters must go by the list's own size.
    EXPECT_EQ(reply->count, 50000);
    EXPECT_EQ(reply->characters, QStringList{QStringLiteral("①")});
    EXPECT_FALSE(ParseServerTime(QByteArray(19, '\0')));
}

// The limit itself still passes and the sign does not matter: 36000 seconds are accepted, 36001
// are not, and a server 11 hours behind is questioned like one 11 hours ahead.
TEST(FrameReplies, TheClockIsOnlyQuestionedBeyondTenHours)
{
    const QDateTime local(QDate(2026, 3, 12), QTime(9, 0));
    struct Case {
        qint64 offset;
        bool differs;
    } const cases[] = {{9 * 3600, false}, {10 * 3600, false}, {10 * 3600 + 1, true}, {11 * 3600, true},
                       {-11 * 3600, true}, {-9 * 3600, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ClocksDiffer(local.addSecs(c.offset), local), c.differs) << c.offset;

    // The 60 characters compared reach through the server's time, 09:00 plus 11 hours = 20:00 on
    // the same day.
    EXPECT_EQ(ServerTimeQuestion(local.addSecs(11 * 3600), local).left(60),
              QStringLiteral("你本机时间与短信服务器时间差别过大，是否同步服务器时间？\r\n现服务器时间是:2026.03.12 20:00，本机时间是：2026.03.12 09:00如不同步")
                  .left(60));
    // Equal clocks still give the full text: the question is built without checking the
    // difference, which is left to ClocksDiffer.
    EXPECT_TRUE(ServerTimeQuestion(local, local).endsWith(QStringLiteral("4、其它未知异常。\r\n")));
    const QByteArray adopt = MakeAdoptServerTimeRequest();
    // The request is a 4-byte little-endian 1 followed by 256 zero bytes.
    ASSERT_EQ(adopt.size(), 260);
    EXPECT_EQ(adopt.left(4), QByteArray::fromHex("01000000"));
    EXPECT_EQ(adopt.mid(4), QByteArray(256, '\0'));
}

TEST(FrameReplies, TheExtensionIsTakenOnlyWithAPlausibleMessageLength)
{
    // Both ends of the range are accepted, 30 and 70; the next loop takes the values just outside,
    // then zero and a negative length.
    for (int chars : {30, 70})
        EXPECT_TRUE(ParseLoginExtension(standin::LoginExtensionBody(chars))) << chars;
    for (int chars : {29, 71, 0, -1})
        EXPECT_FALSE(ParseLoginExtension(standin::LoginExtensionBody(chars))) << chars;
    EXPECT_FALSE(ParseLoginExtension(QByteArray(71, '\0')));
}

// The text stands at the start of the body in two-byte characters. Cut to 5 bytes it keeps two
// whole characters, 今日, and the odd fifth byte is dropped.
TEST(FrameReplies, NoticeFieldsAndAPictureCutToTheBody)
{
    const QByteArray gif("GIF89a-picture-bytes");
    QByteArray body = standin::NoticeBody(QStringLiteral("今日通知"), QStringLiteral("http://work.example/p"),
                                          QStringLiteral("点击"), gif);
    NoticeReply notice = ParseNotice(body);
    EXPECT_EQ(notice.text, QStringLiteral("今日通知"));
    EXPECT_EQ(notice.webAddress, QStringLiteral("http://work.example/p"));
    EXPECT_EQ(notice.tooltip, QStringLiteral("点击"));
    EXPECT_EQ(notice.picture, gif);
    // A length beyond the body gives the bytes there are.
    std::memcpy(body.data() + 1152, "\xff\xff\x00\x00", 4);
    // The length field now reads 65535, while only the picture's 20 bytes follow it.
    EXPECT_EQ(ParseNotice(body).picture, gif);
    // A body that ends inside the text.
    EXPECT_EQ(ParseNotice(body.left(5)).text, QStringLiteral("今日"));
}

TEST(FrameReplies, ThePasswordRequestCarriesTheNewPasswordEncipheredWithTheUserName)
{
    const QByteArray body = MakeChangePasswordRequest(1001, QStringLiteral("Admin"), QStringLiteral("n3w-Pass"));
    // The layout is one byte 01, the user ID in 4 bytes (1001 is e9 03 00 00), 16 wide characters
    // of name from byte 5 and 64 of cipher text from byte 37.
    ASSERT_EQ(body.size(), kChangePasswordBytes);
    EXPECT_EQ(body.left(5), QByteArray::fromHex("01e9030000"));
    EXPECT_EQ(platform::ReadWide(body.data() + 5, 16), QStringLiteral("Admin"));
    const QString hex = platform::ReadWide(body.data() + 37, 64);
    // Comparing the text with its own upper-case form fails on any lower-case hex digit.
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(CDes::DecryptText(hex, QStringLiteral("Admin"), 8), QStringLiteral("n3w-Pass"));
}

TEST(FrameReplies, TheWebPlatformLinkEncodesEveryValue)
{
    // Single-digit parts show the zero padding: month, day, hour, minute and second give 03 02 07
    // 05 09, without the year.
    const QDateTime now(QDate(2026, 3, 2), QTime(7, 5, 9));
    const QString stamp = WebPlatformTimeStamp(now);
    EXPECT_EQ(stamp, QStringLiteral("0302070509"));
    const QString digest = WebPlatformDigest(QStringLiteral("张&三"), stamp, QStringLiteral("ABCD"));
    EXPECT_EQ(digest.size(), 32);
    // The name holds an ampersand, a space and Chinese characters. Unencoded, the ampersand would
    // end LoginName early; the space must become %20 and the Chinese characters their UTF-8 bytes.
    const QString url = WebPlatformUrl(QStringLiteral("http://work.example/login.asp"), 100000, QStringLiteral("张&三 x"),
                                       stamp, digest);
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://work.example/login.asp?CorpID=100000&LoginName=%E5%BC%A0%26%E4%B8%89%20x&TimeStamp=0302070509&Passwd=")))
        << url.toStdString();
    const QUrlQuery query(QUrl(url).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("LoginName"), QUrl::FullyDecoded), QStringLiteral("张&三 x"));
    // The link carries the digest as it was passed in: it was made for 张&三, while the link names
    // 张&三 x.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Passwd")), digest);
}
