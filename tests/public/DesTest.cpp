#include "public/des/Des.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Vectors computed by the reference model tests/tools/des_reference.py.
struct EncryptVector {
    const char* key;
    int keySize;
    int keyLen;
    const char* plain;
    int plainSize;
    const char* hex;
};
struct DecryptVector {
    const char* hex;
    const char* key;
    int keySize;
    int keyLen;
    const char* plain;
    int plainSize;
};
#include "tools/des_vectors.inc"
const EncryptVector kEncrypt[] = {DES_ENCRYPT_VECTORS};
const DecryptVector kDecrypt[] = {DES_DECRYPT_VECTORS};

const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }
QByteArray Bytes(const char* s, int n) { return QByteArray(s, n); }

QByteArray EncryptBuffer(const QByteArray& plain, const QByteArray& key, int keyLen, bool* ok = nullptr)
{
    std::vector<char> hex(3000, 'x');
    int hexLen = int(hex.size());
    CDes des;
    const bool result = des.Encrypt(U(plain.constData()), int(plain.size()), hex.data(), &hexLen, U(key.constData()), keyLen);
    if (ok)
        *ok = result;
    return result ? QByteArray(hex.data(), hexLen) : QByteArray();
}

}  // namespace

TEST(CDes, EncryptMatchesTheReferenceModel)
{
    for (const EncryptVector& v : kEncrypt) {
        SCOPED_TRACE(v.hex);
        // The key buffer handed over always holds keyLen bytes (zero beyond the key).
        QByteArray key = Bytes(v.key, v.keySize);
        key.resize(std::max(v.keyLen, v.keySize), '\0');
        const QByteArray plain = Bytes(v.plain, v.plainSize);
        bool ok = false;
        EXPECT_EQ(EncryptBuffer(plain, key, v.keyLen, &ok), QByteArray(v.hex));
        EXPECT_TRUE(ok);
        EXPECT_EQ(CDes::EncryptHex(plain, Bytes(v.key, v.keySize), v.keyLen), QByteArray(v.hex));

        // Deciphering gives the text back with its zero padding.
        QByteArray padded = plain;
        padded.resize((plain.size() + 7) / 8 * 8, '\0');
        EXPECT_EQ(CDes::DecryptHex(QByteArray(v.hex), Bytes(v.key, v.keySize), v.keyLen), padded);
    }
}

TEST(CDes, DecryptReadsHexTextAsTheClientDoes)
{
    // Lower-case digits, an odd last digit, characters that are no hex digits (read as 0).
    for (const DecryptVector& v : kDecrypt) {
        SCOPED_TRACE(v.hex);
        QByteArray key = Bytes(v.key, v.keySize);
        key.resize(std::max(v.keyLen, v.keySize), '\0');
        std::vector<unsigned char> out(64, 0xAA);
        int outLen = int(out.size());
        CDes des;
        ASSERT_TRUE(des.Decrypt(v.hex, int(std::strlen(v.hex)), out.data(), &outLen, U(key.constData()), v.keyLen));
        EXPECT_EQ(outLen, 64);   // the capacity is not changed
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), v.plainSize), Bytes(v.plain, v.plainSize));
        for (size_t i = size_t(v.plainSize); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0) << "rest of the buffer cleared at " << i;
    }
}

TEST(CDes, OutputLengthsAndUpperCase)
{
    const QByteArray key("k3Y!k3Y!");
    for (int n = 1; n <= 17; ++n) {
        const QByteArray hex = CDes::EncryptHex(QByteArray(n, 'p'), key, 8);
        EXPECT_EQ(hex.size(), (n + 7) / 8 * 16) << n;
        EXPECT_EQ(hex, hex.toUpper());
    }
}

