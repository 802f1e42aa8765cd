/*
 * Classifies cell texts, reads their values and sorts row numbers by them. Sorting first turns
 * each cell into a key that holds its class and its parsed number, date or leading text units, so
 * the many comparisons do not parse again. Single comparisons use the same keys and therefore give
 * the same order. The number and date readers are also callable on their own; apart from the
 * integer and number readers, which skip leading blanks, they expect text that is already trimmed.
 */
#include "foundation/ReportSort.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace report {
namespace {

// Accepts ASCII digits only. QChar::isDigit would also take digits of other scripts, which the
// arithmetic with '0' in the readers cannot convert.
bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Reads up to `maxDigits` digits at `pos`; false when there is none.
bool ReadNumber(QStringView s, qsizetype& pos, int maxDigits, int& value)
{
    // Digits beyond maxDigits stay unread, so the caller's next separator or end check meets them
    // and rejects the text: "123:00" fails as a time at the "3".
    int digits = 0;
    value = 0;
    while (pos < s.size() && IsDigit(s.at(pos)) && digits < maxDigits) {
        value = value * 10 + (s.at(pos).unicode() - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// Leaves pos alone on a mismatch, which lets callers use it for optional parts too.
bool Expect(QStringView s, qsizetype& pos, QChar c)
{
    if (pos < s.size() && s.at(pos) == c) {
        ++pos;
        return true;
    }
    return false;
}

// "H:MM[:SS[.fff]]" from `pos` to the end; milliseconds of the day.
std::optional<int64_t> ParseTime(QStringView s, qsizetype pos)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!ReadNumber(s, pos, 2, h) || !Expect(s, pos, u':') || !ReadNumber(s, pos, 2, m))
        return std::nullopt;
    if (Expect(s, pos, u':')) {
        if (!ReadNumber(s, pos, 2, sec))
            return std::nullopt;
        if (Expect(s, pos, u'.')) {
            int fraction = 0;
            qsizetype start = pos;
            if (!ReadNumber(s, pos, 3, fraction))
                return std::nullopt;
            // Scales a short fraction to milliseconds: ".5" becomes 500 and ".05" becomes 50.
            for (qsizetype d = pos - start; d < 3; ++d)
                fraction *= 10;
            ms = fraction;
        }
    }
    // The whole text must be used up, so "12:30x" is no time. The limits keep the result below one
    // day, 86400000 ms, which DateOfText relies on when it divides the time away.
    if (pos != s.size() || h > 23 || m > 59 || sec > 59)
        return std::nullopt;
    return ((int64_t(h) * 60 + m) * 60 + sec) * 1000 + ms;
}

// The kind tells which union member is valid; an empty cell has the prefix 0. The text pointer
// refers to the caller's characters and owns nothing, so a key must not outlive them.
struct SortKey {
    union {
        double number;
        int64_t date;
        uint64_t prefix;   // first four code units of a text, for a quick first look
    };
    const char16_t* text;
    uint32_t length;
    int32_t row;
    CellKind kind;
};

SortKey MakeKey(QStringView cell, int row)
{
    SortKey key;
    const QStringView t = TrimmedCell(cell);
    key.text = reinterpret_cast<const char16_t*>(t.utf16());
    key.length = static_cast<uint32_t>(t.size());
    key.row = row;
    key.prefix = 0;
    key.kind = CellKind::Text;
    if (t.isEmpty()) {
        key.kind = CellKind::Empty;
    } else if (IsNumberText(t)) {
        // Numbers are tried before dates: "2024.01" is a number, while "2024.01.05" has a second
        // dot and goes on to the date test. Classify uses the same order and has to stay in step.
        key.kind = CellKind::Number;
        key.number = NumberValue(t);
    } else if (auto date = DateValue(t)) {
        key.kind = CellKind::Date;
        key.date = *date;
    } else {
        // The first unit goes into the highest 16 bits, so comparing the integers compares the
        // units from left to right. "ab" becomes 0x0061006200000000.
        for (qsizetype i = 0; i < 4; ++i)
            key.prefix = (key.prefix << 16) | (i < t.size() ? t.at(i).unicode() : 0u);
    }
    return key;
}

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int CompareKeys(const SortKey& a, const SortKey& b)
{
    // Different kinds are settled here, so the cases below may read the same union member from
    // both keys.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case CellKind::Empty:
        return 0;
    case CellKind::Number:
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    case CellKind::Date:
        return a.date < b.date ? -1 : (b.date < a.date ? 1 : 0);
    case CellKind::Text:
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        // Equal first four units (missing ones read as 0): a text of four units or fewer is
        // then a prefix of the other one.
        if (a.length <= 4 || b.length <= 4)
            return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
        // Both texts are longer than four units here and agree in those four, so only the rest is
        // compared. Sign reduces the result to -1, 0 or 1.
        return Sign(QStringView(a.text + 4, a.length - 4).compare(QStringView(b.text + 4, b.length - 4), Qt::CaseSensitive));
    }
    return 0;
}

}  // namespace

