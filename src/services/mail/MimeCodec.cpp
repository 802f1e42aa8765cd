/*
 * Turns raw bytes into mail-safe text and back. The work is done by functions over plain pointers
 * that write without checking the room left, so the output buffer must already hold the worst
 * case. The byte-array overloads see to that: they pass a bound to Run, which allocates, calls the
 * pointer form and cuts the result to the returned count. Header words differ, as their decoder
 * returns the input length and its overload looks for the first zero byte. Nothing is kept between
 * calls.
 */
#include "services/mail/MimeCodec.h"

#include <cstring>

namespace mail {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet. Anything outside it, '=' and line ends included, gives -1, which
// Base64Decode skips.
int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Maps 1..63 to '!'..'_'. Zero would come out as a blank, so it is written as '`', which UUDecode
// turns back into 0.
char UUChar(int value)
{
    return value == 0 ? '`' : char(value + 32);
}

// Three bytes (zero past the `left` ones there are) as one 24-bit value.
unsigned Pack3(const unsigned char* in, int left)
{
    return (unsigned(in[0]) << 16) | (left > 1 ? unsigned(in[1]) << 8 : 0u) | (left > 2 ? unsigned(in[2]) : 0u);
}

// The three bytes of a 24-bit value.
int Unpack3(unsigned acc, char* out)
{
    out[0] = char((acc >> 16) & 0xFF);
    out[1] = char((acc >> 8) & 0xFF);
    out[2] = char(acc & 0xFF);
    return 3;
}

int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

template <typename Fn>
QByteArray Run(QByteArrayView in, int bound, Fn fn)
{
    if (in.isEmpty())
        return {};
    // The byte beyond the bound leaves room for a terminator such as QPEncode's; the returned
    // count excludes it, so truncate drops it with the unused rest.
    QByteArray out(bound + 1, '\0');
    const int n = fn(in.data(), int(in.size()), out.data());
    out.truncate(n);
    return out;
}

}  // namespace

char HexDigit(int value)
{
    return "0123456789ABCDEF"[value & 15];
}

int HexValue(char digit)
{
    // The digit is not checked: 'A' (65) gives 10, but 'a' would give 42. QPDecode therefore tests
    // with IsUpperHex first.
    return digit > '9' ? digit - 55 : digit - 48;
}

int FindText(const char* text, const char* pattern, int length)
{
    if (!text || !pattern)
        return -1;
    if (length <= 0)
        length = int(std::strlen(text));
    const int patternLength = int(std::strlen(pattern));
    if (patternLength == 0 || patternLength > length)
        return -1;
    for (int i = 0; i + patternLength <= length; ++i) {
        if (std::memcmp(text + i, pattern, size_t(patternLength)) == 0)
            return i;
    }
    return -1;
}

int Base64EncodedLength(int n)
{
    // Exact, line ends included: 58 bytes make 20 groups or 80 characters, and 80 / 76 = 1 full
    // line adds one CR LF, 82 in all.
    const int chars = 4 * CeilDiv(n, 3);
    return chars + 2 * (chars / MIME_LINE_LENGTH);
}

int Base64DecodedLength(int n)
{
    return 3 * CeilDiv(n, 4);
}

int UUEncodedLength(int n)
{
    // Each line costs three bytes beyond its groups, 'M' and CR LF. 58 bytes take 80 + 2 * 3 = 86,
    // within the bound of 80 + 3 * 3 + 2 = 91.
    const int a = 4 * CeilDiv(n, 3);
    return a + 3 * (a / MIME_LINE_LENGTH + 2) + 2;
}

int UUDecodedLength(int n)
{
    return 3 * CeilDiv(n, 4);
}

int QPEncodedLength(int n)
{
    // Worst case: every byte becomes "=XX", plus one for the terminator. A soft break adds three
    // and comes only after at least MIME_LINE_LENGTH characters.
    const int m = 3 * n + 1;
    return m + 3 * (m / MIME_LINE_LENGTH);
}

