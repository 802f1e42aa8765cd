#pragma once
// Date-time and currency values with a status, as the database layer hands them out.
// COleDateTime is a calendar date and a time of day to the second, without a time zone
// (local time, as the program stores it); COleCurrency an amount in 1/10000 units.
#include "platform/SystemTime.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// A SYSTEMTIME field of a packed record, copied out or in byte by byte: such a field may lie
// at an odd address, where no reference or pointer to a SYSTEMTIME may be formed. Use the
// macros with the record, its type and the field's name.
inline SYSTEMTIME LoadSystemTime(const void* field)
{
    SYSTEMTIME value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

inline void StoreSystemTime(void* field, const SYSTEMTIME& value)
{
    std::memcpy(field, &value, sizeof value);
}

}  // namespace platform

#define PRAVLEN_SYSTEMTIME(record, type, member) \
    ::platform::LoadSystemTime(reinterpret_cast<const char*>(&(record)) + offsetof(type, member))
#define PRAVLEN_SET_SYSTEMTIME(record, type, member, value) \
    ::platform::StoreSystemTime(reinterpret_cast<char*>(&(record)) + offsetof(type, member), (value))

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // Midnight of 30 December 1899, valid (the zero date).
    COleDateTime();
    // Invalid when the fields do not form a date and time of day.
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    explicit COleDateTime(const SYSTEMTIME& time);

    static COleDateTime GetCurrentTime();           // the program clock, local time
    static COleDateTime FromQDateTime(const QDateTime& time);
    static COleDateTime Null();
    // "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (any one separator between
    // the numbers); status invalid when the text is not such a date.
    static COleDateTime Parse(const QString& text);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    // 0 on success (the value becomes valid), 1 when the fields are out of range (invalid).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    int GetYear() const { return m_date.year(); }
    int GetMonth() const { return m_date.month(); }
    int GetDay() const { return m_date.day(); }
    int GetHour() const { return m_time.hour(); }
    int GetMinute() const { return m_time.minute(); }
    int GetSecond() const { return m_time.second(); }
    int GetDayOfWeek() const { return m_date.dayOfWeek() % 7 + 1; }   // 1 = Sunday

    QDate Date() const { return m_date; }
    QTime Time() const { return m_time; }
    QDateTime ToQDateTime() const { return QDateTime(m_date, m_time); }
    // False and a zeroed record unless the value is valid.
    bool GetAsSystemTime(SYSTEMTIME& out) const;

    // strftime conventions: %Y %y %m %d %H %M %S %% (other characters copied).
    QString Format(const char* format) const;
    // "YYYY.MM.DD HH:MM", the form lists and exports show times in, or empty for a null or
    // invalid time (built digit by digit: a log page or an export writes one or two for every
    // row).
    QString ListText() const;
    // "YYYY-MM-DD HH:MM:SS": the form dates are stored and compared in, or empty for a null or
    // invalid time (built digit by digit, as ListText: every bound date and now() make one).
    QString ToDbText() const;

    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;

private:
    QDate m_date;
    QTime m_time;
    DateTimeStatus m_status = valid;
};

class COleCurrency {
public:
    enum CurrencyStatus { valid = 0, invalid = 1, null = 2 };

    COleCurrency() = default;                        // 0, valid
    COleCurrency(int64_t units, int fractionalUnits);  // units + fraction / 10000
    static COleCurrency FromRaw(int64_t tenThousandths);
    static COleCurrency Null();

    CurrencyStatus GetStatus() const { return m_status; }
    void SetStatus(CurrencyStatus status) { m_status = status; }
    int64_t Raw() const { return m_value; }          // the amount in 1/10000 units
    double ToDouble() const { return static_cast<double>(m_value) / 10000.0; }
    // Shortest decimal text: "12.5", "-3", "0.0001".
    QString ToText() const;

    bool operator==(const COleCurrency& other) const { return m_status == other.m_status && m_value == other.m_value; }

private:
    int64_t m_value = 0;
    CurrencyStatus m_status = valid;
};
