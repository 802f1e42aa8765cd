/*
 * Turns a packed call record into what a call list shows: an icon number and one text per column.
 * ReadCallLog gets the record from raw bytes, and CallRowTexts builds the row with the small
 * formatters.
 */
#include "devices/phonebox/CallRecords.h"

namespace phonebox {

std::optional<_ANS_UBox_CallLog> ReadCallLog(QByteArrayView bytes)
{
    return platform::ReadRecord<_ANS_UBox_CallLog>(bytes);
}

int CallImage(const _ANS_UBox_CallLog& record)
{
    const int32_t direction = record.Direction;
    const int32_t answered = record.Answered;
    // Direction picks the pair and a missed call adds one: an outgoing missed call gives 2 + 1 =
    // 3.
    return (direction == 0 ? 0 : 2) + (answered == 0 ? 1 : 0);
}

QString CallTimeText(const SYSTEMTIME& time)
{
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute);
}

QString CallDurationText(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Whole days drop out: 90061 seconds, 25 hours, 1 minute and 1 second, show as 01:01:01.
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}

QString CallDirectionText(int direction)
{
    return direction == 0 ? QStringLiteral("呼入") : QStringLiteral("呼出");
}

QString CallStateText(int answered)
{
    return answered == 0 ? QStringLiteral("未接") : QStringLiteral("已接");
}

QStringList CallRowTexts(const _ANS_UBox_CallLog& record)
{
    SYSTEMTIME when;
    // Copied out because the packed record guarantees no alignment, while CallTimeText takes a
    // reference to an ordinary SYSTEMTIME.
    std::memcpy(&when, reinterpret_cast<const char*>(&record) + offsetof(_ANS_UBox_CallLog, CallTime), sizeof when);
    return {
        PHONEBOX_TEXT(record, LoginName),
        CallDirectionText(record.Direction),
        CallStateText(record.Answered),
        PHONEBOX_TEXT(record, Number),
        PHONEBOX_TEXT(record, Region),
        CallTimeText(when),
        CallDurationText(record.Duration),
        PHONEBOX_TEXT(record, ContactName),
        PHONEBOX_TEXT(record, Company),
        PHONEBOX_TEXT(record, CallType),
        PHONEBOX_TEXT(record, Notes),
    };
}

}  // namespace phonebox
