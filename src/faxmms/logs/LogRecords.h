#pragma once
// What the fax and MMS send logs exchange with the platform: the state questions (requests
// 2024 and 2029) and their answers, little-endian and packed, and the texts a log row shows
// (state texts and icons, the MMS size, hidden receiver numbers).
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace faxmms::logs {

#pragma pack(push, 1)
// The head of requests 2024 and 2029.
struct StatusQueryHead {
    int32_t CorpID;
    int32_t Zero;
    int32_t Count;        // 1 to 200
    uint8_t Unused[32];
};
// One row asked about in 2024.
struct FaxStatusEntry {
    int32_t SendID;
    int32_t Row;
    int32_t Status;       // 0, 1, 10 or 11
    uint8_t Unused[36];
};
// One row asked about in 2029.
struct MmsStatusEntry {
    int32_t SendID;
    int32_t Row;
    int32_t Status;
    uint8_t Unused[32];
};
// One answer of reply 2024 (records from +36).
struct FaxStatusRecord {
    int32_t SendID;
    int32_t Row;
    int32_t Status;       // -1: no news
    int32_t Times;
    char16_t StatusMsg[128];
    SYSTEMTIME SendTime;
    SYSTEMTIME RecvTime;
    uint8_t Unused[32];
};
// One answer of reply 2029.
struct MmsStatusRecord {
    int32_t SendID;
    int32_t Row;
    int32_t Status;
    char16_t StatusMsg[128];
    SYSTEMTIME SendTime;
    SYSTEMTIME RecvTime;
    uint8_t Unused[32];
};
#pragma pack(pop)

static_assert(sizeof(StatusQueryHead) == 44 && offsetof(StatusQueryHead, Count) == 8);
static_assert(sizeof(FaxStatusEntry) == 48 && offsetof(FaxStatusEntry, Status) == 8);
static_assert(sizeof(MmsStatusEntry) == 44 && offsetof(MmsStatusEntry, Status) == 8);
static_assert(sizeof(FaxStatusRecord) == 336 && offsetof(FaxStatusRecord, Times) == 12
              && offsetof(FaxStatusRecord, StatusMsg) == 16 && offsetof(FaxStatusRecord, SendTime) == 272
              && offsetof(FaxStatusRecord, RecvTime) == 288);
static_assert(sizeof(MmsStatusRecord) == 332 && offsetof(MmsStatusRecord, StatusMsg) == 12
              && offsetof(MmsStatusRecord, SendTime) == 268 && offsetof(MmsStatusRecord, RecvTime) == 284);

// The records of a reply start here.
inline constexpr qsizetype kReplyRecordsAt = 36;

enum class LogKind { Fax, Mms };

struct StatusAsk {
    int32_t sendId = 0;
    int32_t row = 0;
    int32_t status = 0;
};

// Request 2024 (fax: 44 + 48 n bytes) or 2029 (MMS: 44 + 44 n bytes); at most 200 entries go.
QByteArray MakeStatusQuery(LogKind kind, int32_t corpId, const std::vector<StatusAsk>& asks);
// The entries a request holds (the stand-in, the tests); a count beyond the body is cut.
std::vector<StatusAsk> ParseStatusQuery(LogKind kind, QByteArrayView body);

struct StatusNews {
    int32_t sendId = 0;
    int32_t row = 0;
    int32_t status = -1;
    int32_t times = 0;        // fax only
    QString statusMsg;
    SYSTEMTIME sendTime{};
    SYSTEMTIME recvTime{};
};
// Reply 2024 / 2029: only the whole records the body holds (a negative count gives none).
std::vector<StatusNews> ParseStatusReply(LogKind kind, QByteArrayView body);
// A reply as the platform makes it; `count` (when >= 0) is written in place of the number of
// records, so a test can promise more than the body holds.
QByteArray MakeStatusReply(LogKind kind, const std::vector<StatusNews>& records, int32_t count = -1);

// State text and icon: the fax table, the MMS table on loading, the MMS table on an answer.
int FaxStatusText(int status, QString* text);
int MmsListStatusText(int status, QString* text);
int MmsStatusText(int status, QString* text);

// "%6.1fk" of bytes / 1024.
QString SizeText(int64_t bytes);
// Characters 5 to 8 become '*' (as many as the number has from the fifth on).
QString HiddenNumber(QString number);
// The receiver column: the number (hidden when asked), then "-" and the name when there is one.
QString ReceiverText(const QString& number, const QString& name, bool hidden);

}  // namespace faxmms::logs