// Returns a view into the same characters, not a copy. isSpace covers Unicode blanks too, such as
// the no-break space and the full-width one.
QStringView TrimmedCell(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    return text.mid(begin, end - begin);
}

// Checks only which characters occur, not that they form a number: "+" and "." pass and have the
// value 0, and "1+2" passes with the value 1.
bool IsNumberText(QStringView text)
{
    if (text.isEmpty())
        return false;
    bool dot = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsDigit(c) || c == u'+')
            continue;
        if (c == u'.' && !dot) {
            dot = true;
            continue;
        }
        if (c == u'-' && i == 0 && text.size() >= 2)
            continue;
        return false;
    }
    return true;
}

namespace {
// Skips leading blanks and reads an optional sign; true for "-".
bool SkipBlanksAndSign(QStringView text, qsizetype& pos)
{
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-'))
        return text.at(pos++) == u'-';
    return false;
}
}  // namespace

int LeadingInt(QStringView text)
{
    qsizetype pos = 0;
    const bool negative = SkipBlanksAndSign(text, pos);
    int64_t value = 0;
    while (pos < text.size() && IsDigit(text.at(pos))) {
        // Capping at 2147483648, one above INT_MAX, keeps long digit runs from overflowing and
        // still lets "-2147483648" reach INT_MIN. The same digits without a sign are clamped to
        // INT_MAX below.
        value = std::min<int64_t>(value * 10 + (text.at(pos).unicode() - '0'), int64_t(INT_MAX) + 1);
        ++pos;
    }
    return static_cast<int>(std::clamp<int64_t>(negative ? -value : value, INT_MIN, INT_MAX));
}

double NumberValue(QStringView text)
{
    // The prefix wcstod accepts from these characters: [sign] digits [. digits].
    std::string digits;
    qsizetype pos = 0;
    // The sign is kept apart from the collected digits and applied to the result at the end.
    const bool negative = SkipBlanksAndSign(text, pos);
    bool any = false;
    while (pos < text.size() && IsDigit(text.at(pos))) {
        digits += static_cast<char>(text.at(pos).unicode());
        ++pos;
        any = true;
    }
    if (pos < text.size() && text.at(pos) == u'.') {
        digits += '.';
        ++pos;
        while (pos < text.size() && IsDigit(text.at(pos))) {
            digits += static_cast<char>(text.at(pos).unicode());
            ++pos;
            any = true;
        }
    }
    if (!any)
        return 0.0;
    if (digits.front() == '.')
        digits.insert(digits.begin(), '0');
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range)
        value = HUGE_VAL;
    return negative ? -value : value;
}

