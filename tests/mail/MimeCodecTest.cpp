/*
 * Tests the mail codecs and the message header parser against texts with known results. The codec
 * tests send bytes through Base64, quoted-printable and uu encoding, check where lines break and
 * that the length functions bound the output, then decode again. The header tests put a field into
 * a small message, build a CPop3Message from it and read the value back through its getters. Both
 * halves meet in encoded words, whose payload is Base64 or quoted-printable text inside a Subject
 * line. The last test takes its words from a Python process and so needs /usr/bin/python3.
 */
#include "platform/CodePage.h"
#include "services/mail/MimeCodec.h"
#include "services/mail/Pop3Message.h"

#include <QList>
#include <QProcess>

#include <gtest/gtest.h>

using namespace mail;

namespace {

// Gives header texts as bytes of the ANSI code page. The tests count on two bytes for a Chinese
// character there, so they need a GBK page.
QByteArray Gbk(const QString& text)
{
    return platform::ToAnsi(text);
}

// The step of 37 is odd, so all 256 byte values come up before one repeats: from 0 the data runs
// 0, 37, 74 and so on, and the eighth byte wraps, 259 & 0xFF = 3.
QByteArray Bytes(int n, int start = 0)
{
    QByteArray data;
    for (int i = 0; i < n; ++i)
        data += char((start + i * 37) & 0xFF);
    return data;
}

}  // namespace

TEST(MimeCodec, Base64LinesBreakAfter76Characters)
{
    // 57 bytes are 19 groups of three and give 76 characters, one full line. Its CR LF is written
    // even with nothing after it, 78 bytes in all.
    const QByteArray b57 = Bytes(57);
    const QByteArray out57 = Base64Encode(b57);
    EXPECT_EQ(out57, b57.toBase64() + "\r\n");
    EXPECT_EQ(out57.size(), 78);

    // The 58th byte opens a second line of four characters, two of them padding; a line that is
    // not full gets no CR LF.
    const QByteArray b58 = Bytes(58);
    const QByteArray out58 = Base64Encode(b58);
    EXPECT_EQ(out58, b57.toBase64() + "\r\n" + b58.right(1).toBase64());
    EXPECT_TRUE(out58.endsWith("=="));

    // These sizes cover the three padding cases, both sides of a line's end, two exact lines (114)
    // and a long text. The length function has to be an upper bound here, not an exact size.
    for (int n : {1, 2, 3, 56, 57, 58, 114, 1000}) {
        const QByteArray data = Bytes(n, n);
        const QByteArray text = Base64Encode(data);
        EXPECT_LE(text.size(), Base64EncodedLength(n)) << n;
        EXPECT_EQ(Base64Decode(text), data) << n;
    }
    // Bytes outside the alphabet are skipped; one pending character gives nothing.
    EXPECT_EQ(Base64Decode(QByteArray("aGVs\r\n bG8=\xff")), QByteArray("hello"));
    // The lone Q carries six bits, less than a byte, so only the group aGVs gives output.
    EXPECT_EQ(Base64Decode(QByteArray("aGVsQ")), QByteArray("hel"));
    EXPECT_EQ(Base64Decode(QByteArray("aGVsbA==")), QByteArray("hell"));
}

TEST(MimeCodec, QuotedPrintableEscapesAndSoftBreaks)
{
    // Blanks and tabs are escaped in the middle of a line too, so the output holds no raw blank.
    EXPECT_EQ(QPEncode(QByteArray("a b=c\t\x01")), QByteArray("a=20b=3Dc=09=01"));
    // The count runs on across line breaks of the data and a break follows once 76 are out.
    EXPECT_EQ(QPEncode(QByteArray(80, 'a')), QByteArray(76, 'a') + "=\r\n" + QByteArray(4, 'a'));
    // An escape is not split by a break: 25 of them make 75 characters, the 26th makes 78, and
    // only then does the soft break come.
    QByteArray escaped;
    for (int i = 0; i < 26; ++i)
        escaped += "=C4";
    EXPECT_EQ(QPEncode(QByteArray(30, '\xC4')), escaped + "=\r\n=C4=C4=C4=C4");
    // The data's own CR LF goes out as it is and adds two to the count: 40 + 2 + 34 = 76, so the
    // soft break follows the 34th b.
    EXPECT_EQ(QPEncode(QByteArray(40, 'a') + "\r\n" + QByteArray(40, 'b')),
              QByteArray(40, 'a') + "\r\n" + QByteArray(34, 'b') + "=\r\n" + QByteArray(6, 'b'));

    const QByteArray data = Gbk(QStringLiteral("邮件 通知=测试")) + QByteArray(100, 'x');
    const QByteArray encoded = QPEncode(data);
    // The bound has to leave one byte more than the encoded text takes.
    EXPECT_LE(encoded.size() + 1, QPEncodedLength(int(data.size())));
    EXPECT_EQ(QPDecode(encoded), data);
}