TEST(CDes, KeyLengthsChooseSingleOrTwoKeyTripleDes)
{
    const QByteArray plain("password");
    const QByteArray k8("abcdefgh");
    const QByteArray single = CDes::EncryptHex(plain, k8, 8);
    // Short keys are zero-padded; a 0-byte key is the all-zero key.
    EXPECT_EQ(CDes::EncryptHex(plain, "abc", 3), CDes::EncryptHex(plain, QByteArray("abc\0\0\0\0\0", 8), 8));
    EXPECT_EQ(CDes::EncryptHex(plain, "", 0), CDes::EncryptHex(plain, QByteArray(8, '\0'), 8));
    // Bytes beyond the key length do not count.
    EXPECT_EQ(CDes::EncryptHex(plain, "abcdefghXYZ", 8), single);
    // The most significant bit of every key byte is a parity bit here.
    EXPECT_EQ(CDes::EncryptHex(plain, QByteArray("\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8"), 8),
              CDes::EncryptHex(plain, QByteArray("\x61\x62\x63\x64\x65\x66\x67\x68"), 8));
    // Nine bytes already switch to two keys.
    EXPECT_NE(CDes::EncryptHex(plain, "abcdefghi", 9), single);
    EXPECT_EQ(CDes::EncryptHex(plain, "abcdefghi", 9), CDes::EncryptHex(plain, QByteArray("abcdefghi\0\0\0\0\0\0\0", 16), 16));
    // Equal halves: the same as single DES; a zero second half is not.
    EXPECT_EQ(CDes::EncryptHex(plain, k8 + k8, 16), single);
    EXPECT_NE(CDes::EncryptHex(plain, k8 + QByteArray(8, '\0'), 16), single);
    // Only 16 key bytes are used.
    EXPECT_EQ(CDes::EncryptHex(plain, "abcdefgh12345678tail", 20), CDes::EncryptHex(plain, "abcdefgh12345678", 16));
}

TEST(CDes, EncryptFailuresClearTheOutputAndKeepTheLength)
{
    std::vector<unsigned char> data(CDes::kWorkBytes + 8, 'd');
    char hex[2200];
    const unsigned char key[8] = {'k', 'e', 'y'};
    struct Case {
        const unsigned char* data;
        int dataLen;
        int capacity;
        const unsigned char* key;
        int keyLen;
    };
    const Case cases[] = {
        {data.data(), 0, 40, key, 8},                         // nothing to encipher
        {data.data(), -5, 40, key, 8},
        {data.data(), CDes::kWorkBytes + 1, 2100, key, 8},   // beyond the working buffer
        {data.data(), 9, 32, key, 8},                         // 32 digits need a 33rd place for the NUL
        {nullptr, 8, 40, key, 8},
        {data.data(), 8, 40, nullptr, 8},
        {data.data(), 8, 40, key, -1},
    };
    for (const Case& c : cases) {
        std::memset(hex, 'x', sizeof hex);
        int hexLen = c.capacity;
        CDes des;
        EXPECT_FALSE(des.Encrypt(c.data, c.dataLen, hex, &hexLen, c.key, c.keyLen)) << c.dataLen << " " << c.capacity;
        EXPECT_EQ(hexLen, c.capacity);
        for (int i = 0; i < c.capacity; ++i)
            ASSERT_EQ(hex[i], '\0');
        EXPECT_EQ(hex[c.capacity], 'x') << "nothing written beyond the capacity";
    }
    // The limits themselves work, and the caller's data is left as it was.
    int hexLen = int(sizeof hex);
    CDes des;
    EXPECT_TRUE(des.Encrypt(data.data(), CDes::kWorkBytes, hex, &hexLen, key, 8));
    EXPECT_EQ(hexLen, 2 * CDes::kWorkBytes);
    hexLen = 33;
    EXPECT_TRUE(des.Encrypt(data.data(), 9, hex, &hexLen, key, 8));
    EXPECT_EQ(hexLen, 32);
    EXPECT_EQ(data[9], 'd');
    EXPECT_FALSE(des.Encrypt(data.data(), 1, nullptr, &hexLen, key, 8));
}

