#pragma once
// What the send log exchanges with the platform: the delivery-state question (request and
// reply 51) and the query of failed messages (request and reply 24), little-endian and packed,
// with the reading of a list row's state back into its code.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace sendlog {

#pragma pack(push, 1)
// One row asked about (request) or answered (reply) in 51.
struct SmsStatusItem {
    int32_t SendID;
    int32_t Row;           // the row of the log page's list
    int32_t Status;        // request: the row's code; reply: the new code, -1 for no news
    SYSTEMTIME SendTime;   // reply only
    SYSTEMTIME RecvTime;   // reply only
};

// Request 24.
struct FailedSmsQuery {
    int32_t CorpID;
    SYSTEMTIME Start;
    SYSTEMTIME End;
    int32_t Unused1;     // -1
    int32_t Unused2;     // -1
    int32_t HasNumber;   // 1 when a number is searched for
    int32_t Zero1;
    int32_t Zero2;
    char16_t Number[60];   // the number, or "FAIL"
    int32_t NoReport;    // 10: also messages without a status report; else -1
    int32_t Zero3;
};

// One failed message of reply 24.
struct FailedSmsEntry {
    int32_t Unused0;
    int32_t Status;
    uint8_t Unused1[52];
    char16_t SendNum[48];
    char16_t RecvNum[24];
    char16_t Msg[244];
    SYSTEMTIME SendTime;
    uint8_t Unused2[48];
};
#pragma pack(pop)

static_assert(sizeof(SmsStatusItem) == 44);
static_assert(offsetof(SmsStatusItem, Status) == 8 && offsetof(SmsStatusItem, SendTime) == 12
              && offsetof(SmsStatusItem, RecvTime) == 28);
static_assert(sizeof(FailedSmsQuery) == 184);
static_assert(offsetof(FailedSmsQuery, Start) == 4 && offsetof(FailedSmsQuery, End) == 20
              && offsetof(FailedSmsQuery, Unused1) == 36 && offsetof(FailedSmsQuery, HasNumber) == 44
              && offsetof(FailedSmsQuery, Number) == 56 && offsetof(FailedSmsQuery, NoReport) == 176
              && offsetof(FailedSmsQuery, Zero3) == 180);
static_assert(sizeof(FailedSmsEntry) == 756);
static_assert(offsetof(FailedSmsEntry, Status) == 4 && offsetof(FailedSmsEntry, SendNum) == 60
              && offsetof(FailedSmsEntry, RecvNum) == 156 && offsetof(FailedSmsEntry, Msg) == 204
              && offsetof(FailedSmsEntry, SendTime) == 692);

// Rows asked about per request 51.
inline constexpr int kStatusWindow = 200;
// A row older than this many days is not asked about.
inline constexpr int kStatusMaxAgeDays = 10;
// The code of a row that is not asked about.
inline constexpr int kNoAsk = 15;

struct StatusAsk {
    int32_t sendId = 0;
    int32_t row = 0;
    int32_t status = 0;
};

// The rows one pass of the state refresh asks about: from row window × kStatusWindow on, every
// row whose code (`codeOf`) can still change, at most kStatusWindow of them.
std::vector<StatusAsk> CollectStatusAsks(int window, int rowCount, const std::function<int(int row)>& codeOf,
                                         const std::function<int32_t(int row)>& sendIdOf);

// Request 51: enterprise ID, n, then n items (times zero). At most kStatusWindow items go.
QByteArray MakeStatusQuery(int32_t corpId, const std::vector<StatusAsk>& asks);

struct StatusNews {
    int32_t sendId = 0;
    int32_t row = 0;
    int32_t status = -1;
    SYSTEMTIME sendTime{};
    SYSTEMTIME recvTime{};
};
// Reply 51: the items the body really holds (a count beyond the body is cut to the whole
// items present; a negative count or a short body gives none).
std::vector<StatusNews> ParseStatusReply(QByteArrayView body);
// Reply 51 as the server makes it (the stand-in, the tests).
QByteArray MakeStatusReply(const std::vector<StatusNews>& items);

// Request 24. With a number: flag 1, the number, -1 at 176; without: "FAIL" and 10 at 176
// when `noReport` is set, else -1.
QByteArray MakeFailedQuery(int32_t corpId, const QDateTime& start, const QDateTime& end, const QString& number,
                           bool noReport);

struct FailedSms {
    int32_t status = 0;
    QString sendNum, recvNum, msg;
    SYSTEMTIME sendTime{};
};
// Reply 24: count at 8, entries from 12; only whole entries are read.
std::vector<FailedSms> ParseFailedReply(QByteArrayView body);
QByteArray MakeFailedReply(const std::vector<FailedSms>& entries);

// The code a list row stands for, from its state text and its time text
// ("YYYY.MM.DD HH:MM"): kNoAsk when the row's day plus ten days lies before `now` or the
// text is none of the states; a date that does not read is taken as today.
int RowStatusCode(QStringView stateText, QStringView timeText, const QDateTime& now);
// True for the codes whose state can still change (0, 1, 10, 11).
bool IsAskable(int code);

// "%04d.%02d.%02d %02d:%02d", empty for a time that is not a valid date.
QString ListTimeText(const SYSTEMTIME& time);

}  // namespace sendlog
