/*
 * Stateless text helpers, most of them working on the caller's string or on a view of it. The
 * number checks share OnlyDialCharacters and the prefix tests, which decide the length rule that
 * applies. The password generator draws its specials from the ranges that IsSpecial accepts, so
 * the strength check recognises them. The hex functions build on HexDigitValue through
 * HexPairToInt, and the two GSM functions use the same bit arithmetic in opposite directions.
 */
#include "foundation/TextHelpers.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Compares code points instead of using QChar::isDigit, which would also accept digits of other
// scripts.
bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
bool IsUpper(QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; }
bool IsLower(QChar c) { return c.unicode() >= u'a' && c.unicode() <= u'z'; }
bool IsSpecial(QChar c)
{
    // Together with the digits and letters these ranges cover 33 to 126 without a gap, so space
    // and control characters fall in no class.
    const char16_t u = c.unicode();
    return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
}

// The first n characters (n <= 0 or beyond the text: all of them).
qsizetype Leading(QStringView text, int n)
{
    return (n <= 0 || n > text.size()) ? text.size() : n;
}

// The '+' is accepted at any position, and an empty text passes.
bool OnlyDialCharacters(QStringView number, int n)
{
    const qsizetype count = Leading(number, n);
    for (qsizetype i = 0; i < count; ++i)
        if (!IsDigit(number[i]) && number[i] != u'+')
            return false;
    return true;
}

// "11" to "19": a mobile number, which has 11 digits.
bool HasMobilePrefix(QStringView number)
{
    return number.size() >= 2 && number[0] == u'1' && number[1] >= u'1' && number[1] <= u'9';
}

bool StartsWithZero(QStringView number) { return !number.isEmpty() && number[0] == u'0'; }

// How many leading characters NormalizeMobile strips from a number, 0 for none.
qsizetype MobilePrefixLength(QStringView number)
{
    // Longer prefixes must come before the shorter ones they begin with: were "00" tried before
    // "0086", "008613" would become "8613" instead of "13". One prefix at most is stripped.
    static const char16_t* const kPrefixes[] = {u"+86", u"0086", u"86", u"+", u"00"};
    for (const char16_t* prefix : kPrefixes) {
        const QStringView p(prefix);
        if (number.startsWith(p))
            return p.size();
    }
    // "013" loses its zero, while "010" and "011" keep it.
    if (number.size() >= 3 && number[0] == u'0' && number[1] == u'1' && number[2] >= u'2' && number[2] <= u'9')
        return 1;
    return 0;
}

}  // namespace

QString SqlQuote(const QString& text)
{
    // Only doubles the quotes ("it's" becomes "it''s"); the enclosing quotes are left to the
    // caller.
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return result;
}

bool SqlQuoteInPlace(QString& text)
{
    // The limit applies to the text before doubling, so the result may be longer than
    // kTextWorkChars.
    if (text.size() >= kTextWorkChars)
        return false;
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return true;
}

QString& TrimSpaces(QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    qsizetype begin = 0;
    // Bounded by end, so a text of spaces only stops at once and becomes empty.
    while (begin < end && text[begin] == u' ')
        ++begin;
    text = text.mid(begin, end - begin);
    return text;
}

bool RemoveSubString(QString& text, QStringView part)
{
    if (text.size() >= kTextWorkChars || part.size() >= kTextWorkChars)
        return false;
    // An empty part would match at each position without moving pos, and the loop below would not
    // end.
    if (part.isEmpty())
        return true;
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        // What is left is not scanned again: "aabb" less "ab" gives "ab", although the remaining
        // letters form a new match.
        if (QStringView(text).mid(pos).startsWith(part)) {
            pos += part.size();
        } else {
            result += text[pos];
            ++pos;
        }
    }
    text = result;
    return true;
}

void TruncateByBytes(QString& text, int byteCount)
{
    if (byteCount < 0)
        return;
    const qsizetype end = byteCount / 2;
    if (end < text.size())
        text.truncate(end);
}

bool GetDelimitedField(QStringView source, QString& destination, int index, QChar separator, int n)
{
    // Cleared before source is read, so source must not be a view of destination.
    destination.clear();
    const qsizetype count = Leading(source, n);
    int field = 0;
    qsizetype fieldStart = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (source[i] != separator)
            continue;
        // For "a;b;c" and index 1, the first separator makes field 1 and fieldStart 2, and the
        // second one delivers "b" with true. Index 2 or 9 runs to the end and gives "c" with
        // false.
        if (field == index) {
            destination = source.mid(fieldStart, i - fieldStart).toString();
            return true;
        }
        ++field;
        fieldStart = i + 1;
    }
    destination = source.mid(fieldStart, count - fieldStart).toString();
    return false;
}

int SplitStringToArray(QStringList& array, const QString& text, const QString& separator)
{
    if (separator.isEmpty()) {
        if (text.isEmpty())
            return 0;
        array.append(text);
        return 1;
    }
    int added = 0;
    qsizetype start = 0;
    for (qsizetype found = text.indexOf(separator, start); found >= 0; found = text.indexOf(separator, start)) {
        array.append(text.mid(start, found - start));
        ++added;
        start = found + separator.size();
    }
    // "a,b," leaves start equal to the size, so no empty last piece is added. The array is not
    // cleared first; new pieces follow what it already holds.
    if (start < text.size()) {
        array.append(text.mid(start));
        ++added;
    }
    return added;
}

