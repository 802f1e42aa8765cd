#pragma once
// Text and number helpers used across the client: SQL quote doubling, trimming, substring
// removal, delimited fields, the number checks of the SMS, MMS and fax lists, mobile number
// normalisation, cutting a message into SMS parts, the password rules, and the hex and GSM
// 7-bit helpers of the modem link.
//
// Some helpers work in fixed buffers and keep their limits: a text at or above the limit is
// refused (the function changes nothing and reports false) instead of being cut.
//   SqlQuoteInPlace, RemoveSubString   texts (and the removed part) below 4096 characters
//   IsValidNumber, IsMobileNumber,     numbers below 256 characters; longer ones are invalid
//   IsFixedLineNumber
//   NormalizeMobile                    looks at the first 30 characters only
// Character classes are plain ASCII: digits, 'A'-'Z', 'a'-'z', and the password specials
// 33-47, 58-64, 91-96, 123-126.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

inline constexpr int kTextWorkChars = 4096;      // SqlQuoteInPlace, RemoveSubString
inline constexpr int kNumberWorkChars = 256;     // the three number checks
inline constexpr int kNormalizeMobileChars = 30;

// A copy with every "'" doubled.
QString SqlQuote(const QString& text);
// The same in place; false (text unchanged) for a text of kTextWorkChars characters or more.
bool SqlQuoteInPlace(QString& text);

// The part of a path after its last "\" or "/" (a path may come with either separator).
QString FileNamePart(const QString& path);

// Removes trailing, then leading U+0020 in place (tabs and other white space stay).
QString& TrimSpaces(QString& text);

// Drops every occurrence of part, scanning from the left; occurrences never overlap
// ("aaa" less "aa" leaves "a"). An empty part removes nothing. False, text unchanged, when
// the text or the part has kTextWorkChars characters or more.
bool RemoveSubString(QString& text, QStringView part);

// Ends the text at character byteCount / 2 (byteCount counts bytes of UTF-16). A negative
// count changes nothing.
void TruncateByBytes(QString& text, int byteCount);

// Field `index` (0-based) of the first n characters of source (n <= 0: all), split at
// separator; no quoting. True when that field ended with a separator. False when the text
// ended first; destination then holds the characters behind the last separator, so an index
// beyond the last field gives the last field.
bool GetDelimitedField(QStringView source, QString& destination, int index, QChar separator, int n = 0);

// Appends every piece between separators (empty pieces included) and the rest behind the
// last separator when it is not empty; returns the number appended. "a,,b" gives a, "", b;
// "a,b," gives a, b. An empty separator appends the whole text when it is not empty.
int SplitStringToArray(QStringList& array, const QString& text, const QString& separator);

// Number checks. The first n characters (n <= 0: all) must be digits or '+'; the length
// rules look at the whole text.
// SMS lists: "11".."19" needs exactly 11 characters, "0" 11 or 12, any other start (and the
// empty text) passes.
bool IsValidNumber(QStringView number, int n = 0);
// MMS lists and quick SMS: at least 6 characters (n, or the length when n <= 0); "11".."19"
// needs exactly 11 characters; a leading "0" is refused.
bool IsMobileNumber(QStringView number, int n = 0);
// Fax list: starts with "0" and has 11 or 12 characters.
bool IsFixedLineNumber(QStringView number, int n = 0);

// Strips "+86", "0086", "86", "+", "00" (first match in that order), or the trunk zero of
// "012".."019", from the first 30 characters; the rest of those 30 characters is the result.
// Without a match the number stays whole.
void NormalizeMobile(QString* number);                 // in place
QString NormalizeMobile(const QString& number);        // a normalised copy

// Part `part` (1-based; <= 0 means 1) of text cut into parts of partLength characters
// (<= 0: one part). Stores the part count (rounded up) in *partCount unless the text is empty;
// copies the part into destination and returns its length, or returns 0 (destination
// untouched) for an empty text or a part beyond the last.
int GetTextPart(QStringView text, QString& destination, int part, int partLength, int* partCount);

// The program's build date as "YYYY-MM-DD".
QString GetBuildDate();
// The same from a compiler date text such as "Jan  5 2024"; empty when it cannot be read.
QString FormatBuildDate(const char* compilerDate);

// True when the password passes: at least minLength characters, only ASCII letters, digits
// and specials, and for level 0 upper case, lower case and digits, for level 1 also a
// special. Otherwise false and message holds the reason.
bool CheckPasswordStrength(const QString& password, QString& message, int minLength, int level);

// A password for a new account: an upper-case letter (not 'O'), a lower-case letter (not
// 'o'), a special when asked, then digits, cut to `length`; never shorter than the two or
// three letters and specials, never longer than what was drawn (at most 23 characters).
QString GenerateRandomPassword(int length, bool withSpecial);

// Hex and modem helpers.
int HexDigitValue(QChar c);                  // 0-9, a-f, A-F; anything else 0
int HexPairToInt(QStringView text);          // the first two characters; missing ones count 0
QByteArray HexToBytes(QStringView hex);      // pairs to bytes; an odd last digit is ignored
QString HexToWideChars(QStringView hex);     // pairs to characters 0..255
void SwapCharPairs(QString& text);           // swaps characters 0/1, 2/3, ...; an odd last one stays
// 1-based position of the first occurrence of part that starts within the first n
// characters of text (n <= 0: all); 0 when there is none or part is empty.
int FindSubString(QStringView text, QStringView part, int n = 0);
// Unpacks GSM 7-bit packed octets (3GPP TS 23.038) into one septet per byte. octetCount <= 0
// means up to the first zero byte; a count beyond the data is cut to it. Returns the number
// of septets (octetCount * 8 / 7).
int Gsm7BitDecode(QByteArrayView octets, QByteArray& septets, int octetCount = 0);
// Packs septets (one per byte, septetCount <= 0: all) the same way and writes each octet as
// upper-case hex. Returns the number of hex characters.
int Gsm7BitEncodeHex(QByteArrayView septets, QString& hex, int septetCount = 0);