TEST(MimeCodec, DecodersStopAtTheEndOfTheirInput)
{
    struct Case {
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {"ab=", "ab="},           // "=" with nothing after it
        {"ab=4", "ab=4"},         // one digit only
        {"ab=\r", "ab"},          // a soft break cut short
        {"a=4g", "a=4g"},         // not two hex digits
        {"x_y", "x_y"},           // the underscore is copied
        {"=41=\r\nB", "AB"},
    };
    for (const Case& c : cases) {
        // The 0x7F filling shows a write past the returned length, even a terminating zero, and
        // the eight spare bytes keep a small overrun inside the array where the comparison sees
        // it.
        QByteArray out(c.in.size() + 8, '\x7F');
        const int n = QPDecode(c.in.constData(), int(c.in.size()), out.data());
        EXPECT_EQ(out.left(n), c.out) << c.in.constData();
        EXPECT_EQ(out.mid(n), QByteArray(c.in.size() + 8 - n, '\x7F')) << "wrote past its output";
    }
    // A line of the uu codec that ends in a lone CR.
    const QByteArray uu = UUEncode(QByteArray("abc"));
    // The encoded line ends in CR LF, so cutting one byte off leaves the CR.
    EXPECT_EQ(UUDecode(uu.left(uu.size() - 1)), QByteArray("abc"));
}

