/*
 * Checks free functions on text: SQL quoting, trimming, splitting, phone numbers, message parts,
 * passwords, hex digits and 7-bit packing. Most tests walk a table of inputs and results, and many
 * preset the output so that it shows whether a call overwrote it or left it alone. Several results
 * have two meanings, such as 0 for "not found" or for a digit that is none, and the tables fix
 * those cases.
 */
#include "foundation/TextHelpers.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// An empty literal gives a text that compares equal to QString(), so the tables do not tell empty
// from null.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TEST(TextHelpers, SqlQuoteDoublesApostrophesWithinTheLimit)
{
    EXPECT_EQ(SqlQuote(S("it's")), S("it''s"));
    EXPECT_EQ(SqlQuote(S("''")), S("''''"));
    QString text = S("O'Neil's");
    EXPECT_TRUE(SqlQuoteInPlace(text));
    EXPECT_EQ(text, S("O''Neil''s"));

    // The limit applies to the text before quoting: kTextWorkChars - 1 apostrophes pass although
    // the result is twice as long. A longer text is refused and stays as it was.
    QString longest(kTextWorkChars - 1, QLatin1Char('\''));
    EXPECT_TRUE(SqlQuoteInPlace(longest));
    EXPECT_EQ(longest.size(), 2 * (kTextWorkChars - 1));
    QString tooLong = QString(kTextWorkChars, QLatin1Char('x')) + QLatin1Char('\'');
    const QString before = tooLong;
    EXPECT_FALSE(SqlQuoteInPlace(tooLong));
    EXPECT_EQ(tooLong, before);
}

TEST(TextHelpers, TrimRemoveAndTruncate)
{
    QString t = S("  a b  ");
    EXPECT_EQ(TrimSpaces(t), S("a b"));
    t = S("\ta ");
    EXPECT_EQ(TrimSpaces(t), S("\ta"));   // only blanks go
    t = S("    ");
    EXPECT_EQ(TrimSpaces(t), QString());

    // The search goes on behind each removed piece: "aaa" loses its first "aa" and keeps "a". An
    // empty part removes nothing and still counts as success.
    struct { const char* text; const char* part; const char* result; } removes[] = {
        {"aaa", "aa", "a"},            // occurrences do not overlap
        {"138 0013\r\n8000", " ", "1380013\r\n8000"},
        {"abcabcab", "abc", "ab"},
        {"abc", "", "abc"},
        {"", "x", ""},
    };
    for (const auto& r : removes) {
        QString text = S(r.text);
        EXPECT_TRUE(RemoveSubString(text, S(r.part)));
        EXPECT_EQ(text, S(r.result)) << r.text;
    }
    // A text or a part of kTextWorkChars characters is already too long; the longest accepted has
    // one fewer.
    QString big(kTextWorkChars, QLatin1Char('a'));
    EXPECT_FALSE(RemoveSubString(big, u"a"));
    EXPECT_EQ(big.size(), kTextWorkChars);
    QString small = S("abc");
    EXPECT_FALSE(RemoveSubString(small, QString(kTextWorkChars, QLatin1Char('a'))));

    // The limit is in bytes, two for each character here: 5 bytes hold two whole characters, 6
    // hold three and 1 holds none. A negative limit leaves the text whole.
    struct { int bytes; const char* result; } cuts[] = {{5, "ab"}, {6, "abc"}, {0, ""}, {1, ""}, {100, "abcdef"}, {-2, "abcdef"}};
    for (const auto& c : cuts) {
        QString text = S("abcdef");
        TruncateByBytes(text, c.bytes);
        EXPECT_EQ(text, S(c.result)) << c.bytes;
    }
}

