#pragma once
// The 16-byte date and time record that files and packets carry (eight 16-bit fields, local
// time), with conversions to and from QDateTime.
#include <QDateTime>
#include <cstdint>

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;   // 0 = Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

namespace platform {

// An invalid QDateTime gives the all-zero record.
SYSTEMTIME ToSystemTime(const QDateTime& when);
// An all-zero or impossible record gives an invalid QDateTime.
QDateTime FromSystemTime(const SYSTEMTIME& st);

}  // namespace platform
