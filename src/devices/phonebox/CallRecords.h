#pragma once
// The call records the platform keeps for an enterprise's phone boxes, and how every list of
// calls shows one. The client never stores calls in its own database.
//
// All records are packed little-endian; wide fields are NUL-terminated UTF-16.
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace phonebox {

#pragma pack(push, 1)

// One call, 1664 bytes.
struct _ANS_UBox_CallLog {
    int32_t RecordID;          // +0    given by the platform (> 0)
    int32_t CorpID;            // +4    enterprise of the user who handled the call
    int32_t UserID;            // +8
    char16_t LoginName[32];    // +12   shown as 处理人
    int32_t Answered;          // +76   0 missed
    int32_t Direction;         // +80   0 incoming, 1 outgoing
    SYSTEMTIME CallTime;       // +84   local time the call window opened
    char16_t Region[32];       // +100  归属地
    char16_t Number[32];       // +164
    char16_t CallType[32];     // +228
    int32_t Duration;          // +292  seconds
    char16_t Notes[512];       // +296
    int32_t BookKind;          // +1320 0 public, 1 private
    int32_t ContactID;         // +1324 0 none
    char16_t ContactName[32];  // +1328
    char16_t Company[72];      // +1392
    int32_t RecordingSize;     // +1536 bytes of the recording at the platform, 0 none
    int32_t RecordingReceived; // +1540 complete when equal to RecordingSize
    uint8_t Unused[120];       // +1544
};

// One call type of the caller-lookup reply, 128 bytes.
struct _ANS_UBox_CallType {
    char16_t Name[64];
};

// One call type of the call-type lists, 196 bytes.
struct _ANS_UBox_GetTypeData {
    int32_t Reserved;          // +0   not read; 0 in entries the client builds
    char16_t Name[32];         // +4
    int32_t Position;          // +68  from 0 (the client fills it when it sends the order)
    uint8_t Unused[124];       // +72
};

#pragma pack(pop)

static_assert(sizeof(_ANS_UBox_CallLog) == 1664);
static_assert(offsetof(_ANS_UBox_CallLog, LoginName) == 12);
static_assert(offsetof(_ANS_UBox_CallLog, Answered) == 76);
static_assert(offsetof(_ANS_UBox_CallLog, Direction) == 80);
static_assert(offsetof(_ANS_UBox_CallLog, CallTime) == 84);
static_assert(offsetof(_ANS_UBox_CallLog, Region) == 100);
static_assert(offsetof(_ANS_UBox_CallLog, Number) == 164);
static_assert(offsetof(_ANS_UBox_CallLog, CallType) == 228);
static_assert(offsetof(_ANS_UBox_CallLog, Duration) == 292);
static_assert(offsetof(_ANS_UBox_CallLog, Notes) == 296);
static_assert(offsetof(_ANS_UBox_CallLog, BookKind) == 1320);
static_assert(offsetof(_ANS_UBox_CallLog, ContactID) == 1324);
static_assert(offsetof(_ANS_UBox_CallLog, ContactName) == 1328);
static_assert(offsetof(_ANS_UBox_CallLog, Company) == 1392);
static_assert(offsetof(_ANS_UBox_CallLog, RecordingSize) == 1536);
static_assert(offsetof(_ANS_UBox_CallLog, RecordingReceived) == 1540);
static_assert(offsetof(_ANS_UBox_CallLog, Unused) == 1544);
static_assert(sizeof(_ANS_UBox_CallType) == 128);
static_assert(sizeof(_ANS_UBox_GetTypeData) == 196);
static_assert(offsetof(_ANS_UBox_GetTypeData, Name) == 4);
static_assert(offsetof(_ANS_UBox_GetTypeData, Position) == 68);

// Header of the request that stores a call: the record follows it, then 128 zero bytes.
inline constexpr int kStoreCallHeaderBytes = 12;

// The image lists of call records hold the icons 414..417 in this order.
inline constexpr int kCallImageResources[4] = {414, 415, 416, 417};

// The columns of the call-log page and a contact's call log.
inline constexpr char16_t kCallLogColumns[] =
    u"序号,50;处理人,90;方向,60;状态,60;来电号码,100;归属地,100;来电时间,130;通话时长,80;姓名,90;来电单位,150;通话类型,120;备注,200;";

// A call record from the start of `bytes`; nothing when fewer than 1664 bytes are there.
std::optional<_ANS_UBox_CallLog> ReadCallLog(QByteArrayView bytes);

// Image 0 incoming answered, 1 incoming missed, 2 outgoing answered, 3 outgoing missed.
int CallImage(const _ANS_UBox_CallLog& record);
// "%04d.%02d.%02d %02d:%02d".
QString CallTimeText(const SYSTEMTIME& time);
// "%02d:%02d:%02d"; the hours count modulo 24. A negative duration shows as 00:00:00.
QString CallDurationText(int seconds);
QString CallDirectionText(int direction);   // "呼入" for 0, "呼出" otherwise
QString CallStateText(int answered);        // "未接" for 0, "已接" otherwise

// The texts of the columns after 序号, in column order: login name, direction, state,
// number, region, time, duration, contact name, company, call type, notes.
QStringList CallRowTexts(const _ANS_UBox_CallLog& record);

// A wide field of a packed record, read byte-wise: `offset` and `chars` of the field.
template <typename Record>
QString RecordText(const Record& record, size_t offset, size_t chars)
{
    return platform::ReadWide(reinterpret_cast<const char*>(&record) + offset, chars);
}
#define PHONEBOX_TEXT(record, field) \
    ::phonebox::RecordText((record), offsetof(std::decay_t<decltype(record)>, field), \
                           sizeof(std::decay_t<decltype(record)>::field) / sizeof(char16_t))

}  // namespace phonebox
