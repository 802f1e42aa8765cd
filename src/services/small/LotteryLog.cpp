/*
 * Decodes the lottery log reply into entries, formats their times and builds the fixed-size region
 * request, whose unused bytes stay zero.
 */
#include "services/small/LotteryLog.h"

#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace small {

std::vector<CJLogEntry> ReadLotteryLog(QByteArrayView body)
{
    std::vector<CJLogEntry> out;
    if (body.size() < 4)
        return out;
    int32_t count = 0;
    std::memcpy(&count, body.data(), 4);
    const qsizetype room = (body.size() - 4) / qsizetype(sizeof(CJLogEntry));
    // The count comes from the body, so it is limited to the whole entries present: a count of 5
    // in 2092 bytes gives 2, and a negative count gives 0.
    const qsizetype n = std::clamp<qsizetype>(count, 0, room);
    out.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        out.push_back(*platform::ReadRecord<CJLogEntry>(body.sliced(4 + i * qsizetype(sizeof(CJLogEntry)))));
    return out;
}

QString LogTimeText(const SYSTEMTIME& t)
{
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

QByteArray MakeRegionRequest(const QString& text)
{
    QByteArray body(kRegionRequestBytes, '\0');
    platform::WriteWide(body.data(), kRegionRequestBytes / 2, text);
    return body;
}

}  // namespace small
