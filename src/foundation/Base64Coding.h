#pragma once
// Base64 with the RFC 4648 alphabet as this client writes it: every encoded text ends with
// "=" (3 bytes give "YWJj=", an empty input "="), so peers that read the client's texts see
// the same marks. The decoder skips TAB, LF, CR and blanks and stops at the first "=".
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

class CBase64Coding {
public:
    CBase64Coding();
    virtual ~CBase64Coding();

    // Decodes a narrow text. False, with bytes empty, on a character outside the alphabet,
    // "=" and the four skipped ones, or when the text ends inside a group (a text that ends
    // without "=" right after a complete group is fine, unless only white space follows it).
    bool Decode(QByteArrayView text, QByteArray& bytes);

    // Encodes length bytes at data (none when data is missing or length is not positive)
    // without line breaks. Always true.
    bool Encode(const void* data, qsizetype length, QString& text);
    // The same with CR LF after every 72 characters of complete groups. Always true.
    bool EncodeLines(QByteArrayView bytes, QString& text);

private:
    void BuildDecoderTable();

    uint8_t m_decoder[256];
};
