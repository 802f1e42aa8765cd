#pragma once
// What the platform keeps of an enterprise's MMS: the scheduled MMS (listed by 2092 in
// packets, deleted by 2093) and the MMS tasks (listed by 2067, their states changed by 2069).
// Packed, little-endian; texts UTF-16, zero-terminated in their fields.
#include "platform/SystemTime.h"
#include "sms/boxes/ScheduledSms.h"
#include "sms/boxes/SmsTasks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace faxmms::server {

#pragma pack(push, 1)
struct ScheduledMmsEntry {
    int32_t ID;
    uint8_t Reserved1[128];
    char16_t Extra[32];       // appended to the recipient after "-" when not empty
    char16_t Recipient[32];
    SYSTEMTIME SubmitTime;
    SYSTEMTIME SendTime;
    uint8_t Reserved2[4];
    char16_t Title[160];
};

struct ScheduledMmsListRequest {
    int32_t CorpID;
    int32_t UserID;
    uint8_t Reserved[64];
};

struct ScheduledMmsListHeader {
    int32_t Done;
    int32_t Total;
    int32_t Count;
    uint8_t Reserved[64];
};

struct ScheduledMmsDeleteHeader {
    int32_t CorpID;
    int32_t UserID;
    int32_t Count;
    uint8_t Reserved[64];
};

struct ScheduledMmsDeleteItem {
    int32_t ID;
    int32_t Row;
    uint8_t Reserved[16];
};

struct _ANS_PLTaskMms_SeeData {
    int32_t TaskID;
    int32_t State;
    int32_t Echo0;   // echoed at offset 0 of request 2069
    int32_t Echo4;   // echoed at offset 4 of request 2069
    uint8_t Reserved1[128];
    char16_t Title[128];
    int32_t Size;
    uint8_t Reserved2[4];
    int32_t Numbers;
    int32_t Sent;
    uint8_t Reserved3[4];
    SYSTEMTIME SendTime;
    char16_t User[32];
    SYSTEMTIME SubmitTime;
    uint8_t Reserved4[128];
};

struct MmsTaskStateRequest {
    int32_t Echo0;
    int32_t Echo4;
    int32_t TaskID;
    int32_t State;
    int32_t NewState;
    int32_t Row;
    uint8_t Reserved[404];
};
#pragma pack(pop)

static_assert(sizeof(ScheduledMmsEntry) == 616);
static_assert(offsetof(ScheduledMmsEntry, Extra) == 132);
static_assert(offsetof(ScheduledMmsEntry, Recipient) == 196);
static_assert(offsetof(ScheduledMmsEntry, SubmitTime) == 260);
static_assert(offsetof(ScheduledMmsEntry, SendTime) == 276);
static_assert(offsetof(ScheduledMmsEntry, Title) == 296);
static_assert(sizeof(ScheduledMmsListRequest) == 72);
static_assert(sizeof(ScheduledMmsListHeader) == 76);
static_assert(sizeof(ScheduledMmsDeleteHeader) == 76);
static_assert(sizeof(ScheduledMmsDeleteItem) == 24);
static_assert(sizeof(_ANS_PLTaskMms_SeeData) == 644);
static_assert(offsetof(_ANS_PLTaskMms_SeeData, Title) == 144);
static_assert(offsetof(_ANS_PLTaskMms_SeeData, Size) == 400);
static_assert(offsetof(_ANS_PLTaskMms_SeeData, Numbers) == 408);
static_assert(offsetof(_ANS_PLTaskMms_SeeData, Sent) == 412);
static_assert(offsetof(_ANS_PLTaskMms_SeeData, SendTime) == 420);
static_assert(offsetof(_ANS_PLTaskMms_SeeData, User) == 436);
static_assert(offsetof(_ANS_PLTaskMms_SeeData, SubmitTime) == 500);
static_assert(sizeof(MmsTaskStateRequest) == 428);

// ---- Scheduled MMS.
QByteArray MakeScheduledMmsListRequest(int32_t corpId, int32_t userId);

// One reply 2092: the progress and the entries the body really holds (a count beyond the
// body is cut to the whole entries present; a negative count is none).
struct ScheduledMmsList {
    int32_t done = 0;
    int32_t total = 0;
    std::vector<ScheduledMmsEntry> entries;
};
std::optional<ScheduledMmsList> ReadScheduledMmsList(QByteArrayView body);

// One scheduled MMS named by request 2093 or its reply: laid out as a scheduled SMS.
using ScheduledMmsRef = sms::boxes::ScheduledRef;
QByteArray MakeScheduledMmsDeleteRequest(int32_t corpId, int32_t userId, const std::vector<ScheduledMmsRef>& refs);
// The items of reply 2093 (count at +0, items from +68) the body really holds.
std::vector<ScheduledMmsRef> ReadScheduledMmsDeleteReply(QByteArrayView body);
// The items of request 2093 (count at +8, items from +76) the body really holds.
std::vector<ScheduledMmsRef> ReadScheduledMmsDeleteRequest(QByteArrayView body);

// The recipient cell: the recipient, then "-" and the extra text when there is one.
QString ScheduledMmsRecipient(const ScheduledMmsEntry& entry);

// ---- MMS tasks.
// Offset of the first record in reply 2067.
constexpr qsizetype kMmsTaskListEntriesAt = 260;

QByteArray MakeListMmsTasksRequest(int32_t corpId);
// The records of reply 2067 the body really holds; nothing for a body without its count.
std::optional<std::vector<_ANS_PLTaskMms_SeeData>> ReadMmsTaskList(QByteArrayView body);
QByteArray MakeMmsTaskStateRequest(const _ANS_PLTaskMms_SeeData& task, int32_t newState, int32_t row);
// "%.1fk" of the size in bytes.
QString MmsSizeText(int32_t bytes);

}  // namespace faxmms::server
