#pragma once
// The records of received messages: the inbox fetch (request 99, 8 bytes) and its reply (a
// count and 628-byte IncomingSmsEntry items), the server's unasked new messages (53: a count
// and 444-byte PushedSmsEntry items, converted before they are stored), the text of one
// pop-up (PopupMessageRecord) and the record the viewer shows (SmsViewRecord). Packed,
// little-endian; texts UTF-16 zero-terminated in their fields.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inbox {

#pragma pack(push, 1)
struct IncomingSmsEntry {
    int32_t MsgID;
    char16_t SendNum[24];
    char16_t RecvNum[24];
    char16_t Msg[208];
    char16_t Province[12];
    char16_t City[36];
    SYSTEMTIME RecvTime;
};

struct PushedSmsEntry {
    int32_t MsgID;
    char16_t SendNum[16];
    char16_t RecvNum[16];
    char16_t Msg[180];
    SYSTEMTIME RecvTime;
};
#pragma pack(pop)

static_assert(sizeof(IncomingSmsEntry) == 628);
static_assert(offsetof(IncomingSmsEntry, SendNum) == 4);
static_assert(offsetof(IncomingSmsEntry, RecvNum) == 52);
static_assert(offsetof(IncomingSmsEntry, Msg) == 100);
static_assert(offsetof(IncomingSmsEntry, Province) == 516);
static_assert(offsetof(IncomingSmsEntry, City) == 540);
static_assert(offsetof(IncomingSmsEntry, RecvTime) == 612);
static_assert(sizeof(PushedSmsEntry) == 444);
static_assert(offsetof(PushedSmsEntry, RecvNum) == 36);
static_assert(offsetof(PushedSmsEntry, Msg) == 68);
static_assert(offsetof(PushedSmsEntry, RecvTime) == 428);

// One received message as the page handles it, read out of either record.
struct IncomingSms {
    int32_t msgId = 0;
    QString sendNum, recvNum, msg, province, city;
    SYSTEMTIME recvTime{};
};

IncomingSms FromEntry(const IncomingSmsEntry& entry);
// The 444-byte entry turned into the 628-byte one: id, numbers, text and time copied into
// their fields, province and city empty.
IncomingSmsEntry ConvertPushed(const PushedSmsEntry& pushed);
IncomingSmsEntry MakeEntry(const IncomingSms& sms);
PushedSmsEntry MakePushed(const IncomingSms& sms);

// The messages of a reply 53 (pushed) or 99 (fetched): the count at offset 0, then the
// entries. Only whole entries the body really holds are read: a count that promises more is
// cut to them, a negative one reads as none. `count` receives the count as the server gave it
// (0 when the body is shorter than 4 bytes).
std::vector<IncomingSms> ParseReply(uint32_t code, QByteArrayView body, int32_t* count = nullptr);
// A body of either reply, for the stand-in and the tests.
QByteArray MakeReplyBody(uint32_t code, const std::vector<IncomingSms>& messages);

// Request 99: enterprise ID and user ID.
QByteArray MakeFetchRequest(int32_t corpId, int32_t userId);

// "%04d.%02d.%02d %02d:%02d" of the record's fields (a zero record gives zeros).
QString TimeText(const SYSTEMTIME& time);
// True when the record is a real date and time.
bool IsValidTime(const SYSTEMTIME& time);
// The location column: the province, then "-" and the city when the city is not empty.
QString LocationText(const QString& province, const QString& city);

// The text of one pop-up; callers zero it first, an empty line draws nothing.
struct PopupMessageRecord {
    char16_t Line1[32];
    char16_t Line2[32];
    char16_t Line3[512];
};
static_assert(sizeof(PopupMessageRecord) == 1152);

// One message as the viewer shows it.
struct SmsViewRecord {
    int32_t ShowReply;        // 1 shows "立即回复"
    char16_t Status[32];
    char16_t Sender[64];
    char16_t SenderName[32];  // kept for the caller; not shown
    char16_t Receiver[64];
    SYSTEMTIME SendTime;
    SYSTEMTIME RecvTime;
    char16_t Msg[1020];
};

}  // namespace inbox