TEST(TextHelpers, DelimitedFields)
{
    // The result tells whether a delimiter closed the field, not whether the field exists: index 2
    // and index 3 of "a|b|c" both give "c" and false. An n of 0 looks at the whole source.
    struct { const char* source; int index; int n; bool ended; const char* field; } cases[] = {
        {"a|b|c", 0, 0, true, "a"},
        {"a|b|c", 1, 0, true, "b"},
        {"a|b|c", 2, 0, false, "c"},
        {"a|b|c", 3, 0, false, "c"},    // beyond the last field: the last field
        {"a|b|c", 1, 3, false, "b"},    // only "a|b" is looked at
        {"a||c", 1, 0, true, ""},
        {"a|b|", 2, 0, false, ""},
        {"", 0, 0, false, ""},
        {"名字|13800138000", 1, 0, false, "13800138000"},
    };
    for (const auto& c : cases) {
        QString field = S("old");
        EXPECT_EQ(GetDelimitedField(S(c.source), field, c.index, QLatin1Char('|'), c.n), c.ended) << c.source << " " << c.index;
        EXPECT_EQ(field, S(c.field)) << c.source << " " << c.index;
    }
}

TEST(TextHelpers, SplitStringToArray)
{
    // A separator at the start or in the middle yields an empty piece, one at the end does not:
    // ",a" gives two pieces and "a,b," also two. An empty separator leaves the text in one piece.
    struct { const char* text; const char* separator; QStringList pieces; } cases[] = {
        {"a,,b", ",", {S("a"), QString(), S("b")}},
        {"a,b,", ",", {S("a"), S("b")}},
        {",a", ",", {QString(), S("a")}},
        {"", ",", {}},
        {"名称,100;号码,1,80;", ";", {S("名称,100"), S("号码,1,80")}},
        {"a||b|c", "||", {S("a"), S("b|c")}},
        {"abc", "", {S("abc")}},
    };
    for (const auto& c : cases) {
        // Pieces are appended and only they are counted: "a,,b" returns 3 while the array holds 4
        // with "kept".
        QStringList array{S("kept")};
        EXPECT_EQ(SplitStringToArray(array, S(c.text), S(c.separator)), c.pieces.size()) << c.text;
        EXPECT_EQ(array, QStringList{S("kept")} + c.pieces) << c.text;
    }
}

TEST(TextHelpers, NumberChecks)
{
    // Each number goes through three checks: sms is IsValidNumber, mms is IsMobileNumber and fax
    // is IsFixedLineNumber. An empty number passes the first alone, so a caller that needs a
    // number must test for empty itself. An n of 0 checks the whole text.
    struct { const char* number; int n; bool sms; bool mms; bool fax; } cases[] = {
        {"13800138000", 0, true, true, false},
        {"1380013800", 0, false, false, false},     // 10 digits starting 13
        {"138001380001", 0, false, false, false},
        {"01012345678", 0, true, false, true},      // 11 digits starting 0
        {"075512345678", 0, true, false, true},     // 12 digits starting 0
        {"0101234567", 0, false, false, false},     // 10 digits starting 0
        {"+8613800138000", 0, true, true, false},
        {"+1", 0, true, false, false},
        {"10086", 0, true, false, false},           // "10" is no mobile prefix; too short for MMS
        {"106575", 0, true, true, false},
        {"95588", 0, true, false, false},
        {"138-0013-8000", 0, false, false, false},  // hyphens
        {"1380013800O", 0, false, false, false},    // a letter O
        {"", 0, true, false, false},
        {"234567-8", 6, true, true, false},         // only the first 6 characters are tested
    };
    for (const auto& c : cases) {
        const QString number = S(c.number);
        EXPECT_EQ(IsValidNumber(number, c.n), c.sms) << c.number;
        EXPECT_EQ(IsMobileNumber(number, c.n), c.mms) << c.number;
        EXPECT_EQ(IsFixedLineNumber(number, c.n), c.fax) << c.number;
    }
    // Texts that do not fit the 256-character working copy are no numbers.
    const QString longest = QLatin1Char('2') + QString(kNumberWorkChars - 2, QLatin1Char('5'));
    EXPECT_TRUE(IsValidNumber(longest));
    EXPECT_TRUE(IsMobileNumber(longest));
    const QString tooLong = longest + QLatin1Char('5');
    EXPECT_FALSE(IsValidNumber(tooLong));
    EXPECT_FALSE(IsMobileNumber(tooLong));
    EXPECT_FALSE(IsFixedLineNumber(QString(1000, QLatin1Char('0'))));
}

