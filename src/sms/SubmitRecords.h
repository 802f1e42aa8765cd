#pragma once
// The bodies of the SMS submissions: the batch submit (2109) with its reply, the single
// submit (101) with its reply, the task submit (2062) and the large-send notice (73). Packed,
// little-endian; texts UTF-16 with their terminator, zero-filled behind it.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sms {

#pragma pack(push, 1)
struct SmsBatchSubmitHeader {
    int32_t SubmitID;
    int32_t CorpID;
    int32_t UserID;
    int32_t LongSms;
    int32_t SplitMarks;
    int32_t MaxSmsLength;
    int32_t LongPartLength;
    int32_t SignatureFront;
    char16_t Signature[32];
    int32_t SharedTextBytes;
    int32_t Count;
    int32_t RowCount;
    uint8_t Reserved[28];
};

struct SmsBatchSubmitItem {
    int32_t Row;
    int32_t ItemID;
    int32_t Review;
    SYSTEMTIME SendTime;
    uint8_t Reserved[60];
    int32_t ReviewReason;
    char16_t Name[32];
    char16_t Mobile[32];
    int32_t TextBytes;
};

struct SmsBatchReplyHeader {
    int32_t SubmitID;
    int32_t CorpID;
    int32_t UserID;
    int32_t Count;
    char16_t Text[48];
};

struct SmsBatchReplyItem {
    int32_t Status;
    int32_t Row;
    int32_t ItemID;
    int32_t SendID;
    int32_t KF;
    char16_t SendNum[32];
};

struct SmsSubmitHeader {
    int32_t Count;
    uint8_t Reserved[32];
};

struct SmsSubmitReplyHeader {
    int32_t Count;
    char16_t Text[48];
};

struct SmsSubmitItem {
    int32_t Status;
    int32_t Row;
    int32_t ItemID;
    int32_t SendID;
    int32_t CorpID;
    int32_t UserID;
    char16_t SendNum[32];
    char16_t Name[32];
    char16_t Mobile[32];
    char16_t Text[196];
};

struct SmsTaskSubmitHeader {
    int32_t CorpID;
    int32_t UserID;
    int32_t Total;
    char16_t Text[2048];
    SYSTEMTIME Schedule;
    int32_t LongSms;
    int32_t SplitMarks;
    int32_t Count;
    int32_t KeywordHit;
    char16_t Keyword[32];
    int32_t NeedsApproval;
    uint8_t Reserved[252];
};

struct SmsTaskEntry {
    int32_t Kind;
    char16_t Name[64];
    char16_t Number[24];
    int32_t Count;
    uint8_t Reserved[64];
};

struct LargeSendNotice {
    int32_t CorpID;
    int32_t UserID;
    int32_t RowCount;
    char16_t LoginName[16];
    char16_t Text[576];
};

#pragma pack(pop)

static_assert(sizeof(SmsBatchSubmitHeader) == 136);
static_assert(offsetof(SmsBatchSubmitHeader, Signature) == 32);
static_assert(offsetof(SmsBatchSubmitHeader, SharedTextBytes) == 96);
static_assert(offsetof(SmsBatchSubmitHeader, Count) == 100);
static_assert(offsetof(SmsBatchSubmitHeader, RowCount) == 104);
static_assert(sizeof(SmsBatchSubmitItem) == 224);
static_assert(offsetof(SmsBatchSubmitItem, SendTime) == 12);
static_assert(offsetof(SmsBatchSubmitItem, ReviewReason) == 88);
static_assert(offsetof(SmsBatchSubmitItem, Name) == 92);
static_assert(offsetof(SmsBatchSubmitItem, Mobile) == 156);
static_assert(offsetof(SmsBatchSubmitItem, TextBytes) == 220);
static_assert(sizeof(SmsBatchReplyHeader) == 112);
static_assert(sizeof(SmsBatchReplyItem) == 84);
static_assert(sizeof(SmsSubmitHeader) == 36);
static_assert(sizeof(SmsSubmitReplyHeader) == 100);
static_assert(sizeof(SmsSubmitItem) == 608);
static_assert(offsetof(SmsSubmitItem, SendNum) == 24);
static_assert(offsetof(SmsSubmitItem, Name) == 88);
static_assert(offsetof(SmsSubmitItem, Mobile) == 152);
static_assert(offsetof(SmsSubmitItem, Text) == 216);
static_assert(sizeof(SmsTaskSubmitHeader) == 4460);
static_assert(offsetof(SmsTaskSubmitHeader, Schedule) == 4108);
static_assert(offsetof(SmsTaskSubmitHeader, Count) == 4132);
static_assert(offsetof(SmsTaskSubmitHeader, Keyword) == 4140);
static_assert(offsetof(SmsTaskSubmitHeader, NeedsApproval) == 4204);
static_assert(sizeof(SmsTaskEntry) == 248);
static_assert(offsetof(SmsTaskEntry, Number) == 132);
static_assert(offsetof(SmsTaskEntry, Count) == 180);
static_assert(sizeof(LargeSendNotice) == 1196);
static_assert(offsetof(LargeSendNotice, Text) == 44);

// Messages per request of a submit speed level (0..7; below 0 gives 1, above 7 gives 10).
int BatchSize(int level);

// "" or "\r\n\r\n其中：" with the non-zero counters.
QString FormatSkipSummary(int blacklisted, int unsupported, int empty);

// The stop message of a refused item: `unit` is "个号码" (2109) or "条短信" (101).
QString StopMessage(int status, int submitted, const QString& unit, const QString& serverText,
                    const QString& summary);

// A text as sent: UTF-16LE with its terminator.
QByteArray WideBytes(const QString& text);

// One reply item, whichever layout it came in.
struct SubmitResult {
    int32_t status = 0;
    int32_t row = 0;
    int32_t itemId = 0;
    int32_t sendId = 0;
    int32_t kf = 0;
    QString sendNum;
    QString name, mobile, text;   // 101 only
    int32_t corpId = 0, userId = 0;
};

// A reply's header and the items its body holds, at most `limit` of them (the request's
// count; -1 no limit). Nothing when the body is shorter than the header.
struct ParsedReply {
    int32_t submitId = 0, corpId = 0, userId = 0, count = 0;
    QString text;
    std::vector<SubmitResult> items;
};
std::optional<ParsedReply> ParseBatchReply(QByteArrayView body, int limit);
std::optional<ParsedReply> ParseSubmitReply(QByteArrayView body);

// The send time of a dated-mode row: the month and day at the start of the memo ("MM-DD"),
// the year the current one (UTC) or the next when that day has passed; the schedule's time of
// day. An invalid date when the memo holds none.
QDateTime DatedSendTime(const QString& memo, const QDateTime& schedule, const QDateTime& nowUtc);

}  // namespace sms
