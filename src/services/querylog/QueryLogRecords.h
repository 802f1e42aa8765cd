#pragma once
// What the SMS query-service log exchanges with the platform: the records of reply 118 (the
// queries the platform answered since the last ask) and request 118. Delivery states travel in
// request and reply 51, built by the send log's readers.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace querylog {

#pragma pack(push, 1)
// One query of reply 118.
struct QueryLogRecord {
    int32_t QueryLogID;     // +0
    int32_t QueryID;        // +4
    int32_t CorpID;         // +8
    int32_t UserID;         // +12
    int32_t SendID;         // +16
    char16_t SendNum[32];   // +20: the querier's number
    char16_t RecvMsg[180];  // +84: the text the querier sent
    char16_t RetMsg[256];   // +444: the answer
    SYSTEMTIME SendTime;    // +956
};
#pragma pack(pop)
static_assert(sizeof(QueryLogRecord) == 972);
static_assert(offsetof(QueryLogRecord, SendID) == 16 && offsetof(QueryLogRecord, SendNum) == 20
              && offsetof(QueryLogRecord, RecvMsg) == 84 && offsetof(QueryLogRecord, RetMsg) == 444
              && offsetof(QueryLogRecord, SendTime) == 956);

// Request 118: enterprise and user.
QByteArray MakeNewRecordsRequest(int32_t corpId, int32_t userId);
// Reply 118: count, then the records. Nothing when the body is shorter than its count says
// (or the count is negative): such a reply is not used at all.
std::optional<std::vector<QueryLogRecord>> ReadNewRecords(QByteArrayView body);
QByteArray MakeNewRecordsReply(const std::vector<QueryLogRecord>& records);

// A record with these values (tests, the stand-in).
QueryLogRecord MakeRecord(int32_t sendId, const QString& sendNum, const QString& recvMsg, const QString& retMsg,
                          const QDateTime& sendTime);

// The code a list row stands for, from its state and time texts: a row without a time is
// final (15), like one older than ten days or with a state that cannot change.
int RowStatusCode(QStringView stateText, QStringView timeText, const QDateTime& now);

}  // namespace querylog
