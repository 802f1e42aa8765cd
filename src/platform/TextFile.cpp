#include "platform/TextFile.h"

#include "platform/CodePage.h"

#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform {

namespace {

constexpr char16_t kReplacement = u'\xFFFD';
// The bytes of a device read at a time to name its encoding.
constexpr qint64 kScanChunkBytes = 1 << 18;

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

// The bytes of the UTF-8 sequence that `lead` begins (1 for any byte that begins none).
int Utf8Length(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Where a UTF-8 sequence that `bytes` ends inside begins; bytes.size() when none does.
qsizetype Utf8CutShort(QByteArrayView bytes)
{
    const qsizetype end = bytes.size();
    for (qsizetype i = end - 1; i >= 0 && i >= end - 3; --i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        return end - i < Utf8Length(c) ? i : end;
    }
    return end;
}

// Whether bytes[0, size) begin a UTF-8 sequence that more bytes could complete: a lead byte of
// a longer sequence and continuation bytes that no overlong form, surrogate or code point beyond
// U+10FFFF would follow.
bool IsUtf8Start(const char* bytes, int size)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0xC2 || lead > 0xF4 || size >= Utf8Length(lead))
        return false;
    for (int i = 1; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (i == 1) {
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
            else if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        if (c < low || c > high)
            return false;
    }
    return true;
}

// The first byte of `bytes` beyond ASCII; bytes.size() when there is none. Eight at a time.
qsizetype FirstBeyondAscii(QByteArrayView bytes)
{
    const char* const begin = bytes.data();
    const char* at = begin;
    const char* const end = begin + bytes.size();
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if (word & 0x8080808080808080u)
            break;
    }
    while (at != end && static_cast<unsigned char>(*at) < 0x80)
        ++at;
    return at - begin;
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

bool Utf8Scan::IsUtf8() const
{
    if (!m_valid)
        return false;
    // A file cut short inside its last character (a copy or a download stopped early) is
    // still UTF-8 when the bytes it ends with begin a sequence.
    if (m_carrySize)
        return IsUtf8Start(m_carry, m_carrySize);
    return m_beyondAscii;
}

bool Utf8Scan::Feed(QByteArrayView chunk)
{
    if (!m_valid)
        return false;
    if (m_carrySize) {
        // The sequence the last chunk ended inside, completed from this one.
        const int length = Utf8Length(static_cast<unsigned char>(m_carry[0]));
        const auto take = int(std::min<qsizetype>(length - m_carrySize, chunk.size()));
        std::copy_n(chunk.data(), take, m_carry + m_carrySize);
        m_carrySize += take;
        chunk = chunk.sliced(take);
        if (m_carrySize < length)
            return true;
        m_carrySize = 0;
        if (!QByteArrayView(m_carry, length).isValidUtf8())
            return m_valid = false;
        m_beyondAscii = true;
    }
    const qsizetype whole = Utf8CutShort(chunk);
    QByteArrayView rest = chunk.first(whole);
    if (!m_beyondAscii) {
        // ASCII is UTF-8: the check starts at the first byte beyond it.
        const qsizetype at = FirstBeyondAscii(rest);
        m_beyondAscii = at < rest.size();
        rest = rest.sliced(at);
    }
    if (!rest.isValidUtf8())
        return m_valid = false;
    m_carrySize = int(chunk.size() - whole);
    std::copy_n(chunk.data() + whole, m_carrySize, m_carry);
    return true;
}

ByteOrderMark FindTextEncoding(QByteArrayView bytes)
{
    const ByteOrderMark mark = FindByteOrderMark(bytes);
    if (mark.size)
        return mark;
    Utf8Scan scan;
    scan.Feed(bytes);
    return {scan.IsUtf8() ? TextEncoding::Utf8 : TextEncoding::Ansi, 0};
}

std::optional<ByteOrderMark> FindTextEncoding(QIODevice& device)
{
    if (device.isSequential())
        return std::nullopt;
    const qint64 start = device.pos();
    const ByteOrderMark mark = FindByteOrderMark(device.peek(3));
    if (mark.size)
        return mark;
    Utf8Scan scan;
    QByteArray buffer(qsizetype(kScanChunkBytes), Qt::Uninitialized);
    bool failed = false;
    for (;;) {
        const qint64 got = device.read(buffer.data(), kScanChunkBytes);
        failed = got < 0;
        if (got <= 0 || !scan.Feed(QByteArrayView(buffer).first(qsizetype(got))))
            break;
    }
    if (!device.seek(start) || failed)
        return std::nullopt;
    return ByteOrderMark{scan.IsUtf8() ? TextEncoding::Utf8 : TextEncoding::Ansi, 0};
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
    case TextEncoding::Utf8: {
        // A piece that ends inside a character (the end of a file cut short): its tail is one U+FFFD.
        const qsizetype whole = Utf8CutShort(piece);
        QString out = QString::fromUtf8(piece.first(whole));
        if (whole < piece.size())
            out.append(kReplacement);
        return out;
    }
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
    if (!m_unmarked && m_head.size() < 3 && IsMarkStart(m_head))
        return;
    Decide(QByteArrayView(m_head).last(chunk.size()), false, out);
}

void TextDecoder::Decide(QByteArrayView fresh, bool end, QString& out)
{
    if (!m_unmarked) {
        const ByteOrderMark mark = FindByteOrderMark(m_head);
        if (mark.size) {
            Release(mark.encoding, mark.size, out);
            return;
        }
        m_unmarked = true;
        fresh = m_head;
    }
    if (!m_scan.Feed(fresh))
        Release(TextEncoding::Ansi, 0, out);
    else if (end)
        Release(m_scan.IsUtf8() ? TextEncoding::Utf8 : TextEncoding::Ansi, 0, out);
}

void TextDecoder::Release(TextEncoding encoding, int markSize, QString& out)
{
    Begin(encoding);
    const QByteArray head = std::exchange(m_head, {});
    FeedKnown(QByteArrayView(head).sliced(markSize), out);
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
        Decide({}, true, out);
    if (!m_carry.isEmpty())
        out.append(kReplacement);
    m_carry.clear();
}

QString DecodeTextFile(QByteArrayView bytes)
{
    const ByteOrderMark found = FindTextEncoding(bytes);
    TextDecoder decoder(found.encoding);
    QString text;
    decoder.Feed(bytes.sliced(found.size), text);
    decoder.Finish(text);
    return text;
}

}  // namespace platform