int Base64Encode(const char* data, int n, char* out)
{
    if (!data || !out || n <= 0)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    int o = 0;
    int groups = 0;
    for (int i = 0; i < n; i += 3) {
        const int left = n - i;
        const unsigned v = Pack3(in + i, left);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = left > 2 ? kAlphabet[v & 63] : '=';
        if (++groups == MIME_LINE_LENGTH / 4) {
            out[o++] = '\r';
            out[o++] = '\n';
            groups = 0;
        }
    }
    return o;
}

int Base64Decode(const char* text, int length, char* out)
{
    if (!text || !out || length <= 0)
        return 0;
    int o = 0;
    unsigned acc = 0;
    int pending = 0;
    for (int i = 0; i < length; ++i) {
        const int v = Base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0)
            continue;
        acc = (acc << 6) | unsigned(v);
        if (++pending == 4) {
            o += Unpack3(acc, out + o);
            acc = 0;
            pending = 0;
        }
    }
    // Left-over characters carry 6 bits each: three hold two whole bytes, two hold one. The shift
    // aligns them as if the group were full: "QQ" is 0x410, becomes 0x410000 and yields 0x41, 'A'.
    // A single left-over character is less than a byte and is dropped.
    if (pending == 3) {
        acc <<= 6;
        out[o++] = char((acc >> 16) & 0xFF);
        out[o++] = char((acc >> 8) & 0xFF);
    } else if (pending == 2) {
        acc <<= 12;
        out[o++] = char((acc >> 16) & 0xFF);
    }
    return o;
}

int UUEncode(const char* data, int n, char* out)
{
    if (!data || !out || n <= 0)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    int o = 0;
    int groups = 0;
    for (int i = 0; i < n; i += 3) {
        // Every line opens with the same 'M', whatever it holds, and UUDecode steps over it
        // unread. The byte count is thus not carried: one byte comes back as three, the last two
        // zero.
        if (groups == 0)
            out[o++] = 'M';
        const int left = n - i;
        const unsigned v = Pack3(in + i, left);   // a short last group is padded with zero bytes
        out[o++] = UUChar(int((v >> 18) & 63));
        out[o++] = UUChar(int((v >> 12) & 63));
        out[o++] = UUChar(int((v >> 6) & 63));
        out[o++] = UUChar(int(v & 63));
        if (++groups == MIME_LINE_LENGTH / 4 || i + 3 >= n) {
            out[o++] = '\r';
            out[o++] = '\n';
            groups = 0;
        }
    }
    return o;
}

int UUDecode(const char* text, int length, char* out)
{
    if (!text || !out || length <= 0)
        return 0;
    int o = 0;
    int i = 0;
    while (i < length) {
        while (i < length && static_cast<unsigned char>(text[i]) < '!')
            ++i;
        if (i >= length)
            break;
        ++i;   // the length character
        unsigned acc = 0;
        int pending = 0;
        while (i < length && text[i] != '\r') {
            const unsigned char c = static_cast<unsigned char>(text[i++]);
            acc = (acc << 6) | unsigned(c == '`' ? 0 : (c - 32) & 63);
            if (++pending == 4) {
                o += Unpack3(acc, out + o);
                acc = 0;
                pending = 0;
            }
        }
        i += 2;   // CR and the byte after it
    }
    return o;
}

int QPEncode(const char* data, int n, char* out)
{
    if (!data || !out || n <= 0)
        return 0;
    int o = 0;
    int line = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\n' || c == '\r' || (c >= 33 && c <= 60) || (c >= 62 && c <= 127)) {
            out[o++] = char(c);
            ++line;
        } else {
            out[o++] = '=';
            out[o++] = HexDigit(c >> 4);
            out[o++] = HexDigit(c & 15);
            line += 3;
        }
        // Tested after a whole character or escape, so a break never splits "=XX"; a line can
        // reach 78 characters before its closing '='.
        if (line >= MIME_LINE_LENGTH) {
            out[o++] = '=';
            out[o++] = '\r';
            out[o++] = '\n';
            line = 0;
        }
    }
    out[o] = '\0';
    return o;
}