TEST(TextHelpers, NormalizeMobile)
{
    const QString forty = S("8613800138000") + QString(27, QLatin1Char('7'));   // 40 digits
    // A prefix of 86, +86 or 0086 goes entirely, while another country's number loses only the "+"
    // or "00". The cut to 30 characters shows only where a prefix is taken off: 30 - 2 leaves 28,
    // but the 41 characters without a prefix stay whole.
    struct { QString in; QString out; } cases[] = {
        {S("+8613800138000"), S("13800138000")},
        {S("008613800138000"), S("13800138000")},
        {S("8613800138000"), S("13800138000")},
        {S("013912345678"), S("13912345678")},      // trunk zero before a mobile number
        {S("01012345678"), S("01012345678")},       // a fixed line stays
        {S("+4420123456"), S("4420123456")},        // only the '+'
        {S("004420123456"), S("4420123456")},
        {S("13800138000"), S("13800138000")},
        {QString(), QString()},
        {forty, forty.mid(2, 28)},                  // the rest of the first 30 characters
        {S("1") + forty, S("1") + forty},           // no prefix: whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeMobile(c.in), c.out) << c.in.toStdString();
        // The form that changes its argument must agree with the one that returns the result.
        QString inPlace = c.in;
        NormalizeMobile(&inPlace);
        EXPECT_EQ(inPlace, c.out) << c.in.toStdString();
    }
}

TEST(TextHelpers, GetTextPartCutsAMessage)
{
    // 71 characters in parts of 70 make two parts of 70 and 1. Parts count from 1 and the result
    // is the length of the part.
    const QString text = QString(70, QLatin1Char('a')) + QLatin1Char('b');
    QString part;
    int count = -1;
    EXPECT_EQ(GetTextPart(text, part, 1, 70, &count), 70);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(part, QString(70, QLatin1Char('a')));
    EXPECT_EQ(GetTextPart(text, part, 2, 70, &count), 1);
    EXPECT_EQ(part, S("b"));
    part = S("untouched");
    // Past the last part the result is 0 and part keeps its old text, so a caller must look at the
    // result before using part.
    EXPECT_EQ(GetTextPart(text, part, 3, 70, &count), 0);
    EXPECT_EQ(part, S("untouched"));
    EXPECT_EQ(GetTextPart(text, part, 0, 70, &count), 70);   // k <= 0 is the first part

    count = 99;
    EXPECT_EQ(GetTextPart(QString(), part, 1, 70, &count), 0);
    EXPECT_EQ(count, 99);   // an empty text leaves the count alone

    EXPECT_EQ(GetTextPart(S("短信内容"), part, 1, 0, &count), 4);   // no part length: one part
    EXPECT_EQ(count, 1);
    // The count pointer may be null. Four characters in parts of three leave one for the second
    // part.
    EXPECT_EQ(GetTextPart(S("短信内容"), part, 2, 3, nullptr), 1);
    EXPECT_EQ(part, S("容"));
}

TEST(TextHelpers, BuildDate)
{
    // The input has the shape of the compiler's __DATE__, where a day below 10 is padded with a
    // blank, and the result pads it with a zero. Text that cannot be read as a date gives an empty
    // result.
    EXPECT_EQ(FormatBuildDate("Jan  5 2024"), S("2024-01-05"));
    EXPECT_EQ(FormatBuildDate("Dec 31 1999"), S("1999-12-31"));
    EXPECT_EQ(FormatBuildDate("Sep 10 2030"), S("2030-09-10"));
    EXPECT_EQ(FormatBuildDate("Foo 10 2030"), QString());
    EXPECT_EQ(FormatBuildDate("garbage"), QString());
    EXPECT_EQ(FormatBuildDate(nullptr), QString());
    // The real build date changes from build to build, so only its shape can be checked.
    EXPECT_TRUE(QRegularExpression(S("^20\\d\\d-[01]\\d-[0-3]\\d$")).match(GetBuildDate()).hasMatch()) << GetBuildDate().toStdString();
}

