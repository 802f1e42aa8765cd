// The send list's counters, the number scan, the keyword rules and the keyword report.
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "sms/SmsText.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sms;

namespace {

// Checks the plain text functions behind the send list, calling them directly with no window or
// connection: counting parts, finding phone numbers, turning states into text and back, matching
// keywords and laying out the keyword report. This helper builds one row of a keyword table. It
// starts from a zeroed record, so the places behind a short keyword are zero, and it leaves the
// recipient minimum at 0 and the severe flag off unless told otherwise.
KeywordEntry Entry(const QString& keyword, char16_t mode, int minimum = 0, bool severe = false)
{
    auto e = platform::ZeroRecord<KeywordEntry>();
    shell::SetWide(e.Keyword, keyword);
    e.Mode = mode;
    e.MinRecipients = minimum;
    e.Severe = severe ? 1 : 0;
    return e;
}

}  // namespace

TEST(SmsCounters, PartsAndPhsByTheOptions)
{
    struct Case {
        const char* what;
        int chars;
        bool longSms, splitMarks;
        int signature;
        SmsCount expected;
    };
    // Expected values are characters, SMS parts and PHS parts. With split marks, 133 characters
    // exceed 2 x 66 = 132 and need three parts. The PHS pieces of 54 apply only once a text is too
    // long for one: 58 still counts as one, while 133 exceeds 2 x 54 = 108 and takes three.
    const Case cases[] = {
        {"70 characters fit one part", 70, false, false, 0, {70, 1, 2}},
        {"71 characters take two", 71, false, false, 0, {71, 2, 2}},
        {"split marks at 70 keep one part, phs by m-16", 70, false, true, 0, {70, 1, 2}},
        {"split marks at 58 leave phs at one part", 58, false, true, 0, {58, 1, 1}},
        {"split marks at 71 cut parts of 66", 71, false, true, 0, {71, 2, 2}},
        {"split marks at 133 cut parts of 66, phs of 54", 133, false, true, 0, {133, 3, 3}},
        {"long SMS with a signature of 10", 150, true, false, 10, {150, 3, 3}},
        {"long SMS up to m counts as one SMS", 70, true, false, 10, {70, 1, 2}},
        {"empty text", 0, false, false, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CountOptions o;
        o.maxLength = 70;
        o.longSms = c.longSms;
        o.splitMarks = c.splitMarks;
        o.signatureLength = c.signature;
        // A signature of 10 gives 77. The 150 characters alone would fit two such parts, 154; with
        // the signature they make 160 and take three. The reported character count leaves the
        // signature out.
        o.longPartLength = 70 + c.signature - 3;
        const SmsCount got = CountSms(QString(c.chars, QLatin1Char('x')), o);
        EXPECT_EQ(got.chars, c.expected.chars) << c.what;
        EXPECT_EQ(got.parts, c.expected.parts) << c.what;
        EXPECT_EQ(got.phs, c.expected.phs) << c.what;
    }
}

TEST(SmsCounters, CarriageReturnsDoNotCount)
{
    CountOptions o;
    const SmsCount got = CountSms(QString(35, QLatin1Char('a')) + QStringLiteral("\r\n") + QString(34, QLatin1Char('b')), o);
    // 35 + 1 + 34: the line feed counts and the carriage return does not. Counting both would give
    // 71.
    EXPECT_EQ(got.chars, 70);
    EXPECT_EQ(got.parts, 1);
}

TEST(SmsNumbers, TypedAndPastedRuns)
{
    // Full-width digits come back as plain ones, and the full-width plus sign is dropped.
    EXPECT_EQ(ScanTypedNumbers(u"＋８６１３８００１３８０００"), QStringList{QStringLiteral("8613800138000")});
    // The full-width comma ends a number just as a plain separator would.
    EXPECT_EQ(ScanPastedNumbers(u"13800138000，13900139000"),
              (QStringList{QStringLiteral("13800138000"), QStringLiteral("13900139000")}));
    // The hyphens end each run, leaving 3, 4 and 4 digits, all too short; the pieces are not
    // joined.
    EXPECT_TRUE(ScanPastedNumbers(u"138-0013-8000").isEmpty());
    // Typed runs of 8..20 digits; a longer run keeps 21 and is then too long.
    EXPECT_EQ(ScanTypedNumbers(QStringLiteral("1234567;12345678;") + QString(20, QLatin1Char('9'))),
              (QStringList{QStringLiteral("12345678"), QString(20, QLatin1Char('9'))}));
    EXPECT_TRUE(ScanTypedNumbers(QString(25, QLatin1Char('1'))).isEmpty());
    // Pasted runs stop at 16.
    EXPECT_EQ(ScanPastedNumbers(QString(16, QLatin1Char('2'))).size(), 1);
    // A run that is too long is dropped whole, not cut down to its first 16 digits.
    EXPECT_TRUE(ScanPastedNumbers(QString(17, QLatin1Char('2'))).isEmpty());
}

TEST(SmsStates, TextsAndTheCodesTheyReadBackAs)
{
    for (const char16_t* code : {u"0", u"1", u"2", u"3"})
        EXPECT_EQ(StatusCode(StatusText(code)), QString::fromUtf16(code));
    // Unknown input falls back in both directions: an unknown code shows as not sent, and an
    // unknown text reads back as 0.
    EXPECT_EQ(StatusText(u"x"), QStringLiteral("未发"));
    EXPECT_EQ(StatusCode(u"发送成功"), QStringLiteral("1"));
    EXPECT_EQ(StatusCode(u"别的页面的文字"), QStringLiteral("0"));
}

TEST(SmsKeywords, WholeAndEveryCharacterModes)
{
    // Mode 0 looks for the keyword as a whole; mode 1 wants each of its characters somewhere in
    // the text, in any order. The last entry applies from 100 recipients up and is severe.
    const std::vector<KeywordEntry> table = {Entry(QStringLiteral("发票"), u'0'),
                                             Entry(QStringLiteral("abc"), u'1'),
                                             Entry(QStringLiteral("群发"), u'0', 100, true)};
    EXPECT_TRUE(FindKeyword(table, u"代开发票", 1, false, {}).hit);
    KeywordHit h = FindKeyword(table, u"c..x..b..a", 1, false, {});
    EXPECT_TRUE(h.hit);
    EXPECT_EQ(h.keyword, QStringLiteral("abc"));
    // The text has a and b but no c, so the every-character entry does not match.
    EXPECT_FALSE(FindKeyword(table, u"ab only", 1, false, {}).hit);
    // The 100-recipient entry does not apply to 99.
    h = FindKeyword(table, u"群发消息", 99, false, {});
    // Without a hit the keyword field is still filled, so callers must test hit first. The third
    // entry was skipped for its minimum, which leaves abc.
    EXPECT_FALSE(h.hit);
    EXPECT_EQ(h.keyword, QStringLiteral("abc"));   // the last one examined
    // The minimum itself is enough: 100 recipients bring the entry into play.
    h = FindKeyword(table, u"群发消息", 100, false, {});
    EXPECT_TRUE(h.hit);
    EXPECT_TRUE(h.severe);
    // A whole keyword holding an accepted unsupported text is no hit.
    const QStringList unsupported{QStringLiteral("票")};
    // The flag decides: only when it is true does the 票 inside 发票 cancel the hit.
    EXPECT_FALSE(FindKeyword(table, u"代开发票", 1, true, unsupported).hit);
    EXPECT_TRUE(FindKeyword(table, u"代开发票", 1, false, unsupported).hit);
    QString entry;
    EXPECT_TRUE(FindUnsupported(u"代开发票", unsupported, &entry));
    EXPECT_EQ(entry, QStringLiteral("票"));
    // An empty entry must be passed over, since an empty string is contained in any text.
    EXPECT_FALSE(FindUnsupported(u"abc", {QString()}, &entry));
}

TEST(SmsKeywords, ReportBytes)
{
    // 600 characters, more than the report takes, to show the cut at 500.
    const QString text = QString(600, QChar(u'字'));
    const KeywordHitReport r = MakeKeywordReport(100000, 1001, text, u"发票", true, u"Admin", true, 42);
    const QByteArray bytes = platform::RecordBytes(r);
    // The fields run on without gaps: the text's 512 wide characters from byte 8 end at 1032, the
    // keyword's 36 at 1104, a flag at 1108, the name's 16 at 1140, then a flag and a number reach
    // 1148.
    ASSERT_EQ(bytes.size(), 1148);
    auto i32 = [&](int at) {
        int32_t v;
        // Copied out byte by byte because the array gives no promise of alignment for an int32_t.
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    auto wide = [&](int at, int chars) { return platform::ReadWide(bytes.constData() + at, size_t(chars)); };
    EXPECT_EQ(i32(0), 100000);
    EXPECT_EQ(i32(4), 1001);
    EXPECT_EQ(wide(8, 512), QString(500, QChar(u'字')));
    EXPECT_EQ(i32(8 + 1000), 0);   // zero behind the 500 characters
    EXPECT_EQ(wide(1032, 36), QStringLiteral("发票"));
    EXPECT_EQ(i32(1104), 1);
    EXPECT_EQ(wide(1108, 16), QStringLiteral("Admin"));
    EXPECT_EQ(i32(1140), 1);
    EXPECT_EQ(i32(1144), 42);
}