bool IsValidNumber(QStringView number, int n)
{
    if (number.size() >= kNumberWorkChars || !OnlyDialCharacters(number, n))
        return false;
    // n limits only the character check above, so the whole number counts here: "12345" is refused
    // for its length, while "105" matches neither prefix rule and passes.
    if (HasMobilePrefix(number))
        return number.size() == 11;
    if (StartsWithZero(number))
        return number.size() == 11 || number.size() == 12;
    return true;
}

bool IsMobileNumber(QStringView number, int n)
{
    if (number.size() >= kNumberWorkChars)
        return false;
    const qsizetype length = n > 0 ? n : number.size();
    if (length < 6 || !OnlyDialCharacters(number, n))
        return false;
    if (HasMobilePrefix(number))
        return number.size() == 11;
    return !StartsWithZero(number);
}

bool IsFixedLineNumber(QStringView number, int n)
{
    if (number.size() >= kNumberWorkChars || !OnlyDialCharacters(number, n))
        return false;
    return StartsWithZero(number) && (number.size() == 11 || number.size() == 12);
}

void NormalizeMobile(QString* number)
{
    if (!number)
        return;
    // head is a view into *number, and toString copies the remainder before the assignment
    // replaces the text. On a match, characters beyond the first 30 are lost.
    const QStringView head = QStringView(*number).left(kNormalizeMobileChars);
    const qsizetype strip = MobilePrefixLength(head);
    if (strip > 0)
        *number = head.mid(strip).toString();
}

QString NormalizeMobile(const QString& number)
{
    QString copy = number;
    NormalizeMobile(&copy);
    return copy;
}

int GetTextPart(QStringView text, QString& destination, int part, int partLength, int* partCount)
{
    const qsizetype length = text.size();
    // Returns before *partCount is written, so a caller that may pass an empty text must
    // initialise it.
    if (length <= 0)
        return 0;
    const qsizetype m = partLength > 0 ? partLength : length;
    // Rounds up: 150 characters in parts of 70 give (150 + 69) / 70 = 3, and part 3 covers 140 to
    // 150, 10 characters. The length fallback keeps m above zero for the division.
    const qsizetype count = (length + m - 1) / m;
    if (partCount)
        *partCount = int(count);
    const qsizetype k = part > 0 ? part : 1;
    if (count < k)
        return 0;
    const qsizetype begin = (k - 1) * m;
    const qsizetype end = std::min(k * m, length);
    destination = text.mid(begin, end - begin).toString();
    return int(end - begin);
}

QString FormatBuildDate(const char* compilerDate)
{
    if (!compilerDate)
        return {};
    char month[4] = {};
    int day = 0;
    int year = 0;
    // The width 3 keeps the month within its four bytes, and %d skips the double space before a
    // one-digit day.
    if (std::sscanf(compilerDate, "%3s %d %d", month, &day, &year) != 3)
        return {};
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The length test keeps a shorter text such as "J" from matching inside the table. "Mar" is
    // found at offset 6, and 6 / 3 + 1 gives month 3.
    const char* found = std::strlen(month) == 3 ? std::strstr(kMonths, month) : nullptr;
    if (!found)
        return {};
    const int monthNumber = int(found - kMonths) / 3 + 1;
    return QString::asprintf("%04d-%02d-%02d", year, monthNumber, day);
}

QString GetBuildDate()
{
    // __DATE__ is fixed when this source is compiled, so the result does not move on when only
    // other sources are rebuilt.
    return FormatBuildDate(__DATE__);
}

bool CheckPasswordStrength(const QString& password, QString& message, int minLength, int level)
{
    if (password.size() < minLength) {
        message = QString::asprintf("密码要求%d位或%d位以上", minLength, minLength);
        return false;
    }
    bool upper = false, lower = false, digit = false, special = false;
    for (QChar c : password) {
        if (IsUpper(c))
            upper = true;
        else if (IsLower(c))
            lower = true;
        else if (IsDigit(c))
            digit = true;
        else if (IsSpecial(c))
            special = true;
        else {
            message = QStringLiteral("密码含无法识别特殊字符，如空格、回车、换行、中文等");
            return false;
        }
    }
    // Level 0 allows specials without requiring them. A level other than 0 or 1 demands no mix,
    // only the length and the known characters checked above. On success message is left as it
    // was.
    if (level == 0 && !(upper && lower && digit)) {
        message = QStringLiteral("密码必须包含大写字母、小写字母与数字");
        return false;
    }
    if (level == 1 && !(upper && lower && digit && special)) {
        message = QStringLiteral("密码必须包含大写字母、小写字母、数字与特殊字符");
        return false;
    }
    return true;
}