TEST(TextHelpers, PasswordStrength)
{
    const QString tooShort = S("密码要求8位或8位以上");
    const QString unusable = S("密码含无法识别特殊字符，如空格、回车、换行、中文等");
    const QString level0 = S("密码必须包含大写字母、小写字母与数字");
    const QString level1 = S("密码必须包含大写字母、小写字母、数字与特殊字符");
    // A null message means the password passes and the caller's text must stay unchanged. The
    // character check does not depend on the level: the tab is refused at level 2, which accepts
    // plain "abcdefgh".
    struct { const char* password; int level; bool ok; const QString* message; } cases[] = {
        {"Abcdef12", 0, true, nullptr},
        {"abcdef12", 0, false, &level0},
        {"ABCDEFGH", 0, false, &level0},
        {"Abc def12", 0, false, &unusable},
        {"Abcdef12中", 0, false, &unusable},
        {"Abc\tdef12", 2, false, &unusable},
        {"Abc12", 0, false, &tooShort},
        {"Abcdef12", 1, false, &level1},
        {"Abcdef1~", 1, true, nullptr},
        {"Abcd{}12", 1, true, nullptr},
        {"abcdefgh", 2, true, nullptr},       // other levels ask for nothing more
    };
    for (const auto& c : cases) {
        QString message = S("unchanged");
        EXPECT_EQ(CheckPasswordStrength(S(c.password), message, 8, c.level), c.ok) << c.password;
        EXPECT_EQ(message, c.message ? *c.message : S("unchanged")) << c.password;
    }
}

TEST(TextHelpers, GeneratedPasswordsHaveTheirShape)
{
    // The order is fixed: a capital, a small letter, a special character if asked for, then
    // digits. The letters O and o never appear. The four ranges in the second pattern cover the
    // printable ASCII punctuation.
    const QRegularExpression plain(S("^[A-NP-Z][a-np-z][0-9]{6}$"));
    const QRegularExpression special(S("^[A-NP-Z][a-np-z][!-/:-@\\[-`{-~][0-9]{5}$"));
    for (int i = 0; i < 300; ++i) {
        const QString p = GenerateRandomPassword(8, false);
        ASSERT_TRUE(plain.match(p).hasMatch()) << p.toStdString();
        const QString s = GenerateRandomPassword(8, true);
        ASSERT_TRUE(special.match(s).hasMatch()) << s.toStdString();
        QString message;
        // A password made with a special character must pass the level 1 check, so a change to the
        // character set of one function has to suit the other.
        ASSERT_TRUE(CheckPasswordStrength(s, message, 8, 1)) << s.toStdString();
    }
    EXPECT_EQ(GenerateRandomPassword(1, false).size(), 2);   // never shorter than the letters
    EXPECT_EQ(GenerateRandomPassword(3, true).size(), 3);
    // A long request is not met in full: 63 gives the three leading characters and 12 to 20
    // digits, so 15 to 23 in total.
    const QString longest = GenerateRandomPassword(63, true);
    EXPECT_GE(longest.size(), 3 + 12);
    EXPECT_LE(longest.size(), 3 + 20);
    EXPECT_NE(GenerateRandomPassword(12, false), GenerateRandomPassword(12, false));
}

