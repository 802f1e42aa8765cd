/*
 * Holds a date and time to the second together with a status, and money as a count of
 * ten-thousandths, and turns both into text. Date parts from the constructors, Parse and
 * FromQDateTime all pass through SetDateTime, which checks their range and sets the status. The
 * date's text functions return an empty string unless that status is valid.
 */
#include "platform/OleDateTime.h"

#include "platform/Clock.h"

#include <cstdlib>

// Julian day 2415019 is 30 December 1899; a constant, as every empty value of the database
// layer makes one of these.
COleDateTime::COleDateTime()
    : m_date(QDate::fromJulianDay(2415019)), m_time(0, 0, 0)
{
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& time)
{
    SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return FromQDateTime(platform::Clock::Now());
}

COleDateTime COleDateTime::FromQDateTime(const QDateTime& time)
{
    COleDateTime result;
    if (!time.isValid()) {
        result.m_status = invalid;
        return result;
    }
    // Milliseconds are dropped, and the date and time are taken as the QDateTime shows them, with
    // no time zone conversion.
    const QTime t = time.time();
    result.SetDateTime(time.date().year(), time.date().month(), time.date().day(), t.hour(), t.minute(), t.second());
    return result;
}

COleDateTime COleDateTime::Null()
{
    COleDateTime result;
    result.m_status = null;
    return result;
}

COleDateTime COleDateTime::Parse(const QString& text)
{
    COleDateTime result;
    // Starts out invalid so that each early return below reports a failure; only SetDateTime can
    // make it valid.
    result.m_status = invalid;
    const QString t = text.trimmed();
    const int n = int(t.size());
    auto digit = [&](int i) { return i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); };
    // The stored form first: "YYYY-MM-DD HH:MM:SS".
    if (n == 19 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-') && t[10] == QLatin1Char(' ')
        && t[13] == QLatin1Char(':') && t[16] == QLatin1Char(':')) {
        // Gives -1 at the first character that is not a digit, so "2024-0x-05 08:30:00" stays
        // invalid.
        auto num = [&](int at, int len) {
            int v = 0;
            for (int i = at; i < at + len; ++i) {
                if (!digit(i))
                    return -1;
                v = v * 10 + (t[i].unicode() - '0');
            }
            return v;
        };
        const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
        if (y >= 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && s >= 0)
            result.SetDateTime(y, mo, d, h, mi, s);
        // A text of this shape is decided here, valid or not, and is not tried as the looser form
        // below.
        return result;
    }
    // Up to six numbers (year, month, day, hour, minute, second), one separator between them:
    // '-', '/' or '.' in the date, ':' in the time, a blank or 'T' between date and time.
    int parts[6] = {0, 0, 0, 0, 0, 0};
    int count = 0;
    int i = 0;
    while (count < 6) {
        // Catches an empty text and a separator with no number after it, as in "2024-3-".
        if (!digit(i))
            return result;
        int v = 0;
        int len = 0;
        // Five digits at most keep v far from overflow; a sixth then stands where a separator is
        // expected and fails the text.
        while (digit(i) && len < 5) {
            v = v * 10 + (t[i].unicode() - '0');
            ++i;
            ++len;
        }
        parts[count++] = v;
        if (i >= n)
            break;
        const QChar sep = t[i];
        const bool dateSep = sep == QLatin1Char('-') || sep == QLatin1Char('/') || sep == QLatin1Char('.');
        const bool middle = sep == QLatin1Char(' ') || sep == QLatin1Char('T');
        // count is the number of parts read so far: after one or two a date separator must follow,
        // after three a blank or 'T', then colons. "2024/3/5 8:30" passes here with counts 1 to 4
        // and ends the loop at 5.
        if (count < 3 ? !dateSep : count == 3 ? !middle : sep != QLatin1Char(':')) {
            // fractions of a second are dropped
            if (count == 6 && sep == QLatin1Char('.'))
                break;
            return result;
        }
        ++i;
    }
    // The fraction is skipped, not rounded: "2024-3-5 8:30:15.9" gives second 15.
    if (count == 6 && i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (digit(i))
            ++i;
    }
    // Leftover characters fail the text, and so does an hour without minutes (count 4) or a date
    // without its day (count 2). Time parts not given stay 0.
    if (i < n || (count != 3 && count != 5 && count != 6))
        return result;
    result.SetDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    return result;
}

