/*
 * Builds the byte records for sending an MMS and reads phone numbers out of free text. The blob
 * goes up first, one MmsUploadChunk after another, with the caller's offset carrying the progress.
 * BuildMmsTaskRequest then makes one header followed by an entry for each row, with MmsTaskKind
 * deciding how a row's columns are used.
 */
#include "faxmms/mms/MmsRecords.h"

#include "foundation/ReportSort.h"
#include "foundation/TextHelpers.h"
#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace faxmms {

// Levels 0, 1, 2, 3 and 4 give 1, 10, 20, 40 and 60.
int MmsBatchSize(int level)
{
    if (level <= 0)
        return 1;
    if (level == 1)
        return 10;
    return 20 * (level - 1);
}

QString MmsUploadCaption(int64_t sent, int64_t length)
{
    // The 2 added keeps an empty upload from dividing by zero. It also holds the end of a small
    // one below 100: 1000 of 1000 bytes shows 99.80%.
    const float share = float(sent) * 100.0f / float(length + 2);
    return QString::asprintf("上传附件%.2f%%...", double(share));
}

// An empty result means nothing is left to send. Otherwise the offset moves on as soon as the
// chunk is built, so a caller that wants to repeat a chunk must put the old offset back.
QByteArray MmsUploadChunk(int32_t corp, int32_t user, int32_t fileId, QByteArrayView blob, int64_t* offset,
                          int32_t rowCount)
{
    const int64_t from = std::clamp<int64_t>(*offset, 0, blob.size());
    const int64_t n = std::min<int64_t>(kMmsChunkBytes, blob.size() - from);
    if (n <= 0)
        return {};
    auto head = platform::ZeroRecord<MmsUploadHeader>();
    head.CorpID = corp;
    head.UserID = user;
    head.FileID = fileId;
    head.BlobLength = int32_t(blob.size());
    head.SentAfter = int32_t(from + n);
    head.ChunkLength = int32_t(n);
    head.RowCount = rowCount;
    *offset = from + n;
    return platform::RecordBytes(head) + QByteArray(blob.constData() + from, qsizetype(n));
}

// A row is a group only if both its nickname and its group match. Anything else counts as a single
// number.
int MmsTaskKind(const MmsTaskRow& row)
{
    if (row.nickName != kTaskGroupNickName)
        return 0;
    if (row.group == kNumberFileGroup)
        return 1;
    if (row.group == kPublicBookSource)
        return 2;
    return 0;
}

QByteArray BuildMmsTaskRequest(const MmsTaskParams& params, const std::vector<MmsTaskRow>& rows)
{
    auto head = platform::ZeroRecord<MmsTaskHeader>();
    head.CorpID = params.corp;
    head.UserID = params.user;
    head.FileID = params.fileId;
    head.MmsSize = params.mmsSize;
    head.Schedule = params.schedule;
    head.Count = int32_t(rows.size());
    head.NeedsApproval = params.needsApproval ? 1 : 0;
    PRAVLEN_SET_WIDE(head, MmsTaskHeader, Title, params.title);
    QByteArray entries;
    entries.reserve(qsizetype(rows.size() * sizeof(MmsTaskEntry)));
    int64_t total = 0;
    for (const MmsTaskRow& row : rows) {
        auto e = platform::ZeroRecord<MmsTaskEntry>();
        // The kind is needed first: a group entry carries the memo in its Number field and takes
        // its count from the number column. One plain row and one group of 120 give Count 2 and
        // Total 121.
        e.Kind = MmsTaskKind(row);
        PRAVLEN_SET_WIDE(e, MmsTaskEntry, Name, row.name);
        PRAVLEN_SET_WIDE(e, MmsTaskEntry, Number, e.Kind == 0 ? row.number : row.memo);
        // The count of a group entry is only the leading integer of its number column.
        e.Count = e.Kind == 0 ? 1 : std::max(0, report::LeadingInt(row.number));
        total += e.Count;
        entries += platform::RecordBytes(e);
    }
    // The sum is known only after the loop, so the header is turned into bytes last although it
    // comes first in the request.
    head.Total = int32_t(std::clamp<int64_t>(total, 0, INT32_MAX));
    return platform::RecordBytes(head) + entries;
}

// Any character that is not a digit ends a run, so "1234-56789012" is two runs and the first, with
// 4 digits, is dropped. Repeated numbers are kept.
QStringList ScanNumbers(QStringView text)
{
    QStringList numbers;
    QString run;
    int digits = 0;
    const auto endRun = [&] {
        if (digits >= 8 && digits <= 16) {
            QString number = NormalizeMobile(run);
            if (IsValidNumber(number))
                numbers << number;
        }
        run.clear();
        digits = 0;
    };
    for (const QChar c : text) {
        char16_t d = 0;
        if (c >= u'0' && c <= u'9')
            d = c.unicode();
        else if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            d = char16_t(u'0' + (c.unicode() - 0xFF10));
        if (!d) {
            endRun();
            continue;
        }
        ++digits;
        // The stored run stops at 17 digits while the counter goes on, so an overlong run is still
        // rejected by its length without growing the string.
        if (run.size() < 17)
            run += QChar(d);
    }
    // Closes a run that reaches the end of the text, where no other character follows to end it.
    endRun();
    return numbers;
}

}  // namespace faxmms
