// Text files decoded in the encoding their byte-order mark names, or in the code page without
// one: whole, and in chunks that end anywhere, inside a character too.
#include "lib/MarkedText.h"

#include "platform/CodePage.h"
#include "platform/TextFile.h"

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

class TextFile : public testing::Test {
protected:
    void SetUp() override { platform::SetAnsiCodePage("GBK"); }
};

}  // namespace

TEST_F(TextFile, EveryEncodingReadsTheSameTextWhereverTheChunksEnd)
{
    for (const TextEncoding encoding : testenv::kTextEncodings) {
        SCOPED_TRACE(testenv::EncodingName(encoding));
        const QString text = SampleText(encoding);
        const QByteArray bytes = testenv::Encoded(text, encoding);
        EXPECT_EQ(platform::DecodeTextFile(bytes), text);
        EXPECT_EQ(platform::FindByteOrderMark(bytes).encoding, encoding);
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
        const QByteArray line = testenv::Encoded(QStringLiteral("用户0,13800000000\r\n"), encoding);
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
