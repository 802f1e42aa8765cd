#pragma once
// Transfer encodings of mail: Base64 in 76-column lines, quoted-printable, our own "uu" line
// codec, their output-size bounds, and the decoder of RFC 2047 encoded words in header values.
//
// The pointer forms write into the caller's buffer, which must hold at least the matching
// bound; a null input, a null output or a length of 0 (or below) gives 0. Every decoder reads
// only the `length` bytes it is given, whatever they end with.
#include <QByteArray>
#include <QByteArrayView>

namespace mail {

// Output line length of Base64Encode, UUEncode and QPEncode, and divisor of the bounds.
inline constexpr int MIME_LINE_LENGTH = 76;

char HexDigit(int value);      // 0..15 → '0'..'9', 'A'..'F'
int HexValue(char digit);      // upper-case digits only: above '9' the character minus 55

// The first position below `length` (0: up to the text's NUL) at which `text` holds the
// whole `pattern` within that length; -1 when none.
int FindText(const char* text, const char* pattern, int length = 0);

int Base64EncodedLength(int n);
int Base64DecodedLength(int n);
int UUEncodedLength(int n);
int UUDecodedLength(int n);
int QPEncodedLength(int n);

int Base64Encode(const char* data, int n, char* out);   // no terminator written
int Base64Decode(const char* text, int length, char* out);
int UUEncode(const char* data, int n, char* out);       // no terminator written
int UUDecode(const char* text, int length, char* out);
int QPEncode(const char* data, int n, char* out);       // writes a terminator, not counted
int QPDecode(const char* text, int length, char* out);
// Copies `input` to `out` with every encoded word ("=?charset?B?text?=" or "?Q?", the letter
// in either case, text of at least 2 characters) replaced by its decoded bytes (in a Q word
// "_" is a blank); the charset is not applied. Writes no terminator (the caller passes a
// zeroed buffer of at least `length` bytes). Returns `length`.
int DecodeHeaderWords(const char* input, int length, char* out);

// Byte-array forms of the same codecs.
QByteArray Base64Encode(QByteArrayView data);
QByteArray Base64Decode(QByteArrayView text);
QByteArray UUEncode(QByteArrayView data);
QByteArray UUDecode(QByteArrayView text);
QByteArray QPEncode(QByteArrayView data);
QByteArray QPDecode(QByteArrayView text);
QByteArray DecodeHeaderWords(QByteArrayView input);

}  // namespace mail
