#pragma once
// The SMS lottery's log (reply 237) and the region lookup's request 2014.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace small {

#pragma pack(push, 1)
struct CJLogEntry {
    int32_t ID;
    SYSTEMTIME Time;
    char16_t Text[512];
};
#pragma pack(pop)
static_assert(sizeof(CJLogEntry) == 1044);
static_assert(offsetof(CJLogEntry, Time) == 4);
static_assert(offsetof(CJLogEntry, Text) == 20);

// Reply 237: as many of the counted entries as the body holds whole.
std::vector<CJLogEntry> ReadLotteryLog(QByteArrayView body);
// The time column: "%04d.%02d.%02d %02d:%02d".
QString LogTimeText(const SYSTEMTIME& t);

// Request 2014 (320 bytes): the typed text at +0.
inline constexpr int kRegionRequestBytes = 320;
inline constexpr int kRegionInputChars = 16;
QByteArray MakeRegionRequest(const QString& text);

}  // namespace small