TEST(CDes, DecryptFailuresClearTheOutput)
{
    const unsigned char key[8] = {'k', 'e', 'y'};
    const std::string longText(CDes::kMaxHexDigits + 1, 'A');
    struct Case {
        const char* text;
        int textLen;
        int capacity;
        const unsigned char* key;
        int keyLen;
    };
    const Case cases[] = {
        {"", 0, 32, key, 8},                  // empty text
        {"A", 1, 32, key, 8},                 // one digit is no byte
        {"0123456789ABCDEF", -1, 32, key, 8},
        {longText.c_str(), int(longText.size()), 2048, key, 8},   // beyond the working buffer
        {"0123456789ABCDEF01", 18, 15, key, 8},   // 9 bytes round up to 16
        {nullptr, 16, 32, key, 8},
        {"0123456789ABCDEF", 16, 32, nullptr, 8},
        {"0123456789ABCDEF", 16, 32, key, -3},
    };
    for (const Case& c : cases) {
        unsigned char out[2100];
        std::memset(out, 0xAA, sizeof out);
        int outLen = c.capacity;
        CDes des;
        EXPECT_FALSE(des.Decrypt(c.text, c.textLen, out, &outLen, c.key, c.keyLen)) << c.textLen << " " << c.capacity;
        EXPECT_EQ(outLen, c.capacity);
        for (int i = 0; i < c.capacity; ++i)
            ASSERT_EQ(out[i], 0);
        EXPECT_EQ(out[c.capacity], 0xAA) << "nothing written beyond the capacity";
    }
    // The longest text that fits, and a capacity of exactly the padded length.
    const std::string longest(CDes::kMaxHexDigits, 'A');
    std::vector<unsigned char> out(1024);
    int outLen = 1024;
    CDes des;
    EXPECT_TRUE(des.Decrypt(longest.c_str(), int(longest.size()), out.data(), &outLen, key, 8));
    outLen = 16;
    EXPECT_TRUE(des.Decrypt("0123456789ABCDEF01", 18, out.data(), &outLen, key, 8));
}

TEST(CDes, DecryptStopsAtTheTextsEnd)
{
    // A NUL inside the given length ends the digits; the rest deciphers as zero bytes.
    const QByteArray key("12345678");
    const QByteArray full = CDes::EncryptHex(QByteArray("abcdefgh"), key, 8) + QByteArray(16, '0');
    unsigned char expected[16];
    int n = 16;
    CDes des;
    ASSERT_TRUE(des.Decrypt(full.constData(), 32, expected, &n, U(key.constData()), 8));
    const QByteArray cut = full.left(16) + QByteArray(16, '\0');
    unsigned char got[16];
    ASSERT_TRUE(des.Decrypt(cut.constData(), 32, got, &n, U(key.constData()), 8));
    EXPECT_EQ(0, std::memcmp(expected, got, 16));
    EXPECT_EQ(0, std::memcmp(got, "abcdefgh", 8));   // eight bytes, no terminator inside them
}

TEST(CDes, TextFormsForStoredPasswords)
{
    const QString key = QStringLiteral("张三abc");
    const QString hex = CDes::EncryptText(QStringLiteral("密码Pw1"), key, 8);
    EXPECT_EQ(hex.size(), 16);
    EXPECT_EQ(hex, QString::fromLatin1(CDes::EncryptHex(platform::ToAnsi(QStringLiteral("密码Pw1")),
                                                         platform::ToAnsi(key), 8)));
    EXPECT_EQ(CDes::DecryptText(hex, key, 8), QStringLiteral("密码Pw1"));
    EXPECT_EQ(CDes::DecryptText(hex.toLower(), key, 8), QStringLiteral("密码Pw1"));
    EXPECT_NE(CDes::DecryptText(hex, QStringLiteral("other"), 8), QStringLiteral("密码Pw1"));
    // An empty password is stored as an empty text and comes back empty.
    EXPECT_EQ(CDes::EncryptText(QString(), key, 8), QString());
    EXPECT_EQ(CDes::DecryptText(QString(), key, 8), QString());
    // Damaged stored texts decipher to something, never crash.
    CDes::DecryptText(QStringLiteral("不是十六进制的文字"), key, 8);
    CDes::DecryptText(QString(5000, QLatin1Char('F')), key, 8);
    EXPECT_EQ(CDes::DecryptText(QString(5000, QLatin1Char('F')), key, 8), QString());
    // A 64-byte field, the longest the client enciphers.
    const QString longPassword(64, QLatin1Char('x'));
    EXPECT_EQ(CDes::DecryptText(CDes::EncryptText(longPassword, key, 8), key, 8), longPassword);
}
