#pragma once
// The content columns a user subscribes to with his own mobile (page "实用短信"): the 620-byte
// column entry of the list reply 74, the requests 68, 69, 89 and 189, the fields the client
// reads of their replies, and the texts of one list row.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace forms {

#pragma pack(push, 1)
struct SpColumnRecord {
    int32_t ColumnID;
    uint8_t Reserved1[8];
    int32_t Subscribed;
    char16_t Name[32];
    int32_t Charged;         // 扣费条数
    int32_t Sent;            // 发送条数
    int32_t NotDaily;        // sent only on the flagged weekdays
    char16_t Weekdays[7];    // Sunday first, '1' = sent that day
    uint8_t Reserved2[18];
    char16_t Description[232];
    SYSTEMTIME Birthday;     // of the childcare subscription
    char16_t Command[8];
};

struct SpSubscribeRequest {
    int32_t ColumnID;
    int32_t Row;
    int32_t CorpID;
    int32_t UserID;
};

struct SpDemoRequest {
    SpSubscribeRequest Head;
    int32_t Charged;
    int32_t Sent;
    char16_t Mobile[32];
};

struct SpChildcareRequest {
    SpSubscribeRequest Head;
    SYSTEMTIME Birthday;
    uint8_t Reserved[256];
};
#pragma pack(pop)
static_assert(sizeof(SpColumnRecord) == 620);
static_assert(offsetof(SpColumnRecord, Subscribed) == 12);
static_assert(offsetof(SpColumnRecord, Name) == 16);
static_assert(offsetof(SpColumnRecord, Charged) == 80);
static_assert(offsetof(SpColumnRecord, Sent) == 84);
static_assert(offsetof(SpColumnRecord, NotDaily) == 88);
static_assert(offsetof(SpColumnRecord, Weekdays) == 92);
static_assert(offsetof(SpColumnRecord, Description) == 124);
static_assert(offsetof(SpColumnRecord, Birthday) == 588);
static_assert(offsetof(SpColumnRecord, Command) == 604);
static_assert(sizeof(SpSubscribeRequest) == 16);
static_assert(sizeof(SpDemoRequest) == 88);
static_assert(offsetof(SpDemoRequest, Charged) == 16);
static_assert(offsetof(SpDemoRequest, Mobile) == 24);
static_assert(sizeof(SpChildcareRequest) == 288);
static_assert(offsetof(SpChildcareRequest, Birthday) == 16);

// The list's column spec: the last two columns (command text and birthday) are not seen.
inline const QString kSpColumns = QStringLiteral(
    "序号,50;  栏目名称,100;订阅,50;扣费条数,70;发送条数,70;每天发送,70;   星 期,100;    业务说明,400;指令,0;生日,0;");
enum SpColumn : int {
    SP_ORDINAL, SP_NAME, SP_SUBSCRIBED, SP_CHARGED, SP_SENT, SP_DAILY, SP_WEEKDAYS, SP_DESCRIPTION, SP_COMMAND,
    SP_BIRTHDAY, SP_COLUMN_COUNT
};
inline const QString kSpSubscribedText = QStringLiteral(" 是");
inline const QString kSpChildcareCommand = QStringLiteral("XD");

// The columns of reply 74: as many of the counted entries as the body holds whole (a count
// larger than the body, or negative, never reads past it).
std::vector<SpColumnRecord> ReadSpColumns(QByteArrayView body);
// The names of the flagged weekdays, Sunday to Saturday, joined by "、".
QString SpWeekdayText(const SpColumnRecord& column);
// "%04d-%02d-%02d" of a date record's year, month and day.
QString SpBirthdayText(const SYSTEMTIME& birthday);
// The texts of row `index` (all ten columns).
QStringList SpRowTexts(int index, const SpColumnRecord& column);

QByteArray MakeSpSubscribe(int32_t columnId, int32_t row, int32_t corpId, int32_t userId);
// Request 89: the counts are the row's texts read as decimal.
QByteArray MakeSpDemo(int32_t columnId, int32_t row, int32_t corpId, int32_t userId, const QString& charged,
                      const QString& sent, const QString& mobile);
// Request 189: an invalid birthday goes as zeros.
QByteArray MakeSpChildcare(int32_t columnId, int32_t row, int32_t corpId, int32_t userId, const QDate& birthday);

// What the client reads of the replies to 68, 69, 89 and 189.
struct SpActionReply {
    bool done = false;
    int32_t row = -1;            // -1 when the body does not hold it
    SYSTEMTIME birthday{};       // zero when the body does not hold it
};
SpActionReply ReadSpActionReply(QByteArrayView body);

}  // namespace forms