int QPDecode(const char* text, int length, char* out)
{
    if (!text || !out || length <= 0)
        return 0;
    int o = 0;
    int i = 0;
    while (i < length) {
        const char c = text[i];
        if (c == '=' && i + 1 < length && text[i + 1] == '\r') {
            i += 3;   // soft break
            continue;
        }
        // An '=' that starts neither a soft break nor two upper-case hex digits is copied as it
        // stands: "=3D" becomes '=', "=3d" stays. Output never outgrows input, so the byte-array
        // form takes the input size as its bound.
        if (c == '=' && i + 2 < length && IsUpperHex(text[i + 1]) && IsUpperHex(text[i + 2])) {
            out[o++] = char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 3;
            continue;
        }
        out[o++] = c;
        ++i;
    }
    return o;
}

int DecodeHeaderWords(const char* input, int length, char* out)
{
    if (!input || !out || length <= 0)
        return 0;
    int o = 0;
    int i = 0;
    while (i < length) {
        if (input[i] == '=' && i + 1 < length && input[i + 1] == '?') {
            // "=?" charset "?" B|Q "?" text "?=", the letter in either case.
            int q = i + 2;
            while (q < length && input[q] != '?')
                ++q;
            const char letter = q + 1 < length ? char(input[q + 1] & ~0x20) : '\0';
            const bool wordOk = q > i + 2 && q + 2 < length && (letter == 'B' || letter == 'Q') && input[q + 2] == '?';
            if (wordOk) {
                const int start = q + 3;
                int end = start;
                while (end + 1 < length && !(input[end] == '?' && input[end + 1] == '='))
                    ++end;
                if (end + 1 < length && end - start >= 2) {
                    const int n = end - start;
                    if (letter == 'B') {
                        o += Base64Decode(input + start, n, out + o);
                    } else {
                        // In a Q word an underscore stands for a blank.
                        QByteArray text(input + start, n);
                        // Done before decoding, so that an escaped underscore, "=5F", stays an
                        // underscore.
                        text.replace('_', ' ');
                        o += QPDecode(text.constData(), n, out + o);
                    }
                    i = end + 2;
                    continue;
                }
            }
        }
        // A malformed word also lands here: only its '=' is copied and the scan resumes at the
        // next character, so a valid word further on is still found.
        out[o++] = input[i++];
    }
    return length;
}

QByteArray Base64Encode(QByteArrayView data)
{
    return Run(data, Base64EncodedLength(int(data.size())), [](const char* d, int n, char* o) { return Base64Encode(d, n, o); });
}

QByteArray Base64Decode(QByteArrayView text)
{
    return Run(text, Base64DecodedLength(int(text.size())), [](const char* d, int n, char* o) { return Base64Decode(d, n, o); });
}

QByteArray UUEncode(QByteArrayView data)
{
    return Run(data, UUEncodedLength(int(data.size())), [](const char* d, int n, char* o) { return UUEncode(d, n, o); });
}

QByteArray UUDecode(QByteArrayView text)
{
    return Run(text, UUDecodedLength(int(text.size())), [](const char* d, int n, char* o) { return UUDecode(d, n, o); });
}

QByteArray QPEncode(QByteArrayView data)
{
    return Run(data, QPEncodedLength(int(data.size())), [](const char* d, int n, char* o) { return QPEncode(d, n, o); });
}

QByteArray QPDecode(QByteArrayView text)
{
    return Run(text, int(text.size()), [](const char* d, int n, char* o) { return QPDecode(d, n, o); });
}

QByteArray DecodeHeaderWords(QByteArrayView input)
{
    if (input.isEmpty())
        return {};
    // The pointer form does not return the decoded length, so the zero fill marks the end. The
    // extra byte keeps a terminator even when nothing shrank.
    QByteArray out(input.size() + 1, '\0');
    DecodeHeaderWords(input.data(), int(input.size()), out.data());
    return QByteArray(out.constData());   // up to the first NUL, as the zeroed buffer reads
}

}  // namespace mail
