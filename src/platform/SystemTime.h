#pragma once
// The Windows SYSTEMTIME record: eight 16-bit fields, 16 bytes, as it travels in files and on
// the wire. All fields zero means "no date" wherever the program stores one.
#include <cstdint>

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is 16 bytes");