std::optional<int64_t> DateValue(QStringView s)
{
    constexpr int64_t kDayMs = 86400000;
    qsizetype pos = 0;
    int y = 0, m = 0, d = 0;
    const qsizetype start = pos;
    // A year needs exactly four digits. "12:30" stops after two, so the text is read again from
    // its start as a time.
    if (!ReadNumber(s, pos, 4, y) || pos - start != 4) {
        // A time alone stands on day 0 of the date type, 1899-12-30.
        auto time = ParseTime(s, 0);
        if (!time)
            return std::nullopt;
        return QDate(1899, 12, 30).toJulianDay() * kDayMs + *time;
    }
    if (pos < s.size() && s.at(pos) == u'年') {
        ++pos;
        if (!ReadNumber(s, pos, 2, m) || !Expect(s, pos, u'月') || !ReadNumber(s, pos, 2, d))
            return std::nullopt;
        // The closing sign is optional, so the result is ignored on purpose.
        Expect(s, pos, u'日');
    } else {
        if (pos >= s.size())
            return std::nullopt;
        const QChar sep = s.at(pos);
        if (sep != u'-' && sep != u'/' && sep != u'.')
            return std::nullopt;
        ++pos;
        // The second separator must equal the first: "2024-1/5" is no date.
        if (!ReadNumber(s, pos, 2, m) || !Expect(s, pos, sep) || !ReadNumber(s, pos, 2, d))
            return std::nullopt;
    }
    // The calendar check rejects days that do not exist, such as 2024-02-30.
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    int64_t time = 0;
    if (pos < s.size()) {
        if (s.at(pos) != u' ' && s.at(pos) != u'T')
            return std::nullopt;
        // Several blanks or "T" may stand before the time, but a time must follow; "2024-01-05 "
        // with a blank left at its end gives nothing.
        while (pos < s.size() && (s.at(pos) == u' ' || s.at(pos) == u'T'))
            ++pos;
        auto t = ParseTime(s, pos);
        if (!t)
            return std::nullopt;
        time = *t;
    }
    return date.toJulianDay() * kDayMs + time;
}

std::optional<QDate> DateOfText(QStringView s)
{
    constexpr int64_t kDayMs = 86400000;
    // Eight bare digits are handled first because DateValue wants a separator after the year and
    // would refuse them.
    if (s.size() == 8 && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        const QDate date(s.left(4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt());
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    // A date needs its four-digit year first; a time alone is no date.
    if (s.size() < 4 || !std::all_of(s.begin(), s.begin() + 4, [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const auto value = DateValue(s);
    if (!value)
        return std::nullopt;
    // The value is days * 86400000 plus less than one day, and the day number is positive for
    // four-digit years, so the division yields exactly the day.
    return QDate::fromJulianDay(*value / kDayMs);
}

CellKind Classify(QStringView trimmed)
{
    if (trimmed.isEmpty())
        return CellKind::Empty;
    if (IsNumberText(trimmed))
        return CellKind::Number;
    if (DateValue(trimmed))
        return CellKind::Date;
    return CellKind::Text;
}

int CompareCells(QStringView a, QStringView b)
{
    // The row numbers are placeholders: CompareKeys does not look at them, so equal cells give 0.
    return CompareKeys(MakeKey(a, 0), MakeKey(b, 1));
}

std::vector<int> SortOrder(int count, const std::function<QStringView(int)>& cell, bool ascending)
{
    std::vector<SortKey> keys;
    // A negative count is treated as 0 and gives an empty order.
    keys.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int row = 0; row < count; ++row)
        keys.push_back(MakeKey(cell(row), row));
    // Equal cells keep their rows' order by the row number: a sort in place, without the merge
    // buffer of a stable sort (the size of the keys again, fresh memory on a list's first sort).
    if (ascending)
        std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
            const int c = CompareKeys(a, b);
            return c < 0 || (c == 0 && a.row < b.row);
        });
    else
        std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
            // Only the cells are swapped for descending order, not the row test, so equal cells
            // keep their order in both directions. "b", "a", "b" gives rows 0, 2, 1; reversing the
            // ascending result would give 2, 0, 1.
            const int c = CompareKeys(b, a);
            return c < 0 || (c == 0 && a.row < b.row);
        });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(key.row);
    return order;
}

}  // namespace report