TEST(MimeCodec, UuLinesRoundTripWithTheirPadding)
{
    QByteArray data;
    for (int i = 0; i < 256; ++i)
        data += char(i);
    // 256 bytes make four full lines of 57 bytes and a fifth with the last 28. Decoding gives 258
    // bytes, so a caller must know the true length from elsewhere.
    const QByteArray text = UUEncode(data);
    EXPECT_LE(text.size(), UUEncodedLength(int(data.size())));
    // Splitting at LF leaves the CR on each line. The piece after the last LF is left out of the
    // loop below.
    const QList<QByteArray> lines = text.split('\n');
    EXPECT_EQ(lines[0], "M" + text.mid(1, 76) + "\r");
    for (const QByteArray& line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(line.startsWith('M'));
    EXPECT_FALSE(text.contains(' '));   // zero is written as "`"
    // 256 bytes: the last group holds one byte and two padding bytes.
    EXPECT_EQ(UUDecode(text), data + QByteArray(2, '\0'));
}

TEST(MimeCodec, SizeBoundsAndHelpers)
{
    EXPECT_EQ(Base64EncodedLength(57), 78);
    EXPECT_EQ(Base64EncodedLength(58), 82);
    // A group that has been started counts as a whole one: five characters reserve room for two
    // groups of three bytes.
    EXPECT_EQ(Base64DecodedLength(5), 6);
    EXPECT_EQ(QPEncodedLength(25), 76 + 3);
    EXPECT_EQ(UUEncodedLength(57), 76 + 3 * 3 + 2);
    EXPECT_EQ(FindText("abcabd", "abd"), 3);
    // The search starts at index 5, behind the match at 3, where only the d is left.
    EXPECT_EQ(FindText("abcabd", "abd", 5), -1);
    EXPECT_EQ(HexValue('F'), 15);
    EXPECT_EQ(HexDigit(11), 'B');
    char out[4] = {};
    // A null input or a length of zero gives a result of 0 rather than a failure.
    EXPECT_EQ(Base64Encode(nullptr, 3, out), 0);
    EXPECT_EQ(QPDecode("abc", 0, out), 0);
}

TEST(MailHeader, EncodedWordsAreDecodedInTheSystemCodePage)
{
    const QByteArray hello = Gbk(QStringLiteral("你好"));
    const QByteArray world = Gbk(QStringLiteral("世界"));
    const QByteArray b = "=?gb2312?B?" + hello.toBase64() + "?=";
    const QByteArray q = "=?GBK?Q?" + QPEncode(world) + "?=";
    struct Case {
        QByteArray value;
        QString expected;
    };
    // A word that cannot be read comes back unchanged, its marks included, and not as an empty
    // text. That holds for a payload that is too short, an empty charset and a missing end mark.
    const Case cases[] = {
        {b, QStringLiteral("你好")},
        {"Re: " + q + " and " + b, QStringLiteral("Re: 世界 and 你好")},
        {b + " " + b, QStringLiteral("你好 你好")},                              // the blank between stays
        {"=?gb2312?b?" + hello.toBase64() + "?=", QStringLiteral("你好")},       // letters in either case
        {"=?gb2312?q?=C4=E3_a?=", QStringLiteral("你 a")},                        // "_" is a blank
        {"=?gbk?Q?a_b?= =?GbK?B?" + hello.toBase64() + "?=", QStringLiteral("a b 你好")},
        {"=?gb2312?B?x?=", QStringLiteral("=?gb2312?B?x?=")},                      // text too short
        {"=??B?" + hello.toBase64() + "?=", "=??B?" + hello.toBase64() + "?="},    // no charset
        {"=?GBK?B?" + hello.toBase64(), "=?GBK?B?" + hello.toBase64()},            // never closed
    };
    for (const Case& c : cases) {
        const CPop3Message message("Subject: " + c.value + "\r\n\r\nbody");
        EXPECT_EQ(message.GetHeaderItem(QStringLiteral("Subject")), c.expected) << c.value.constData();
    }
}

TEST(MailHeader, FieldsAreFoundUnfoldedAndBounded)
{
    // The X-Note value holds a "From:" ahead of the real field, one Received is in lower case, the
    // Subject is folded over three lines and Content-Type has two quoted parameters.
    const QByteArray text = "Received: one\r\nX-Note: From: fake@x\r\nreceived: two\r\n"
                            "Subject: first\r\n\tsecond\r\n  third\r\n"
                            "Content-Type: multipart/mixed; boundary=\"b1\"; x=\"y\"\r\n"
                            "From: \"Zhang San\" <zs@example.com>\r\n\r\nbody line\r\n\r\nmore";
    const CPop3Message m(text);
    // Unfolding drops the CR LF and turns the tab into a blank, while both blanks before "third"
    // stay.
    EXPECT_EQ(m.GetHeaderItem(QStringLiteral("Subject")), QStringLiteral("first second  third"));
    // The second argument counts fields of the same name from 0, with names compared regardless of
    // case; an index past the last one gives an empty string.
    EXPECT_EQ(m.GetHeaderItem(QStringLiteral("RECEIVED"), 0), QStringLiteral("one"));
    EXPECT_EQ(m.GetHeaderItem(QStringLiteral("Received"), 1), QStringLiteral("two"));
    EXPECT_EQ(m.GetHeaderItem(QStringLiteral("Received"), 2), QString());
    EXPECT_EQ(m.GetHeaderItem(QStringLiteral("X-Note")), QStringLiteral("From: fake@x"));
    EXPECT_EQ(m.GetFrom(), QStringLiteral("\"Zhang San\" <zs@example.com>"));
    // The type ends at the first semicolon, and the quoted parameter is the first quoted text, b1
    // and not y.
    EXPECT_EQ(m.GetContentType(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(m.GetQuotedParameter(), QStringLiteral("b1"));
    EXPECT_EQ(m.GetBody(), QStringLiteral("body line\r\n\r\nmore"));
    // Without a Reply-To field the reply address falls back to From.
    EXPECT_EQ(m.GetReplyAddress(), m.GetFrom());
    EXPECT_TRUE(m.GetHeader().endsWith(QStringLiteral("<zs@example.com>")));

    // Only a field at the start of a line counts.
    EXPECT_EQ(CPop3Message("X-Note: From: fake@x\r\n\r\n").GetFrom(), QString());

    // A value of 500 characters comes back whole, but one of 501 gives an empty string, not its
    // first 500.
    const QByteArray v500(500, 'v');
    EXPECT_EQ(CPop3Message("Subject: " + v500 + "\r\n\r\n").GetHeaderItem(QStringLiteral("Subject")).size(), 500);
    EXPECT_EQ(CPop3Message("Subject: " + v500 + "w\r\n\r\n").GetHeaderItem(QStringLiteral("Subject")), QString());
    // 500 double-byte characters (1000 ANSI bytes) are still decoded whole.
    const QString wide(500, QChar(0x90AE));
    EXPECT_EQ(CPop3Message("Subject: " + Gbk(wide) + "\r\n\r\n").GetHeaderItem(QStringLiteral("Subject")), wide);
}

TEST(MailHeader, SenderName)
{
    struct Case {
        QByteArray from;
        QString name;
    };
    const Case cases[] = {
        {"\" Li Si \" <ls@example.com>", QStringLiteral("Li Si")},
        {"wang@example.com", QStringLiteral("wang")},
        {"<wang@example.com>", QStringLiteral("wang")},
        {"@example.com", QStringLiteral("@example.com")},
        {"<@example.com>", QString()},                     // the at sign follows the blanked bracket
        {"@host <a>", QStringLiteral("@host  a ")},         // at sign first: the blanked text as it is
        {"\"\" <a@b>", QStringLiteral("\"\"  a")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPop3Message("From: " + c.from + "\r\n\r\n").GetSenderName(), c.name) << c.from.constData();
}

namespace {

// Python's email package writes 100 B and 100 Q words (lower-case letters, charset "gbk") of
// texts of 2 to 8 characters mixing Chinese and ASCII (blanks, "_", "?" and "=" among them);
// each line: the letter, the word, the text in UTF-8 hex.
const char kPythonWords[] = R"py(
import random
from email.charset import BASE64, QP, Charset
from email.header import Header

rnd = random.Random(60)
chinese = [chr(c) for c in range(0x4E00, 0x9FA6)]
ascii = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _?=.,:-!'
for letter, encoding in (('B', BASE64), ('Q', QP)):
    charset = Charset('gbk')
    charset.header_encoding = encoding
    for _ in range(100):
        n = rnd.randint(2, 8)
        text = ''.join(rnd.choice(chinese) if rnd.random() < 0.6 else rnd.choice(ascii) for _ in range(n))
        text = 'x' + text[1:-1] + 'x' if text != text.strip() else text
        print(letter, Header(text, charset).encode(), text.encode('utf-8').hex(), sep='\t')
)py";

}  // namespace

TEST(MailHeader, WordsWrittenByPythonsEmailPackageDecode)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPythonWords)});
    // This is also false when the interpreter could not be started, hence the error string in the
    // message.
    ASSERT_TRUE(python.waitForFinished(60000)) << python.errorString().toStdString();
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    int decoded[2] = {};
    int total[2] = {};
    std::string misses;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The output ends in a line feed, so the last piece is empty and has a single field.
        if (fields.size() != 3)
            continue;
        const int kind = fields[0] == "B" ? 0 : 1;
        // Makes sure the words really have the lower-case charset and encoding letter that this
        // test is about.
        ASSERT_TRUE(fields[1].startsWith(kind == 0 ? "=?gbk?b?" : "=?gbk?q?")) << fields[1].constData();
        const QString expected = QString::fromUtf8(QByteArray::fromHex(fields[2]));
        const CPop3Message message("Subject: " + fields[1] + "\r\n\r\n");
        ++total[kind];
        if (message.GetHeaderItem(QStringLiteral("Subject")) == expected)
            ++decoded[kind];
        else
            misses += fields[1].toStdString() + "\n";
    }
    // The totals show that the field check above dropped no word, so the hits below are out of
    // 100.
    ASSERT_EQ(total[0], 100);
    ASSERT_EQ(total[1], 100);
    // All B words must decode, while up to two Q words may miss. The fixed seed in the script
    // repeats the same words on each run, and a failure prints the missed ones.
    EXPECT_EQ(decoded[0], 100) << misses;
    EXPECT_GE(decoded[1], 98) << misses;
}
