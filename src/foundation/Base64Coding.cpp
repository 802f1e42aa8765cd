/*
 * Turns bytes into Base64 text and back. Both encoding calls go through one helper that rebuilds
 * the output string from scratch, and they differ only in whether line breaks go in. Decoding
 * looks characters up in a table that belongs to the object and is filled by its first decode,
 * then works through groups of four until a "=" or the end of the text. The encoders do not use
 * that table.
 */
#include "foundation/Base64Coding.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kSkip = 0xFE;      // TAB, LF, CR, blank
constexpr uint8_t kInvalid = 0xFF;
constexpr int kEnd = -1;             // the text ended while a character was wanted
constexpr int kLineChars = 72;

void EncodeInto(const uint8_t* p, qsizetype n, QString& text, bool lines)
{
    text.clear();
    // Four characters per whole group, CR LF for each 54 bytes (18 groups make the 72 characters),
    // and 5 more that cover a padded last group or the lone "=".
    text.reserve(n / 3 * 4 + n / 54 * 2 + 5);
    qsizetype i = 0;
    qsizetype written = 0;
    for (; i + 3 <= n; i += 3) {
        const uint8_t b1 = p[i], b2 = p[i + 1], b3 = p[i + 2];
        text += QLatin1Char(kAlphabet[b1 >> 2]);
        text += QLatin1Char(kAlphabet[((b1 & 3) << 4) | (b2 >> 4)]);
        text += QLatin1Char(kAlphabet[((b2 & 15) << 2) | (b3 >> 6)]);
        text += QLatin1Char(kAlphabet[b3 & 63]);
        written += 4;
        if (lines && written % kLineChars == 0)
            text += QLatin1String("\r\n");
    }
    // The bits missing from a short group are filled with zeros: the byte 0x61 gives "YQ==", the
    // bytes 0x61 0x62 give "YWI=".
    const qsizetype left = n - i;
    if (left == 1) {
        const uint8_t b1 = p[i];
        text += QLatin1Char(kAlphabet[b1 >> 2]);
        text += QLatin1Char(kAlphabet[(b1 & 3) << 4]);
        text += QLatin1String("==");
    } else if (left == 2) {
        const uint8_t b1 = p[i], b2 = p[i + 1];
        text += QLatin1Char(kAlphabet[b1 >> 2]);
        text += QLatin1Char(kAlphabet[((b1 & 3) << 4) | (b2 >> 4)]);
        text += QLatin1Char(kAlphabet[(b2 & 15) << 2]);
        text += QLatin1Char('=');
    } else {
        text += QLatin1Char('=');   // end marker after whole groups
    }
}

}  // namespace

CBase64Coding::CBase64Coding()
{
    m_decoder[0] = 0;   // table not built yet
}

CBase64Coding::~CBase64Coding() = default;

void CBase64Coding::BuildDecoderTable()
{
    // The fill must come first. It also makes the entry for NUL non-zero, which is how Decode sees
    // that the table is built. "=" stays invalid here, so Decode has to test for it by character.
    std::memset(m_decoder, kInvalid, sizeof m_decoder);
    for (int i = 0; i < 64; ++i)
        m_decoder[uint8_t(kAlphabet[i])] = uint8_t(i);
    for (uint8_t c : {uint8_t('\t'), uint8_t('\n'), uint8_t('\r'), uint8_t(' ')})
        m_decoder[c] = kSkip;
}

bool CBase64Coding::Decode(QByteArrayView text, QByteArray& bytes)
{
    if (m_decoder[0] == 0)
        BuildDecoderTable();
    const qsizetype n = text.size();
    // Four characters give at most three bytes, so this size is never exceeded by the writes at
    // count; the surplus is cut off at the end.
    bytes = QByteArray(qsizetype(double(n) * 0.75) + 1, '\0');
    qsizetype count = 0;
    qsizetype pos = 0;

    // The next character that is not skipped, "=" and invalid ones included.
    auto read = [&]() -> int {
        while (pos < n) {
            const uint8_t c = uint8_t(text[pos++]);
            if (m_decoder[c] != kSkip)
                return c;
        }
        return kEnd;
    };
    // kEnd is -1 and must be ruled out before the character is used as a table index.
    auto isData = [&](int c) { return c != kEnd && c != '=' && m_decoder[c] < 64; };
    auto fail = [&]() {
        bytes.clear();
        return false;
    };

    while (pos < n) {
        const int c1 = read();
        // Places not reached keep "=", so an early mark ends the group without reading further.
        int c2 = '=', c3 = '=', c4 = '=';
        if (c1 != '=') {
            if (!isData(c1))
                return fail();
            c2 = read();
            if (c2 != '=') {
                if (!isData(c2))
                    return fail();
                c3 = read();
                if (c3 != '=') {
                    if (!isData(c3))
                        return fail();
                    c4 = read();
                    if (c4 != '=' && !isData(c4))
                        return fail();
                }
            }
        }
        if (c1 == '=' || c2 == '=')
            break;
        // "YWJj" looks up as 24, 22, 9, 35: 24 * 4 + 1 = 97, 6 * 16 + 2 = 98 and 1 * 64 + 35 = 99,
        // the bytes of "abc".
        const uint8_t s1 = m_decoder[c1], s2 = m_decoder[c2];
        bytes[count++] = char((s1 << 2) | ((s2 >> 4) & 3));
        if (c3 == '=')
            break;
        const uint8_t s3 = m_decoder[c3];
        bytes[count++] = char(((s2 & 15) << 4) | ((s3 >> 2) & 15));
        if (c4 == '=')
            break;
        const uint8_t s4 = m_decoder[c4];
        bytes[count++] = char(((s3 & 3) << 6) | s4);
    }
    bytes.truncate(count);
    return true;
}

bool CBase64Coding::Encode(const void* data, qsizetype length, QString& text)
{
    if (!data || length < 0)
        length = 0;
    EncodeInto(static_cast<const uint8_t*>(data), length, text, false);
    return true;
}

bool CBase64Coding::EncodeLines(QByteArrayView bytes, QString& text)
{
    EncodeInto(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text, true);
    return true;
}
