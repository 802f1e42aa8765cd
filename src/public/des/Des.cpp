/*
 * Enciphers bytes with DES, or with two-key triple DES when the key length exceeds 8, and carries
 * the result as hexadecimal text. The text functions convert through the ANSI code page and call
 * the byte-array functions, which size the buffers and use a temporary CDes. Its Encrypt and
 * Decrypt check the lengths, call SetKey and then Run, which hands each 8-byte block to Block.
 * SetKey has to come first, because Run reads the round keys and m_tripleDes from the object.
 * Input is padded with zero bytes and its true length is not recorded.
 */
#include "public/des/Des.h"

#include "platform/CodePage.h"
#include "public/SAStatusLog/SAStatusLog.h"

#include <algorithm>
#include <cstring>

namespace {

// 0-9, a-f, A-F; anything else 0.
int HexNibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The tables of the Data Encryption Standard, entries 1-based bit positions.
constexpr uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Undoes kIP: kIP[0] is 58, so entry 58 here is 1. The two tables must stay a matching pair.
constexpr uint8_t kIPInverse[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48: each group of six is four neighbouring bits plus the bit on either side,
// wrapping round at 32 and 1.
constexpr uint8_t kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Bits 8, 16 and so on to 64 are absent. In the numbering of ToBits these are the top bits of the
// key bytes, so key bytes 0x41 and 0xC1 give the same round keys.
constexpr uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries pick from C (1-28), the last 24 from D (29-56).
constexpr uint8_t kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Left rotations of C and D before each round key is picked; they add up to 28, a full turn.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Bit n (1-based) of a byte string is bit (n-1) % 8 of byte (n-1) / 8, bit 0 being the
// least significant.
void ToBits(const uint8_t* bytes, int byteCount, uint8_t* bits)
{
    // One array element per bit. The byte 0x05 becomes 1,0,1,0,0,0,0,0. The usual DES convention
    // counts from the most significant bit, so output differs from such implementations, and
    // changing the order here would make existing ciphertext unreadable.
    for (int i = 0; i < byteCount * 8; ++i)
        bits[i] = (bytes[i / 8] >> (i % 8)) & 1;
}

void FromBits(const uint8_t* bits, int byteCount, uint8_t* bytes)
{
    for (int i = 0; i < byteCount; ++i) {
        uint8_t v = 0;
        for (int k = 0; k < 8; ++k)
            v |= uint8_t(bits[i * 8 + k] << k);
        bytes[i] = v;
    }
}

// The table's length sets how many bits are written, so one function serves widening (kE),
// narrowing (kPC1, kPC2) and plain reordering. in and out must not overlap, as entries are read in
// any order while out is being filled.
template <size_t N>
void Permute(const uint8_t* in, const uint8_t (&table)[N], uint8_t* out)
{
    for (size_t i = 0; i < N; ++i)
        out[i] = in[table[i] - 1];
}

// f(R, K): expansion, key mixing, S-boxes (outputs least significant bit first), P.
void RoundFunction(const uint8_t r[32], const uint8_t k[48], uint8_t out[32])
{
    uint8_t x[48];
    Permute(r, kE, x);
    for (int i = 0; i < 48; ++i)
        x[i] ^= k[i];
    uint8_t s[32];
    for (int j = 0; j < 8; ++j) {
        const uint8_t* g = x + 6 * j;
        // The outer two bits of a group choose the row and the inner four the column. For the
        // first box, 0,1,1,0,1,1 gives row 1 and column 13, whose entry 5 is stored as 1,0,1,0.
        const int row = 2 * g[0] + g[5];
        const int column = 8 * g[1] + 4 * g[2] + 2 * g[3] + g[4];
        const uint8_t v = kS[j][row][column];
        for (int b = 0; b < 4; ++b)
            s[4 * j + b] = (v >> b) & 1;
    }
    Permute(s, kP, out);
}

void SecureClear(void* p, size_t n)
{
    // Writing through volatile keeps the compiler from dropping the clearing of memory that is not
    // read again.
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    while (n--)
        *v++ = 0;
}


// The line number is passed in, since __LINE__ used here would give this helper's own position.
void LogFailure(const char* operation, int line)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteWithSource(QStringLiteral("T"), __FILE__, operation, line);
}

// The key as the 16-byte buffer the cipher reads: keyLen bytes of key (missing ones zero).
QByteArray KeyBuffer(QByteArrayView key, int keyLen)
{
    QByteArray buffer(16, '\0');
    // SetKey reads up to 16 bytes as keyLen tells it, whatever the key really holds. A 5-byte key
    // with keyLen 16 is therefore copied into a full buffer, bytes 5 to 15 staying zero, and still
    // selects triple DES.
    const qsizetype n = std::min<qsizetype>({key.size(), qsizetype(std::max(keyLen, 0)), 16});
    if (n > 0)
        std::memcpy(buffer.data(), key.data(), size_t(n));
    return buffer;
}

}  // namespace

