#pragma once
// The scheduled SMS kept on the server: the list request (97), its search (2123), the delete
// request (98) and their replies. Packed, little-endian; texts UTF-16, zero-terminated.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sms::boxes {

#pragma pack(push, 1)
struct ScheduledSmsRecord {
    int32_t ID;
    uint8_t Reserved[128];
    char16_t Name[32];
    char16_t Mobile[32];
    SYSTEMTIME SubmitTime;
    SYSTEMTIME SendTime;
    char16_t Msg[180];
};

struct ScheduledListRequest {
    int32_t CorpID;
    int32_t UserID;
};

struct ScheduledListReplyHeader {
    int32_t Done;
    int32_t Total;
    int32_t Count;
};

struct FindScheduledSmsRequest {
    int32_t CorpID;
    int32_t UserID;
    int32_t TimeType;
    SYSTEMTIME Start;
    SYSTEMTIME End;
    char16_t Mobile[32];
    char16_t Msg[160];
};
#pragma pack(pop)

static_assert(sizeof(ScheduledSmsRecord) == 652);
static_assert(offsetof(ScheduledSmsRecord, Name) == 132);
static_assert(offsetof(ScheduledSmsRecord, Mobile) == 196);
static_assert(offsetof(ScheduledSmsRecord, SubmitTime) == 260);
static_assert(offsetof(ScheduledSmsRecord, SendTime) == 276);
static_assert(offsetof(ScheduledSmsRecord, Msg) == 292);
static_assert(sizeof(ScheduledListRequest) == 8);
static_assert(sizeof(ScheduledListReplyHeader) == 12);
static_assert(sizeof(FindScheduledSmsRequest) == 428);
static_assert(offsetof(FindScheduledSmsRequest, Start) == 12);
static_assert(offsetof(FindScheduledSmsRequest, End) == 28);
static_assert(offsetof(FindScheduledSmsRequest, Mobile) == 44);
static_assert(offsetof(FindScheduledSmsRequest, Msg) == 108);

// One reply 97 or 2123: the progress and the rows the body really holds (a count beyond the
// body is cut to the whole records present).
struct ScheduledListReply {
    int32_t done = 0;
    int32_t total = 0;
    std::vector<ScheduledSmsRecord> rows;
};
std::optional<ScheduledListReply> ReadScheduledListReply(QByteArrayView body);

// One scheduled message named by request 98 or its reply.
struct ScheduledRef {
    int32_t id = 0;
    int32_t row = 0;
    bool operator==(const ScheduledRef&) const = default;
};
QByteArray MakeScheduledListRequest(int32_t corpId, int32_t userId);
QByteArray MakeScheduledDeleteRequest(int32_t corpId, int32_t userId, const std::vector<ScheduledRef>& refs);
// Reply 98 (and the stand-in's reading of request 98, from offset 8): the pairs the body
// really holds.
std::vector<ScheduledRef> ReadScheduledRefs(QByteArrayView body, qsizetype countOffset = 0);

// The search: time type 0 none, 1 submit time, 2 scheduled time; both times zero for type 0.
struct ScheduledSearch {
    int32_t timeType = 0;
    QDateTime start, end;
    QString mobile;   // at most 12 characters
    QString msg;      // at most 20 characters
};
QByteArray MakeFindScheduledRequest(int32_t corpId, int32_t userId, const ScheduledSearch& search);

// The number column: characters 5 to 8 masked when `hide` and the number is longer than 9
// characters, then "-" and the name when there is one.
QString ScheduledNumberText(const QString& mobile, const QString& name, bool hide);
// "%04d.%02d.%02d %02d:%02d" of the fields as they come (no validity check).
QString FormatRawTime(const SYSTEMTIME& time);

}  // namespace sms::boxes
