#pragma once
// The platform's call log as the client asks for and changes it: the query (2074), the call
// types (2075), a call's type and notes (2076), deletions (2078), a recording in pieces (2084)
// and a contact's calls (2082). Replies are read only as far as their bodies go.
#include "devices/phonebox/CallRecords.h"
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace calllog {

using phonebox::_ANS_UBox_CallLog;
using phonebox::_ANS_UBox_GetTypeData;

// ---- 2074: the query (372 bytes).
inline constexpr int kQueryBytes = 372;
struct CallLogQuery {
    int32_t corpId = 0;
    int32_t userId = 0;       // -1: every user
    int32_t direction = 0;    // 0 all, 1 incoming, 2 outgoing
    int32_t state = 0;        // 0 all, 1 missed, 2 answered
    SYSTEMTIME start{};
    SYSTEMTIME end{};
    QString callType;         // wchar[32] at +52
    QString keyword;          // wchar[128] at +116
};
QByteArray MakeQueryRequest(const CallLogQuery& query);
// Reply 2074: +20 the count, from +152 the records; only whole records the body holds.
inline constexpr int kQueryReplyRecordsAt = 152;
std::vector<_ANS_UBox_CallLog> ReadQueryReply(QByteArrayView body);

// ---- 2075 (136 bytes: enterprise, user) and its reply, like 2079's: +8 n, from +140 entries.
inline constexpr int kCallTypesRequestBytes = 136;
QByteArray MakeCallTypesListRequest(int32_t corpId, int32_t userId);
inline constexpr int kCallTypesReplyEntriesAt = 140;
std::vector<_ANS_UBox_GetTypeData> ReadCallTypesReply(QByteArrayView body);
QString CallTypeName(const _ANS_UBox_GetTypeData& entry);

// ---- 2076: a call's type and notes (1804 bytes: +8 the list row, +12 the record).
inline constexpr int kModifyBytes = 1804;
QByteArray MakeModifyRequest(int32_t row, const _ANS_UBox_CallLog& record);
struct ModifyReply {
    int32_t result = -1;
    int32_t row = -1;
    int32_t recordId = 0;
    QString callType;   // +248 wchar[32]
    QString notes;      // +316 wchar[512]
};
std::optional<ModifyReply> ReadModifyReply(QByteArrayView body);

// ---- 2078: deletions (140 + 136 n bytes); the reply has the same layout.
struct DeleteEntry {
    int32_t recordId = 0;
    int32_t row = -1;
};
inline constexpr int kDeleteHeadBytes = 140;
inline constexpr int kDeleteEntryBytes = 136;
QByteArray MakeDeleteRequest(const std::vector<DeleteEntry>& entries);
std::vector<DeleteEntry> ReadDeleteReply(QByteArrayView body);

// ---- 2084: a recording (76 bytes), answered in pieces.
inline constexpr int kRecordingRequestBytes = 76;
QByteArray MakeRecordingRequest(int32_t corpId, int32_t userId, int32_t recordId);
inline constexpr int kRecordingPieceAt = 108;
struct RecordingPiece {
    int32_t result = 0;       // 1: data
    int32_t recordId = 0;
    int32_t fileSize = 0;
    int32_t sentSoFar = 0;    // up to and including this piece
    QByteArray data;
};
// Nothing when the header is short or the piece's length is negative or past the body.
std::optional<RecordingPiece> ReadRecordingPiece(QByteArrayView body);

// ---- 2082: a contact's calls. Reply: +16 the name (wchar[96]), +208 m, from +340 records.
inline constexpr int kContactLogRecordsAt = 340;
struct ContactLog {
    QString name;
    std::vector<_ANS_UBox_CallLog> records;
};
ContactLog ReadContactLogReply(QByteArrayView body);

// "总时长:%0d:%02d:%02d", or "总时长:%d天 %0d:%02d:%02d" from one day on.
QString TotalDurationText(int64_t seconds);

}  // namespace calllog