CDes::CDes() = default;

CDes::~CDes()
{
    SecureClear(m_key1, sizeof m_key1);
    SecureClear(m_key2, sizeof m_key2);
}

void CDes::BuildSchedule(const uint8_t key8[8], Schedule& out)
{
    uint8_t bits[64];
    ToBits(key8, 8, bits);
    uint8_t cd[56];
    Permute(bits, kPC1, cd);
    // The rotations accumulate in cd, so the round keys must be made in order; Block reads them
    // backwards to decipher.
    for (int round = 0; round < 16; ++round) {
        std::rotate(cd, cd + kShifts[round], cd + 28);        // C
        std::rotate(cd + 28, cd + 28 + kShifts[round], cd + 56);   // D
        Permute(cd, kPC2, out[round]);
    }
    SecureClear(bits, sizeof bits);
    SecureClear(cd, sizeof cd);
}

// key must hold at least min(keyLen, 16) bytes, and keyLen must not be negative: it would turn
// into a huge size_t in the copy. Encrypt and Decrypt refuse negative values before calling.
void CDes::SetKey(const unsigned char* key, int keyLen)
{
    uint8_t buffer[16] = {};
    std::memcpy(buffer, key, size_t(std::min(keyLen, 16)));
    BuildSchedule(buffer, m_key1);
    // Lengths 9 to 15 also select triple DES, the second half being filled up with zeros. For 8 or
    // less m_key2 keeps its old content, which Run then does not read.
    m_tripleDes = keyLen > 8;
    if (m_tripleDes)
        BuildSchedule(buffer + 8, m_key2);
    SecureClear(buffer, sizeof buffer);
}

void CDes::Block(const uint8_t in[8], uint8_t out[8], const Schedule& keys, bool decipher)
{
    uint8_t bits[64];
    ToBits(in, 8, bits);
    uint8_t lr[64];   // L = bits 1-32, R = bits 33-64
    Permute(bits, kIP, lr);
    uint8_t* l = lr;
    uint8_t* r = lr + 32;
    uint8_t f[32];
    for (int i = 0; i < 16; ++i) {
        if (!decipher) {
            // (L, R) <- (R, L xor f(R, K[i]))
            RoundFunction(r, keys[i], f);
            for (int b = 0; b < 32; ++b) {
                // The halves are updated in place, so the new value is computed before l[b] is
                // overwritten; f was already derived from the whole of the old r.
                const uint8_t newR = l[b] ^ f[b];
                l[b] = r[b];
                r[b] = newR;
            }
        } else {
            // (L, R) <- (R xor f(L, K[i]), L), keys from the last
            RoundFunction(l, keys[15 - i], f);
            for (int b = 0; b < 32; ++b) {
                const uint8_t newL = r[b] ^ f[b];
                r[b] = l[b];
                l[b] = newL;
            }
        }
    }
    // L then R: no exchange of the halves after the last round.
    Permute(lr, kIPInverse, bits);
    FromBits(bits, 8, out);
    SecureClear(lr, sizeof lr);
    SecureClear(bits, sizeof bits);
}

// length must be a multiple of 8, which the callers' padding ensures. Blocks are not chained, so
// equal input blocks give equal output blocks under one key.
void CDes::Run(const uint8_t* in, uint8_t* out, int length, bool decipher) const
{
    for (int pos = 0; pos < length; pos += 8) {
        if (!m_tripleDes) {
            Block(in + pos, out + pos, m_key1, decipher);
        } else {
            uint8_t a[8], b[8];
            Block(in + pos, a, m_key1, decipher);
            // The middle pass runs in the opposite direction: encipher, decipher, encipher, and
            // the mirror image to decipher. If both key halves are equal, the first two passes
            // cancel out and single DES remains.
            Block(a, b, m_key2, !decipher);
            Block(b, out + pos, m_key1, decipher);
            SecureClear(a, sizeof a);
            SecureClear(b, sizeof b);
        }
    }
}

