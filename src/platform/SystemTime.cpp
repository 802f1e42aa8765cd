/*
 * Converts between QDateTime and the packed record field by field, keeping milliseconds and doing
 * no time zone conversion.
 */
#include "platform/SystemTime.h"

namespace platform {

SYSTEMTIME ToSystemTime(const QDateTime& when)
{
    SYSTEMTIME st{};
    if (!when.isValid())
        return st;
    const QDate d = when.date();
    const QTime t = when.time();
    st.wYear = static_cast<uint16_t>(d.year());
    st.wMonth = static_cast<uint16_t>(d.month());
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0.
    st.wDayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);
    st.wDay = static_cast<uint16_t>(d.day());
    st.wHour = static_cast<uint16_t>(t.hour());
    st.wMinute = static_cast<uint16_t>(t.minute());
    st.wSecond = static_cast<uint16_t>(t.second());
    st.wMilliseconds = static_cast<uint16_t>(t.msec());
    return st;
}

QDateTime FromSystemTime(const SYSTEMTIME& st)
{
    const QDate d(st.wYear, st.wMonth, st.wDay);
    const QTime t(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    // Catches fields such as 30 February or hour 24; wDayOfWeek is not consulted.
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

}  // namespace platform
