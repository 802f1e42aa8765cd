#include "platform/TextFile.h"

#include "platform/CodePage.h"

#include <utility>

namespace platform {

namespace {

constexpr char16_t kReplacement = u'\xFFFD';

bool IsMarkStart(QByteArrayView head)
{
    for (QByteArrayView mark : {QByteArrayView("\xEF\xBB\xBF"), QByteArrayView("\xFF\xFE"), QByteArrayView("\xFE\xFF")})
        if (mark.startsWith(head))
            return true;
    return false;
}

char16_t UnitAt(const unsigned char* at, bool littleEndian)
{
    return littleEndian ? char16_t(at[0] | at[1] << 8) : char16_t(at[0] << 8 | at[1]);
}

// Appends the whole code units of `bytes` (an even count) as they are.
void AppendUtf16(QByteArrayView bytes, bool littleEndian, QString& out)
{
    const qsizetype units = bytes.size() / 2;
    const qsizetype at = out.size();
    out.resize(at + units);
    char16_t* to = reinterpret_cast<char16_t*>(out.data()) + at;
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < units; ++i)
        to[i] = UnitAt(from + 2 * i, littleEndian);
}

// Where a UTF-8 sequence that `bytes` ends inside begins; bytes.size() when none does.
qsizetype Utf8CutShort(QByteArrayView bytes)
{
    const qsizetype end = bytes.size();
    for (qsizetype i = end - 1; i >= 0 && i >= end - 3; --i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return end - i < length ? i : end;
    }
    return end;
}

}  // namespace

ByteOrderMark FindByteOrderMark(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return {TextEncoding::Utf8, 3};
    if (head.startsWith("\xFF\xFE"))
        return {TextEncoding::Utf16LE, 2};
    if (head.startsWith("\xFE\xFF"))
        return {TextEncoding::Utf16BE, 2};
    return {};
}

void TextDecoder::Begin(TextEncoding encoding)
{
    m_encoding = encoding;
    if (encoding == TextEncoding::Ansi)
        m_ansi = QStringDecoder(AnsiCodePage().constData());
}

QString TextDecoder::DecodePiece(QByteArrayView piece) const
{
    switch (Encoding()) {
    case TextEncoding::Ansi:
        return FromAnsi(piece);
    case TextEncoding::Utf8:
        return QString::fromUtf8(piece);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QString out;
        AppendUtf16(piece, Encoding() == TextEncoding::Utf16LE, out);
        if (piece.size() % 2)
            out.append(kReplacement);
        return out;
    }
    }
    return {};
}

void TextDecoder::Feed(QByteArrayView chunk, QString& out)
{
    if (m_encoding) {
        FeedKnown(chunk, out);
        return;
    }
    m_head.append(chunk);
    if (m_head.size() < 3 && IsMarkStart(m_head))
        return;
    FeedHead(out);
}

void TextDecoder::FeedHead(QString& out)
{
    const ByteOrderMark mark = FindByteOrderMark(m_head);
    Begin(mark.encoding);
    const QByteArray head = std::exchange(m_head, {});
    FeedKnown(QByteArrayView(head).sliced(mark.size), out);
}

void TextDecoder::FeedKnown(QByteArrayView chunk, QString& out)
{
    if (chunk.isEmpty())
        return;
    if (Encoding() == TextEncoding::Ansi) {
        if (!m_ansi.isValid()) {
            out += FromAnsi(chunk);
            return;
        }
        const qsizetype at = out.size();
        out.resize(at + m_ansi.requiredSpace(chunk.size()));
        const QChar* end = m_ansi.appendToBuffer(out.data() + at, chunk);
        out.truncate(end - out.constData());
        return;
    }
    // UTF-8 and UTF-16: the bytes of a character the last chunk ended inside come first.
    QByteArray joined;
    if (!m_carry.isEmpty()) {
        joined = std::exchange(m_carry, {});
        joined.append(chunk);
        chunk = joined;
    }
    qsizetype whole = 0;
    if (Encoding() == TextEncoding::Utf8) {
        whole = Utf8CutShort(chunk);
        out += QString::fromUtf8(chunk.first(whole));
    } else {
        const bool littleEndian = Encoding() == TextEncoding::Utf16LE;
        whole = chunk.size() & ~qsizetype(1);
        // A pair of surrogates is not parted.
        if (whole >= 2 && QChar::isHighSurrogate(UnitAt(reinterpret_cast<const unsigned char*>(chunk.data()) + whole - 2, littleEndian)))
            whole -= 2;
        AppendUtf16(chunk.first(whole), littleEndian, out);
    }
    m_carry = chunk.sliced(whole).toByteArray();
}

void TextDecoder::Finish(QString& out)
{
    if (!m_encoding)
        FeedHead(out);
    if (!m_carry.isEmpty())
        out.append(kReplacement);
    m_carry.clear();
}

QString DecodeTextFile(QByteArrayView bytes)
{
    TextDecoder decoder;
    QString text;
    decoder.Feed(bytes, text);
    decoder.Finish(text);
    return text;
}

}  // namespace platform