// On entry *hexLen is the capacity of hexOut; on success it becomes the digit count without the
// terminator, and on failure it is unchanged. The output is zeroed before the other checks, so a
// refused call leaves no old text in it.
bool CDes::Encrypt(const unsigned char* data, int dataLen, char* hexOut, int* hexLen,
                   const unsigned char* key, int keyLen)
{
    if (!hexOut || !hexLen)
        return false;
    const int capacity = *hexLen;
    if (capacity > 0)
        std::memset(hexOut, 0, size_t(capacity));
    if (!data || !key || dataLen <= 0 || dataLen > kWorkBytes || keyLen < 0)
        return false;
    // Rounds up to whole blocks: 9 bytes become 16, which need 32 digits and a terminator, so a
    // capacity of 33.
    const int padded = (dataLen + 7) / 8 * 8;
    if (capacity < 2 * padded + 1)
        return false;

    uint8_t plain[kWorkBytes] = {};
    uint8_t work[kWorkBytes] = {};
    std::memcpy(plain, data, size_t(dataLen));
    bool ok = true;
    try {
        SetKey(key, keyLen);
        Run(plain, work, padded, false);
    } catch (...) {
        ok = false;
        LogFailure("Encrypt", __LINE__);
    }
    if (ok) {
        static const char kDigits[] = "0123456789ABCDEF";
        for (int i = 0; i < padded; ++i) {
            hexOut[2 * i] = kDigits[work[i] >> 4];
            hexOut[2 * i + 1] = kDigits[work[i] & 15];
        }
        hexOut[2 * padded] = '\0';
        *hexLen = 2 * padded;
    } else {
        std::memset(hexOut, 0, size_t(capacity));
    }
    SecureClear(plain, sizeof plain);
    SecureClear(work, sizeof work);
    return ok;
}

// *outLen is only read, as the capacity of out. The caller works out the deciphered length from
// hexTextLen, as DecryptHex does, and it includes the zero padding.
bool CDes::Decrypt(const char* hexText, int hexTextLen, unsigned char* out, int* outLen,
                   const unsigned char* key, int keyLen)
{
    if (!out || !outLen)
        return false;
    const int capacity = *outLen;
    if (capacity > 0)
        std::memset(out, 0, size_t(capacity));
    if (!hexText || !key || hexTextLen < 2 || hexTextLen > kMaxHexDigits || keyLen < 0)
        return false;
    const int padded = (hexTextLen / 2 + 7) / 8 * 8;
    if (capacity < padded)
        return false;

    uint8_t work[kWorkBytes] = {};
    // Stops at a null character or before an unpaired last digit. The rest of work stays zero,
    // while the number of blocks still follows from hexTextLen.
    for (int i = 0; i + 1 < hexTextLen && hexText[i] && hexText[i + 1]; i += 2)
        work[i / 2] = uint8_t(16 * HexNibble(hexText[i]) + HexNibble(hexText[i + 1]));
    bool ok = true;
    try {
        SetKey(key, keyLen);
        Run(work, out, padded, true);
    } catch (...) {
        ok = false;
        LogFailure("Decrypt", __LINE__);
        std::memset(out, 0, size_t(capacity));
    }
    SecureClear(work, sizeof work);
    return ok;
}

QByteArray CDes::EncryptHex(QByteArrayView data, QByteArrayView key, int keyLen)
{
    if (data.isEmpty() || data.size() > kWorkBytes || keyLen < 0)
        return {};
    const QByteArray keyBuffer = KeyBuffer(key, keyLen);
    QByteArray hex(2 * kWorkBytes + 1, '\0');
    int hexLen = int(hex.size());
    CDes des;
    if (!des.Encrypt(reinterpret_cast<const unsigned char*>(data.data()), int(data.size()), hex.data(), &hexLen,
                     reinterpret_cast<const unsigned char*>(keyBuffer.constData()), keyLen))
        return {};
    // Drops the terminator and the unused tail of the buffer.
    hex.truncate(hexLen);
    return hex;
}

QByteArray CDes::DecryptHex(QByteArrayView hexText, QByteArrayView key, int keyLen)
{
    if (hexText.size() < 2 || hexText.size() > kMaxHexDigits || keyLen < 0)
        return {};
    const QByteArray keyBuffer = KeyBuffer(key, keyLen);
    const QByteArray text = hexText.toByteArray();   // terminated copy
    QByteArray plain(kWorkBytes, '\0');
    int capacity = int(plain.size());
    CDes des;
    if (!des.Decrypt(text.constData(), int(text.size()), reinterpret_cast<unsigned char*>(plain.data()), &capacity,
                     reinterpret_cast<const unsigned char*>(keyBuffer.constData()), keyLen))
        return {};
    // The same rounding as in Decrypt: 32 digits give 16 bytes, any padding still included.
    plain.truncate((text.size() / 2 + 7) / 8 * 8);
    return plain;
}

QString CDes::EncryptText(const QString& text, const QString& key, int keyLen)
{
    // The size limit applies to the encoded bytes, not the characters. Empty or refused input
    // gives an empty string.
    return QString::fromLatin1(EncryptHex(platform::ToAnsi(text), platform::ToAnsi(key), keyLen));
}

QString CDes::DecryptText(const QString& hexText, const QString& key, int keyLen)
{
    QByteArray plain = DecryptHex(hexText.toLatin1(), platform::ToAnsi(key), keyLen);
    // Removes the zero padding by cutting at the first zero byte, so text with an embedded null
    // comes back shortened. Text that filled its last block has no zero byte and is kept whole.
    const qsizetype end = plain.indexOf('\0');
    if (end >= 0)
        plain.truncate(end);
    return platform::FromAnsi(plain);
}