TEST(TextHelpers, HexHelpers)
{
    EXPECT_EQ(HexDigitValue(QLatin1Char('0')), 0);
    EXPECT_EQ(HexDigitValue(QLatin1Char('9')), 9);
    EXPECT_EQ(HexDigitValue(QLatin1Char('a')), 10);
    EXPECT_EQ(HexDigitValue(QLatin1Char('F')), 15);
    // A character that is no hex digit counts as 0 and cannot be told from a real "0".
    EXPECT_EQ(HexDigitValue(QLatin1Char('g')), 0);
    EXPECT_EQ(HexDigitValue(QChar(0xFF11)), 0);   // a full-width digit is no hex digit
    EXPECT_EQ(HexPairToInt(u"7F"), 127);
    EXPECT_EQ(HexPairToInt(u"ff"), 255);
    // Both digits go through the same rule: "g1" is 0 * 16 + 1, and the lone "A" is a high digit,
    // 10 * 16 = 160.
    EXPECT_EQ(HexPairToInt(u"g1"), 1);
    EXPECT_EQ(HexPairToInt(u"A"), 160);
    EXPECT_EQ(HexPairToInt(u""), 0);

    EXPECT_EQ(HexToBytes(u"4142"), QByteArray("AB"));
    EXPECT_EQ(HexToBytes(u"41424"), QByteArray("AB"));   // odd last digit ignored
    EXPECT_EQ(HexToBytes(u"00ff"), QByteArray("\x00\xff", 2));
    EXPECT_EQ(*(HexToBytes(u"4142").constData() + 2), '\0');
    // Each pair becomes a character of its own, so "4E2D" gives U+004E and U+002D, not the single
    // character U+4E2D.
    EXPECT_EQ(HexToWideChars(u"4E2DFF"), QString(QChar(0x4E)) + QChar(0x2D) + QChar(0xFF));

    // Pairs are swapped in place: 86 13 80 becomes 68 31 08, and the final 0F becomes F0. A last
    // character without a partner stays where it is.
    QString number = S("8613800138000F");
    SwapCharPairs(number);
    EXPECT_EQ(number, S("683108108300F0"));
    QString odd = S("123");
    SwapCharPairs(odd);
    EXPECT_EQ(odd, S("213"));

    // Positions count from 1, which leaves 0 free for "not found". The optional limit applies to
    // where a match starts, not to where it ends.
    EXPECT_EQ(FindSubString(u"AT+CMGS", u"CMGS"), 4);
    EXPECT_EQ(FindSubString(u"AT+CMGS", u"CMGS", 4), 4);   // starts within the first 4
    EXPECT_EQ(FindSubString(u"AT+CMGS", u"CMGS", 3), 0);
    EXPECT_EQ(FindSubString(u"AT+CMGS", u"CMGSX"), 0);
    EXPECT_EQ(FindSubString(u"OK\r\nOK", u"OK"), 1);
    EXPECT_EQ(FindSubString(u"abc", u""), 0);
}

TEST(TextHelpers, Gsm7BitPacking)
{
    // The example of 3GPP TS 23.038: "hellohello" packs to these nine octets.
    QString hex;
    // Ten septets are 70 bits and need nine octets, so 18 hex digits. The first octet is "h" (68)
    // with the lowest bit of "e" (65) on top: E8.
    EXPECT_EQ(Gsm7BitEncodeHex("hellohello", hex), 18);
    EXPECT_EQ(hex, S("E8329BFD4697D9EC37"));
    QByteArray septets;
    const QByteArray octets = HexToBytes(hex);
    EXPECT_EQ(Gsm7BitDecode(octets, septets, int(octets.size())), 10);
    EXPECT_EQ(septets, QByteArray("hellohello"));

    // Eight septets fill seven octets exactly; seven septets also take seven octets and
    // unpack to an eighth, zero septet.
    EXPECT_EQ(Gsm7BitEncodeHex("12345678", hex), 14);
    EXPECT_EQ(Gsm7BitDecode(HexToBytes(hex), septets, 7), 8);
    EXPECT_EQ(septets, QByteArray("12345678"));
    EXPECT_EQ(Gsm7BitEncodeHex("1234567", hex), 14);
    EXPECT_EQ(Gsm7BitDecode(HexToBytes(hex), septets, 7), 8);
    EXPECT_EQ(septets, QByteArray("1234567\0", 8));

    // Count 0: up to the first zero byte; a count beyond the data is cut to it.
    EXPECT_EQ(Gsm7BitDecode(QByteArray("\xE8\x32\x00\x55", 4), septets, 0), 2);
    EXPECT_EQ(Gsm7BitDecode(QByteArray("\xE8\x32", 2), septets, 1000), 2);
    // The third argument limits the septets taken: two are 14 bits, so two octets or four hex
    // digits.
    EXPECT_EQ(Gsm7BitEncodeHex("hello", hex, 2), 4);   // only "he"
    EXPECT_EQ(Gsm7BitDecode(HexToBytes(hex), septets, 2), 2);
    EXPECT_EQ(septets, QByteArray("he"));
}
