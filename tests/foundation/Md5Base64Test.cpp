/*
 * Checks the MD5 digest and the Base64 coder against fixed pairs of input and output, then sends
 * bytes through the coder and back. The Base64 form pinned here closes a text with "=" even where
 * no padding is due, and the decoder takes the first "=" as the end. Encode writes one run of text
 * and EncodeLines a broken one, and Decode must read both.
 */
#include "foundation/Base64Coding.h"
#include "foundation/MD5.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(CMD5, UpperCaseHexOfNarrowAndWideText)
{
    // RFC 1321 test suite, in upper case.
    EXPECT_EQ(CMD5::GetMD5(""), QByteArray("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(CMD5::GetMD5("abc"), QByteArray("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(CMD5::GetMD5("message digest"), QByteArray("F96B697D7CB7938D525A2F31AAF161D0"));
    EXPECT_EQ(CMD5::GetMD5(QByteArrayView("12345678901234567890123456789012345678901234567890123456789012345678901234567890")),
              QByteArray("57EDF4A22BE3C955AC49DA2E2107B67A"));
    const char* none = nullptr;
    EXPECT_EQ(CMD5::GetMD5(none), QByteArray("D41D8CD98F00B204E9800998ECF8427E"));
    // Wide text is digested in the ANSI code page (GBK here), not as UTF-8 or UTF-16.
    const QString wide = QStringLiteral("企业ID=100&key=密钥");
    // Both sides go through CMD5, so this proves only which bytes are digested; the fixed value
    // for "abc" below pins the digest of wide text itself.
    EXPECT_EQ(CMD5::GetMD5(wide), QString::fromLatin1(CMD5::GetMD5(QByteArrayView(platform::ToAnsi(wide)))));
    EXPECT_NE(CMD5::GetMD5(wide), QString::fromLatin1(CMD5::GetMD5(QByteArrayView(wide.toUtf8()))));
    EXPECT_EQ(CMD5::GetMD5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(CBase64Coding, EncodersCloseEveryTextWithEquals)
{
    // "abc" fills its group of three bytes and still gets one "=", while "a" has its two padding
    // signs and gets no third. The explicit length 3 keeps the zero byte in the last input.
    struct { QByteArray in; const char* out; } cases[] = {
        {"abc", "YWJj="}, {"ab", "YWI="}, {"a", "YQ=="}, {"", "="}, {"abcdef", "YWJjZGVm="},
        {QByteArray("\xff\xfe\x00", 3), "//4A="},
    };
    CBase64Coding coder;
    for (const auto& c : cases) {
        QString text;
        EXPECT_TRUE(coder.Encode(c.in.constData(), c.in.size(), text));
        EXPECT_EQ(text, QString::fromLatin1(c.out)) << c.out;
    }
    QString text = QStringLiteral("old");
    // Null data counts as empty whatever length is given, and the old text is replaced.
    EXPECT_TRUE(coder.Encode(nullptr, 5, text));
    EXPECT_EQ(text, QStringLiteral("="));
}

TEST(CBase64Coding, EncodeLinesBreaksAfter72Characters)
{
    CBase64Coding coder;
    QString text;
    // 54 bytes are 18 groups of 3, so 18 * 4 = 72 characters: one full line, its break, then the
    // closing "=" alone.
    coder.EncodeLines(QByteArray(54, 'x'), text);
    EXPECT_EQ(text.size(), 72 + 2 + 1);
    EXPECT_EQ(text.mid(72), QStringLiteral("\r\n="));

    // Two lines of 72 + 2 characters; the second break starts at 74 + 72 = 146.
    coder.EncodeLines(QByteArray(108, 'x'), text);
    EXPECT_EQ(text.size(), 2 * 74 + 1);
    EXPECT_EQ(text.mid(72, 2), QStringLiteral("\r\n"));
    EXPECT_EQ(text.mid(146), QStringLiteral("\r\n="));

    coder.EncodeLines(QByteArray(10, 'x'), text);
    EXPECT_EQ(text.size(), 16);
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));

    coder.EncodeLines(QByteArray(55, 'x'), text);   // the tail after a full line
    EXPECT_EQ(text.mid(72), QStringLiteral("\r\neA=="));
}

TEST(CBase64Coding, DecodeSkipsWhiteSpaceAndStopsAtEquals)
{
    struct { QByteArray text; bool ok; QByteArray bytes; } cases[] = {
        {"YWJj=", true, "abc"},
        {"YWJj", true, "abc"},
        {"YW Jj", true, "abc"},
        {"Y\tW\r\nJj=", true, "abc"},
        {"YWJj\r\n", false, {}},          // ends without "=" and only white space follows
        {"YWJj=\r\n", true, "abc"},
        {"YQ", false, {}},                // a group cut short
        {"YQ==", true, "a"},
        {"YQ==garbage!*", true, "a"},     // everything after "=" is ignored
        {"YWI=", true, "ab"},
        {"YWI", false, {}},
        {"", true, ""},
        {"=", true, ""},
        {"YW*j", false, {}},
        {"YWJj\x80", false, {}},
        {QByteArray("YW\0j", 4), false, {}},
        {"//4A", true, QByteArray("\xff\xfe\x00", 3)},
    };
    CBase64Coding coder;
    for (const auto& c : cases) {
        // The preset bytes show that a failed decode empties the output.
        QByteArray bytes("left over");
        EXPECT_EQ(coder.Decode(c.text, bytes), c.ok) << c.text.toStdString();
        EXPECT_EQ(bytes, c.bytes) << c.text.toStdString();
    }
}

TEST(CBase64Coding, RoundTripOfEveryByteValue)
{
    QByteArray all;
    // 7 is odd, so i * 7 passes through all 256 byte values in each run of 256; the one extra byte
    // leaves an unfinished group.
    for (int i = 0; i < 256 * 3 + 1; ++i)
        all += char(i * 7);
    CBase64Coding coder;
    // 53, 54 and 55 lie around the line break.
    for (int n : {0, 1, 2, 3, 53, 54, 55, 200, int(all.size())}) {
        QString text;
        coder.Encode(all.constData(), n, text);
        QByteArray back;
        ASSERT_TRUE(coder.Decode(text.toLatin1(), back)) << n;
        EXPECT_EQ(back, all.left(n));
        coder.EncodeLines(all.left(n), text);
        ASSERT_TRUE(coder.Decode(text.toLatin1(), back)) << n;
        EXPECT_EQ(back, all.left(n));
    }
}