// Returns 0 on success and 1 on failure. Rejected parts change only the status; the former date
// and time stay in the object. QDate checks the calendar, so 29 February is taken for 2024 and
// refused for 2023.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (year < 100 || year > 9999 || !date.isValid() || !time.isValid()) {
        m_status = invalid;
        return 1;
    }
    m_date = date;
    m_time = time;
    m_status = valid;
    return 0;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& out) const
{
    out = SYSTEMTIME{};
    if (m_status != valid)
        return false;
    out.wYear = uint16_t(m_date.year());
    out.wMonth = uint16_t(m_date.month());
    // QDate counts Monday as 1 to Sunday as 7, SYSTEMTIME Sunday as 0 to Saturday as 6; the
    // remainder turns 7 into 0 and leaves the rest.
    out.wDayOfWeek = uint16_t(m_date.dayOfWeek() % 7);
    out.wDay = uint16_t(m_date.day());
    out.wHour = uint16_t(m_time.hour());
    out.wMinute = uint16_t(m_time.minute());
    out.wSecond = uint16_t(m_time.second());
    return true;
}

namespace {

// "YYYY.MM.DD HH:MM" with `separator` between the parts of the date and ":SS" after it when
// `seconds`, built digit by digit (a log page or an export makes one or two for every row,
// every bound date one); the year from 0 to 9999.
QString DigitText(int year, int month, int day, const QTime& time, char16_t separator, bool seconds)
{
    // Room for the longest form without a terminating zero, hence the explicit lengths given to
    // fromUtf16.
    char16_t text[19];
    // Fills from the right and pads with zeros: 7 in two digits writes '7', then '0' before it.
    // Digits beyond the width are lost, so the year must be below 10000.
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, year, 4);
    text[4] = separator;
    put(5, month, 2);
    text[7] = separator;
    put(8, day, 2);
    text[10] = u' ';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    if (!seconds)
        return QString::fromUtf16(text, 16);
    text[16] = u':';
    put(17, time.second(), 2);
    return QString::fromUtf16(text, 19);
}

}  // namespace

QString COleDateTime::ListText() const
{
    if (m_status != valid)
        return {};
    int year = 0, month = 0, day = 0;
    m_date.getDate(&year, &month, &day);
    if (year < 0 || year > 9999)
        return QString::asprintf("%04d.%02d.%02d %02d:%02d", year, month, day, m_time.hour(), m_time.minute());
    return DigitText(year, month, day, m_time, u'.', false);
}

QString COleDateTime::ToDbText() const
{
    if (m_status != valid)
        return {};
    int year = 0, month = 0, day = 0;
    m_date.getDate(&year, &month, &day);
    if (year < 0 || year > 9999)
        return Format("%Y-%m-%d %H:%M:%S");
    return DigitText(year, month, day, m_time, u'-', true);
}

QString COleDateTime::Format(const char* format) const
{
    QString out;
    if (!format || m_status != valid)
        return out;
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    for (const char* p = format; *p; ++p) {
        // A '%' that ends the format has no code after it and is copied as it stands.
        if (*p != '%' || !p[1]) {
            out += QLatin1Char(*p);
            continue;
        }
        ++p;
        switch (*p) {
        case 'Y': out += QString::number(m_date.year()).rightJustified(4, QLatin1Char('0')); break;
        case 'y': out += two(m_date.year() % 100); break;
        case 'm': out += two(m_date.month()); break;
        case 'd': out += two(m_date.day()); break;
        case 'H': out += two(m_time.hour()); break;
        case 'M': out += two(m_time.minute()); break;
        case 'S': out += two(m_time.second()); break;
        case '%': out += QLatin1Char('%'); break;
        // An unknown code keeps its percent sign: "%j" comes out as "%j".
        default:
            out += QLatin1Char('%');
            out += QLatin1Char(*p);
            break;
        }
    }
    return out;
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    if (m_status != other.m_status)
        return false;
    // Two null or two invalid values are equal whatever date they still hold.
    if (m_status != valid)
        return true;
    return m_date == other.m_date && m_time == other.m_time;
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    if (m_date != other.m_date)
        return m_date < other.m_date;
    return m_time < other.m_time;
}

// The fraction counts ten-thousandths, not hundredths: 12 and 3400 make 123400, which is 12.34. A
// negative amount needs the sign on both: -1 and -5000 make -1.5.
COleCurrency::COleCurrency(int64_t units, int fractionalUnits)
    : m_value(units * 10000 + fractionalUnits)
{
}

COleCurrency COleCurrency::FromRaw(int64_t tenThousandths)
{
    COleCurrency c;
    c.m_value = tenThousandths;
    return c;
}

COleCurrency COleCurrency::Null()
{
    COleCurrency c;
    c.m_status = null;
    return c;
}

QString COleCurrency::ToText() const
{
    const bool negative = m_value < 0;
    // Negated as unsigned, since the lowest int64_t has no positive counterpart and signed
    // negation would overflow.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(m_value) : uint64_t(m_value);
    QString text = QString::number(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction) {
        // Padding must come before the trailing zeros go: raw 10500 leaves fraction 500, which
        // becomes "0500", then "05", giving "1.05".
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}
