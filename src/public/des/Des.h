#pragma once
// The cipher of stored and transmitted passwords (settings file, remembered accounts, login
// request, local database password). It uses the DES tables but numbers the bits of every
// byte from the least significant end, writes the S-box outputs least significant bit first
// and does not exchange the halves after the last round, so its texts are not those of
// standard DES and no DES library can produce them.
//
// Keys of up to 8 bytes give single DES, 9 to 16 bytes two-key triple DES (encipher with the
// first 8 bytes, decipher with the second 8, encipher with the first); bytes beyond the key
// length count as zero, bytes beyond 16 are ignored. Data is padded with zero bytes to whole
// 8-byte blocks, each block is enciphered on its own, and the cipher text is upper-case hex.
// The padding is not removed when deciphering.
//
// One object serves one call at a time; make one on the stack for each use.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

class CDes {
public:
    // Working buffer of each call: at most this many data bytes are enciphered, and at most
    // 2 * kWorkBytes - 1 hex digits are deciphered.
    static constexpr int kWorkBytes = 1024;
    static constexpr int kMaxHexDigits = 2 * kWorkBytes - 1;

    CDes();
    virtual ~CDes();

    // Enciphers dataLen bytes at data. hexOut receives two upper-case hex digits per byte of
    // the padded length and a NUL; *hexLen holds its capacity on entry and the number of hex
    // digits on success. On failure (no data, more than kWorkBytes bytes, a capacity below
    // the result, a missing pointer, a negative length) hexOut is cleared over its capacity,
    // *hexLen is left alone and false is returned. The caller's data is not changed.
    bool Encrypt(const unsigned char* data, int dataLen, char* hexOut, int* hexLen,
                 const unsigned char* key, int keyLen);

    // Deciphers the hex text (hexTextLen characters, or fewer when a NUL comes first; a
    // character that is not a hex digit counts as 0, an odd last digit is ignored) into out:
    // hexTextLen / 2 bytes rounded up to whole blocks, zero padding included. *outLen holds
    // the capacity of out and is not changed; out is cleared over it first, so the result
    // reads as a NUL-terminated string when the capacity exceeds the padded length. Fails,
    // with out cleared, for fewer than two digits, more than kMaxHexDigits, a capacity below
    // the padded length, a missing pointer or a negative length.
    bool Decrypt(const char* hexText, int hexTextLen, unsigned char* out, int* outLen,
                 const unsigned char* key, int keyLen);

    // Byte-array forms. key supplies keyLen key bytes; missing ones count as zero.
    // EncryptHex: the hex text, empty on failure. DecryptHex: the padded plain bytes, empty
    // on failure.
    static QByteArray EncryptHex(QByteArrayView data, QByteArrayView key, int keyLen);
    static QByteArray DecryptHex(QByteArrayView hexText, QByteArrayView key, int keyLen);

    // Wide-text forms for stored passwords: text and key go through the ANSI code page;
    // DecryptText reads the deciphered bytes up to the first zero byte. An empty or failed
    // input gives an empty text, so an empty password is stored as an empty text.
    static QString EncryptText(const QString& text, const QString& key, int keyLen);
    static QString DecryptText(const QString& hexText, const QString& key, int keyLen);

private:
    using Schedule = uint8_t[16][48];   // 16 subkeys, one byte per bit

    void SetKey(const unsigned char* key, int keyLen);
    static void BuildSchedule(const uint8_t key8[8], Schedule& out);
    static void Block(const uint8_t in[8], uint8_t out[8], const Schedule& keys, bool decipher);
    void Run(const uint8_t* in, uint8_t* out, int length, bool decipher) const;

    Schedule m_key1{};
    Schedule m_key2{};
    bool m_tripleDes = false;
};
