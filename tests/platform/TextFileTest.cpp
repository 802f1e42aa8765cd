// Text files decoded in the encoding their byte-order mark names, or without one in UTF-8 or
// the code page as all their bytes name it: whole, from a device, and in chunks that end
// anywhere, inside a character too.
#include "lib/MarkedText.h"

#include "platform/CodePage.h"
#include "platform/TextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

using platform::TextDecoder;
using platform::TextEncoding;

namespace {

// "𠀀" (U+20000) is a surrogate pair in UTF-16 and four bytes in UTF-8; GBK cannot hold it.
QString SampleText(TextEncoding encoding)
{
    const QString text = QStringLiteral("13800000000,用户0\r\n13900000001,张三\r\n");
    return encoding == TextEncoding::Ansi ? text : text + QString::fromUtf8("\xF0\xA0\x80\x80") + QStringLiteral("末");
}

QString Fed(const QByteArray& bytes, qsizetype piece)
{
    TextDecoder decoder;
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        decoder.Feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), text);
    decoder.Finish(text);
    return text;
}

// Long texts compared: where they part, not the whole of them.
testing::AssertionResult SameText(const QString& got, const QString& expected)
{
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    if (at == got.size() && at == expected.size())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "they part at " << at << ": \"" << got.mid(at, 20).toStdString()
                                       << "\" where \"" << expected.mid(at, 20).toStdString() << "\" was expected";
}

class TextFile : public testing::Test {
protected:
    void SetUp() override { platform::SetAnsiCodePage("GBK"); }
};

}  // namespace

TEST_F(TextFile, EveryEncodingReadsTheSameTextWhereverTheChunksEnd)
{
    for (const testenv::TextForm& form : testenv::kTextForms) {
        SCOPED_TRACE(form.name);
        const TextEncoding encoding = form.encoding;
        const QString text = SampleText(encoding);
        const QByteArray bytes = testenv::Encoded(text, form);
        EXPECT_EQ(platform::DecodeTextFile(bytes), text);
        EXPECT_EQ(platform::FindTextEncoding(bytes).encoding, encoding);
        for (qsizetype piece : {1, 2, 3, 5})
            EXPECT_EQ(Fed(bytes, piece), text) << piece << "-byte chunks";
        for (qsizetype split = 0; split <= bytes.size(); ++split) {
            TextDecoder decoder;
            QString parts[2];
            decoder.Feed(QByteArrayView(bytes).first(split), parts[0]);
            decoder.Feed(QByteArrayView(bytes).sliced(split), parts[1]);
            decoder.Finish(parts[1]);
            EXPECT_EQ(parts[0] + parts[1], text) << "split at " << split;
            // No chunk's text ends inside a surrogate pair.
            EXPECT_FALSE(!parts[0].isEmpty() && parts[0].back().isHighSurrogate()) << "split at " << split;
        }
        // A whole line decoded on its own, the encoding known beforehand.
        const QByteArray line = testenv::Encoded(QStringLiteral("用户0,13800000000\r\n"), form);
        const platform::ByteOrderMark mark = platform::FindByteOrderMark(line);
        EXPECT_EQ(TextDecoder(encoding).DecodePiece(QByteArrayView(line).sliced(mark.size)),
                  QStringLiteral("用户0,13800000000\r\n"));
    }
}

TEST_F(TextFile, ACharacterCutShortAtTheEndIsReplaced)
{
    const QString replaced = QStringLiteral("a\uFFFD");
    const struct {
        QByteArray bytes;
        const char* what;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF" "a\xE7\x94"), "UTF-8, two bytes of three"},
        {QByteArray("\xFF\xFE" "a\0\x28", 5), "UTF-16 LE, an odd byte"},
        {QByteArray("\xFE\xFF\0a\xD8\x40", 6), "UTF-16 BE, a high surrogate alone"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DecodeTextFile(c.bytes), replaced) << c.what;
        EXPECT_EQ(Fed(c.bytes, 1), replaced) << c.what;
    }
    // Fewer bytes than a mark: text of the code page.
    EXPECT_EQ(platform::DecodeTextFile(QByteArray("ab")), QStringLiteral("ab"));
    EXPECT_EQ(platform::DecodeTextFile(QByteArray("\xFF\xFE")), QString());
}

