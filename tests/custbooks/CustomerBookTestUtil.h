#pragma once
// Helpers of the customer-book tests.
#include "platform/SystemTime.h"

#include <cstdint>

namespace custbooktest {

// Builds a SYSTEMTIME from plain numbers for use inside expressions; weekday and milliseconds stay
// 0, and no value is range-checked.
inline SYSTEMTIME Day(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    SYSTEMTIME t{};
    t.wYear = uint16_t(y);
    t.wMonth = uint16_t(m);
    t.wDay = uint16_t(d);
    t.wHour = uint16_t(h);
    t.wMinute = uint16_t(mi);
    t.wSecond = uint16_t(s);
    return t;
}

}  // namespace custbooktest