QString GenerateRandomPassword(int length, bool withSpecial)
{
    // Drawn from the system's secure generator, in the ranges of the C library's rand()
    // (0..32767) that shape the digits.
    QRandomGenerator* random = QRandomGenerator::system();
    auto draw = [random](int bound) { return int(random->bounded(bound)); };

    QString password;
    QChar c;
    // Drawing again, rather than replacing the letter, keeps the other 25 equally likely.
    do
        c = QChar(u'A' + draw(26));
    while (c == u'O');
    password += c;
    do
        c = QChar(u'a' + draw(26));
    while (c == u'o');
    password += c;
    if (withSpecial) {
        // The range is drawn first and the character second, so characters of the short ranges
        // come up more often: 1 in 16 for 123 to 126, 1 in 60 for 33 to 47.
        switch (draw(4)) {
        case 0: password += QChar(33 + draw(15)); break;
        case 1: password += QChar(58 + draw(7)); break;
        case 2: password += QChar(91 + draw(6)); break;
        default: password += QChar(123 + draw(4)); break;
        }
    }
    if (length > password.size()) {
        // Each number prints as 3 to 5 digits, so 12 to 20 are available. A length up to 14 is
        // therefore reached for certain; a longer one may come out short.
        password += QString::asprintf("%03d%03d%03d%03d", draw(32768), draw(32768), draw(32768), draw(32768));
        password.truncate(length);
    }
    return password;
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // The caller cannot tell an invalid character from a real '0'.
    return 0;
}

int HexPairToInt(QStringView text)
{
    const int high = text.size() > 0 ? HexDigitValue(text[0]) : 0;
    const int low = text.size() > 1 ? HexDigitValue(text[1]) : 0;
    return 16 * high + low;
}

QByteArray HexToBytes(QStringView hex)
{
    QByteArray bytes(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(HexPairToInt(hex.mid(2 * i, 2)));
    return bytes;
}

QString HexToWideChars(QStringView hex)
{
    // Each pair makes one whole character, so "4142" becomes "AB" and not the single character
    // U+4142.
    QString text(hex.size() / 2, QChar());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(HexPairToInt(hex.mid(2 * i, 2)));
    return text;
}

void SwapCharPairs(QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); i += 2)
        std::swap(text[i], text[i + 1]);
}

int FindSubString(QStringView text, QStringView part, int n)
{
    if (part.isEmpty())
        return 0;
    const qsizetype count = Leading(text, n);
    // Only the start must lie within the first n characters; the match may run past them: "cd" in
    // "abcd" with n 3 gives 3.
    for (qsizetype i = 0; i < count; ++i)
        if (text.mid(i).startsWith(part))
            return int(i + 1);
    return 0;
}

int Gsm7BitDecode(QByteArrayView octets, QByteArray& septets, int octetCount)
{
    qsizetype count;
    if (octetCount <= 0) {
        // A zero octet can occur in packed data, so such data needs an explicit octetCount.
        count = octets.indexOf('\0');
        if (count < 0)
            count = octets.size();
    } else {
        count = std::min<qsizetype>(octetCount, octets.size());
    }
    // Seven octets give eight septets. Seven packed septets also fill seven octets, so they decode
    // with an extra zero septet at the end.
    const qsizetype septetCount = count * 8 / 7;
    septets = QByteArray(septetCount, '\0');
    for (qsizetype i = 0; i < septetCount; ++i) {
        const qsizetype bit = i * 7;
        const qsizetype byte = bit / 8;
        const int shift = int(bit % 8);
        unsigned value = uint8_t(octets[byte]) >> shift;
        // At shift 0 or 1 the septet lies within one octet. Above that, its top shift - 1 bits are
        // the lowest bits of the next octet.
        if (shift > 1 && byte + 1 < count)
            value |= unsigned(uint8_t(octets[byte + 1])) << (8 - shift);
        septets[i] = char(value & 0x7F);
    }
    return int(septetCount);
}

int Gsm7BitEncodeHex(QByteArrayView septets, QString& hex, int septetCount)
{
    const qsizetype count = (septetCount <= 0) ? septets.size() : std::min<qsizetype>(septetCount, septets.size());
    // Rounded up to whole octets and zero-filled, since the loop ORs bits in: 5 septets take 35
    // bits and so 5 octets.
    QByteArray octets((count * 7 + 7) / 8, '\0');
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned value = uint8_t(septets[i]) & 0x7F;
        const qsizetype bit = i * 7;
        const qsizetype byte = bit / 8;
        const int shift = int(bit % 8);
        // For "hi" (0x68, 0x69) the low bit of the second septet lands in bit 7 of the first
        // octet, giving 0xE8; the rest becomes 0x34, so hex is "E834".
        octets[byte] = char(uint8_t(octets[byte]) | uint8_t(value << shift));
        if (shift > 1)
            octets[byte + 1] = char(uint8_t(octets[byte + 1]) | uint8_t(value >> (8 - shift)));
    }
    hex = QString::fromLatin1(octets.toHex().toUpper());
    return int(hex.size());
}

QString FileNamePart(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so a bare name starts at 0 and is returned
    // whole. A path ending in a separator gives an empty text.
    return path.mid(std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1);
}