TEST_F(TextFile, AFileWithoutAMarkIsUtf8WhenAllItsBytesAreUtf8BeyondAscii)
{
    const QString names = QStringLiteral("13800000001,张三\r\n13800000002,李四\r\n13800000003,王五\r\n");
    const QByteArray utf8 = names.toUtf8(), gbk = platform::ToAnsi(names);
    // ASCII lines of `bytes` bytes.
    const auto ascii = [](qsizetype bytes) { return QByteArray("13800000000,user\r\n").repeated(bytes / 18 + 1).left(bytes); };
    // A device is read in chunks of 256 KiB: this first name's "张" begins one byte before the
    // end of the first.
    const QByteArray late = ascii((1 << 18) - 1 - 12) + utf8;
    const struct {
        QByteArray bytes;
        TextEncoding encoding;
        const char* what;
        QString text;   // what is read where it is not the bytes decoded whole in their encoding
    } cases[] = {
        {utf8, TextEncoding::Utf8, "UTF-8 names", {}},
        {late, TextEncoding::Utf8, "the first name after 256 KiB of ASCII lines, across a reading chunk's end", {}},
        {ascii(1000), TextEncoding::Ansi, "ASCII only", {}},
        {gbk, TextEncoding::Ansi, "GBK names", {}},
        {platform::ToAnsi(QStringLiteral("陈")), TextEncoding::Ansi, "one short GBK name", {}},
        {utf8.repeated(6000) + gbk, TextEncoding::Ansi, "UTF-8 names for 300 KiB, then GBK ones", {}},
        // The tail of a character cut short is one U+FFFD.
        {utf8 + QByteArray("\xE5\xBC"), TextEncoding::Utf8, "UTF-8 cut short inside its last character",
         names + QChar(0xFFFD)},
        {utf8 + QByteArray("\xF0\x9F\x98"), TextEncoding::Utf8, "UTF-8 cut short inside an emoji", names + QChar(0xFFFD)},
        {ascii(40) + QByteArray("\xE5"), TextEncoding::Utf8, "ASCII and the first byte of a character",
         QString::fromLatin1(ascii(40)) + QChar(0xFFFD)},
        {utf8 + QByteArray("\xE0\x80"), TextEncoding::Ansi, "UTF-8, then the start of an overlong form", {}},
        {utf8 + QByteArray("\xED\xA0"), TextEncoding::Ansi, "UTF-8, then the start of a surrogate", {}},
        {utf8 + QByteArray("\xF4\x90"), TextEncoding::Ansi, "UTF-8, then the start of a code point beyond U+10FFFF", {}},
        {utf8 + QByteArray("\xC1"), TextEncoding::Ansi, "UTF-8, then a byte that begins no sequence", {}},
        {utf8 + QByteArray("\xE5\xBC") + utf8, TextEncoding::Ansi, "a character cut short before the end", {}},
        {QByteArray("13800000000,\xC0\xB4"), TextEncoding::Ansi, "GBK \"来\", an overlong form of \"4\" in UTF-8", {}},
        {QByteArray("13800000000,\xC0\x80"), TextEncoding::Ansi, "C0 80, an overlong NUL", {}},
        {QByteArray("13800000000,\xE0\x80\x80"), TextEncoding::Ansi, "E0 80 80, an overlong NUL", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = !c.text.isNull()                  ? c.text
                             : c.encoding == TextEncoding::Utf8 ? QString::fromUtf8(c.bytes)
                                                                : platform::FromAnsi(c.bytes);
        EXPECT_EQ(platform::FindTextEncoding(c.bytes).encoding, c.encoding);
        EXPECT_TRUE(SameText(platform::DecodeTextFile(c.bytes), text));
        for (qsizetype piece : {1, 4093})
            EXPECT_TRUE(SameText(Fed(c.bytes, piece), text)) << piece << "-byte chunks";

        // From a device's position to its end (GBK bytes before it), which it is back at after.
        QByteArray held = QByteArray("\xD5\xC5") + c.bytes;
        QBuffer device(&held);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        ASSERT_TRUE(device.seek(2));
        const std::optional<platform::ByteOrderMark> found = platform::FindTextEncoding(device);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->encoding, c.encoding);
        EXPECT_EQ(found->size, 0);
        EXPECT_EQ(device.pos(), 2);
    }
    // A mark names the encoding without reading on; a device read once names none.
    QByteArray marked = "\xFF\xFE" "a\0";
    QBuffer device(&marked);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const std::optional<platform::ByteOrderMark> found = platform::FindTextEncoding(device);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->encoding, TextEncoding::Utf16LE);
    EXPECT_EQ(found->size, 2);
    EXPECT_EQ(device.pos(), 0);
    testenv::PipeBuffer pipe(marked);
    ASSERT_TRUE(pipe.open(QIODevice::ReadOnly));
    EXPECT_FALSE(platform::FindTextEncoding(pipe).has_value());
}
