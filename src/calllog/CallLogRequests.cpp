/*
 * Builds the byte bodies of the call log requests and takes the reply bodies apart into records
 * and small structs. Each request starts as a zero-filled body of its full length, and fields are
 * then written at fixed offsets, so whatever is not written goes out as zero. The readers take
 * numbers through IntAt and either hand record arrays to reminders::ReadRecords or check lengths
 * themselves before touching the bytes. Nothing here keeps state or sends anything, so the offsets
 * are the whole contract with the platform.
 */
#include "calllog/CallLogRequests.h"

#include "platform/RecordBytes.h"
#include "services/reminders/ListReplies.h"

#include <algorithm>
#include <cstring>

namespace calllog {

namespace {

// Copies the bytes in the machine's own order. `at` need not be aligned, but at + 4 must lie
// within the body, since nothing is checked here.
void PutInt(QByteArray& body, int at, int32_t value)
{
    std::memcpy(body.data() + at, &value, 4);
}

int32_t IntAt(QByteArrayView body, int at)
{
    return reminders::ReadInt(body, at);
}

}  // namespace

// The fields follow each other without gaps: two 16-byte times at 20 and 36, 32 two-byte
// characters from 52 to 116, then 128 more from 116 to 372, the end of the body. The user id is
// written at both 4 and 8.
QByteArray MakeQueryRequest(const CallLogQuery& query)
{
    QByteArray body(kQueryBytes, '\0');
    PutInt(body, 0, query.corpId);
    PutInt(body, 4, query.userId);
    PutInt(body, 8, query.userId);
    PutInt(body, 12, query.direction);
    PutInt(body, 16, query.state);
    std::memcpy(body.data() + 20, &query.start, sizeof(SYSTEMTIME));
    std::memcpy(body.data() + 36, &query.end, sizeof(SYSTEMTIME));
    platform::WriteWide(body.data() + 52, 32, query.callType);
    platform::WriteWide(body.data() + 116, 128, query.keyword);
    return body;
}

std::vector<_ANS_UBox_CallLog> ReadQueryReply(QByteArrayView body)
{
    return reminders::ReadRecords<_ANS_UBox_CallLog>(body, kQueryReplyRecordsAt, IntAt(body, 20));
}

QByteArray MakeCallTypesListRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(kCallTypesRequestBytes, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    return body;
}

std::vector<_ANS_UBox_GetTypeData> ReadCallTypesReply(QByteArrayView body)
{
    return reminders::ReadRecords<_ANS_UBox_GetTypeData>(body, kCallTypesReplyEntriesAt, IntAt(body, 8));
}

QString CallTypeName(const _ANS_UBox_GetTypeData& entry)
{
    return PHONEBOX_TEXT(entry, Name);
}

// The record starts at 12 and must fit in the remaining 1792 bytes of the 1804. The row is sent
// along so that the reply can name the list line to update.
QByteArray MakeModifyRequest(int32_t row, const _ANS_UBox_CallLog& record)
{
    QByteArray body(kModifyBytes, '\0');
    PutInt(body, 8, row);
    std::memcpy(body.data() + 12, &record, sizeof record);
    return body;
}

std::optional<ModifyReply> ReadModifyReply(QByteArrayView body)
{
    constexpr int kNotesAt = 316;
    // The notes are the last field read, so this one check for 316 + 1024 = 1340 bytes covers the
    // earlier offsets as well.
    if (body.size() < kNotesAt + 512 * 2)
        return std::nullopt;
    ModifyReply reply;
    reply.result = IntAt(body, 0);
    reply.row = IntAt(body, 4);
    reply.recordId = IntAt(body, 20);
    reply.callType = platform::ReadWide(body.data() + 248, 32);
    reply.notes = platform::ReadWide(body.data() + kNotesAt, 512);
    return reply;
}

QByteArray MakeDeleteRequest(const std::vector<DeleteEntry>& entries)
{
    // Two entries make 140 + 2 * 136 = 412 bytes, with the entries at 140 and 276. Only the first
    // 8 bytes of an entry are filled.
    QByteArray body(kDeleteHeadBytes + kDeleteEntryBytes * qsizetype(entries.size()), '\0');
    PutInt(body, 8, int32_t(entries.size()));
    int at = kDeleteHeadBytes;
    for (const DeleteEntry& entry : entries) {
        PutInt(body, at, entry.recordId);
        PutInt(body, at + 4, entry.row);
        at += kDeleteEntryBytes;
    }
    return body;
}

std::vector<DeleteEntry> ReadDeleteReply(QByteArrayView body)
{
    const int32_t count = IntAt(body, 8);
    // The count in the reply is cut down to the whole entries present: a 412-byte body that claims
    // 5 yields (412 - 140) / 136 = 2. A zero or negative count yields none, which also keeps the
    // reserve below from getting a huge size.
    const qsizetype n = count <= 0 || body.size() <= kDeleteHeadBytes
                            ? 0
                            : std::min<qsizetype>(count, (body.size() - kDeleteHeadBytes) / kDeleteEntryBytes);
    std::vector<DeleteEntry> entries;
    entries.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const int at = int(kDeleteHeadBytes + i * kDeleteEntryBytes);
        entries.push_back({IntAt(body, at), IntAt(body, at + 4)});
    }
    return entries;
}

QByteArray MakeRecordingRequest(int32_t corpId, int32_t userId, int32_t recordId)
{
    QByteArray body(kRecordingRequestBytes, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    PutInt(body, 8, recordId);
    return body;
}

std::optional<RecordingPiece> ReadRecordingPiece(QByteArrayView body)
{
    if (body.size() < kRecordingPieceAt)
        return std::nullopt;
    RecordingPiece piece;
    piece.result = IntAt(body, 0);
    piece.recordId = IntAt(body, 12);
    piece.fileSize = IntAt(body, 16);
    piece.sentSoFar = IntAt(body, 20);
    const int32_t length = IntAt(body, 24);
    // Compared by subtraction, so a very large length cannot overflow; the header check above
    // keeps the difference from going negative.
    if (length < 0 || length > body.size() - kRecordingPieceAt)
        return std::nullopt;
    // A copy of the bytes, so the piece stays valid after the reply body is gone.
    piece.data = body.sliced(kRecordingPieceAt, length).toByteArray();
    return piece;
}

ContactLog ReadContactLogReply(QByteArrayView body)
{
    ContactLog log;
    // The name ends at 16 + 192 = 208, where the count begins. A shorter body leaves the name
    // empty.
    if (body.size() >= 16 + 96 * 2)
        log.name = platform::ReadWide(body.data() + 16, 96);
    log.records = reminders::ReadRecords<_ANS_UBox_CallLog>(body, kContactLogRecordsAt, IntAt(body, 208));
    return log;
}

// Negative input counts as zero. 90061 seconds give 1 day and 1:01:01, as the hours are taken
// modulo 24; the hours are not padded, the minutes and seconds are.
QString TotalDurationText(int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t days = seconds / 86400;
    const int hours = int(seconds / 3600 % 24);
    const int minutes = int(seconds / 60 % 60);
    const int secs = int(seconds % 60);
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg(hours)
                              .arg(minutes, 2, 10, QLatin1Char('0'))
                              .arg(secs, 2, 10, QLatin1Char('0'));
    if (days == 0)
        return QStringLiteral("总时长:") + clock;
    return QStringLiteral("总时长:%1天 ").arg(days) + clock;
}

}  // namespace calllog
