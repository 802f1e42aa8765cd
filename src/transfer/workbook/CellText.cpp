#include "transfer/workbook/CellText.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace workbook {

QString NumberText(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

double ParseNumber(QStringView text, bool* ok)
{
    text = text.trimmed();
    // The usual stored forms -- an optional minus, digits with at most one point, an optional
    // exponent -- go through std::from_chars, which rounds exactly as the locale's reader does;
    // anything else (a plus sign, inf, nan, a value out of range) is left to QString::toDouble.
    char ascii[64];
    const qsizetype n = text.size();
    bool plain = n > 0 && n <= qsizetype(sizeof ascii);
    bool digits = false, point = false, exponent = false;
    for (qsizetype i = 0; plain && i < n; ++i) {
        const char16_t c = text[i].unicode();
        const bool afterExponent = exponent && (text[i - 1] == u'e' || text[i - 1] == u'E');
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'-' || c == u'+') {
            plain = (c == u'-' && i == 0) || afterExponent;
        } else if (c == u'.') {
            plain = !point && !exponent;
            point = true;
        } else if (c == u'e' || c == u'E') {
            plain = digits && !exponent && i + 1 < n;
            exponent = true;
        } else {
            plain = false;
        }
        ascii[i] = char(c);
    }
    if (plain && digits) {
        double value = 0;
        const auto [end, error] = std::from_chars(ascii, ascii + n, value);
        if (error == std::errc() && end == ascii + n) {
            *ok = true;
            return value;
        }
    }
    return text.toDouble(ok);
}

QString SerialDateText(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return {};
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60)
        // The 1900 system counts a 29 February 1900 that never was: before it the days run
        // from 31 December 1899.
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    if (!date.isValid() || date.year() > 9999)
        return {};
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (seconds != 0) {
        text += QStringLiteral(" %1:%2:%3")
                    .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

QString DropMidnight(const QString& dateTime)
{
    if (dateTime.size() == 19 && dateTime.endsWith(QLatin1String(" 00:00:00")))
        return dateTime.left(10);
    return dateTime;
}

bool IsBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool IsDateFormatCode(QStringView code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch == u';')
            return false;   // only the first section counts
        if (ch == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                return false;
            i = end;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;   // the next character is shown as it is (or is padding)
        } else if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                return false;
            // Elapsed time ([h], [mm], [ss]) is a time; colours, conditions and locales are not.
            const QStringView inner = code.mid(i + 1, end - i - 1);
            if (!inner.isEmpty()) {
                const QChar first = inner[0].toLower();
                bool same = true;
                for (QChar c : inner)
                    same = same && c.toLower() == first;
                if (same && (first == u'h' || first == u'm' || first == u's'))
                    return true;
            }
            i = end;
        } else {
            const QChar lower = ch.toLower();
            if (lower == u'd' || lower == u'm' || lower == u'y' || lower == u'h' || lower == u's')
                return true;
        }
    }
    return false;
}

}  // namespace workbook
