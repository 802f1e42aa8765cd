#pragma once
// The wire bodies of an MMS run: the file id request (2026), the blob in chunks (2027), the
// recipients in batches (2028) with its reply header, and the task of at most 100 entries
// (2066). Little-endian, packed; wide text UTF-16LE, NUL-terminated inside its field; every
// body zero-filled before its fields are set. Also the number scan of typed and pasted text.
#include "faxmms/MediaSubmit.h"
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace faxmms {

#pragma pack(push, 1)
// Request 2026.
struct MmsFileIdRequest {
    int32_t CorpID;
    int32_t UserID;
    int32_t KnownFileID;      // the uploaded MMS's id while its content is unchanged, else 0
    int32_t MmsSize;          // total media bytes
    char16_t Title[320];
};

// Reply 2026: the fields read.
struct MmsFileIdReply {
    int32_t Upload;           // non-zero: the blob must be uploaded
    int32_t Reserved[2];
    int32_t FileID;           // 0 or less: refused
};

// Request 2027: this header, then the chunk.
struct MmsUploadHeader {
    int32_t CorpID;
    int32_t UserID;
    int32_t FileID;
    int32_t BlobLength;
    int32_t SentAfter;        // blob bytes sent with this chunk included
    int32_t ChunkLength;      // 1 to kMmsChunkBytes
    int32_t RowCount;         // rows of the list
    uint8_t Reserved[124];
};

// Request 2028: this header, then Count MediaSubmitItem records.
struct MmsSubmitHeader {
    int32_t CorpID;
    int32_t UserID;
    int32_t FileID;
    int32_t MmsSize;
    SYSTEMTIME Schedule;      // all zero to send at once
    uint8_t Reserved1[16];
    char16_t Title[64];
    int32_t Count;
    uint8_t Reserved2[128];
};

// Reply 2028: this header, then Count result items.
struct MmsSubmitReplyHeader {
    int32_t Error;            // non-zero: the whole request was refused
    int32_t CorpID;
    int32_t UserID;
    int32_t FileID;
    int32_t MmsSize;
    char16_t Title[64];
    int32_t Count;
    char16_t ServerText[96];
};

// Request 2066: this header, then Count MmsTaskEntry records.
struct MmsTaskHeader {
    int32_t CorpID;
    int32_t UserID;
    int32_t Total;            // sum of the entries' counts
    char16_t Title[128];
    int32_t FileID;
    int32_t MmsSize;
    SYSTEMTIME Schedule;
    int32_t Count;
    uint8_t Reserved1[68];
    int32_t NeedsApproval;
    uint8_t Reserved2[252];
};

struct MmsTaskEntry {
    int32_t Kind;             // 0 one number, 1 number file, 2 public-book group
    char16_t Name[64];
    char16_t Number[24];      // kind 0: the number; kinds 1 and 2: the row's memo
    int32_t Count;            // 1 for kind 0, else the number column's leading integer
    uint8_t Reserved[64];
};
#pragma pack(pop)

static_assert(sizeof(MmsFileIdRequest) == 656);
static_assert(offsetof(MmsFileIdRequest, KnownFileID) == 8);
static_assert(offsetof(MmsFileIdRequest, Title) == 16);
static_assert(sizeof(MmsFileIdReply) == 16);
static_assert(offsetof(MmsFileIdReply, FileID) == 12);
static_assert(sizeof(MmsUploadHeader) == 152);
static_assert(offsetof(MmsUploadHeader, SentAfter) == 16);
static_assert(offsetof(MmsUploadHeader, ChunkLength) == 20);
static_assert(offsetof(MmsUploadHeader, RowCount) == 24);
static_assert(sizeof(MmsSubmitHeader) == 308);
static_assert(offsetof(MmsSubmitHeader, Schedule) == 16);
static_assert(offsetof(MmsSubmitHeader, Title) == 48);
static_assert(offsetof(MmsSubmitHeader, Count) == 176);
static_assert(sizeof(MmsSubmitReplyHeader) == 344);
static_assert(offsetof(MmsSubmitReplyHeader, Title) == 20);
static_assert(offsetof(MmsSubmitReplyHeader, Count) == 148);
static_assert(offsetof(MmsSubmitReplyHeader, ServerText) == 152);
static_assert(sizeof(MmsTaskHeader) == 620);
static_assert(offsetof(MmsTaskHeader, FileID) == 268);
static_assert(offsetof(MmsTaskHeader, Schedule) == 276);
static_assert(offsetof(MmsTaskHeader, Count) == 292);
static_assert(offsetof(MmsTaskHeader, NeedsApproval) == 364);
static_assert(sizeof(MmsTaskEntry) == 248);
static_assert(offsetof(MmsTaskEntry, Number) == 132);
static_assert(offsetof(MmsTaskEntry, Count) == 180);

constexpr int kMmsChunkBytes = 30720;
constexpr int kMmsTaskRows = 100;
inline const QString kNumberFileGroup = QStringLiteral("号码文件");

// Recipients per request 2028 at a submit speed level: 1 at 0 or less, 10 at 1,
// 20 × (level − 1) above.
int MmsBatchSize(int level);

// "上传附件%.2f%%..." with sent × 100 / (length + 2) in single precision.
QString MmsUploadCaption(int64_t sent, int64_t length);

// The next chunk of `blob` from `*offset` on as request 2027 (nothing when the blob is all
// sent); `*offset` moves past the chunk.
QByteArray MmsUploadChunk(int32_t corp, int32_t user, int32_t fileId, QByteArrayView blob, int64_t* offset,
                          int32_t rowCount);

// One row of a task list as the task request reads it.
struct MmsTaskRow {
    QString name, nickName, number, group, memo;
};
// 0 for a number, 1 for a number-file entry, 2 for a public-book group entry.
int MmsTaskKind(const MmsTaskRow& row);

// The fields of request 2066 other than its entries.
struct MmsTaskParams {
    int32_t corp = 0, user = 0, fileId = 0, mmsSize = 0;
    QString title;
    SYSTEMTIME schedule{};
    bool needsApproval = false;
};
// Request 2066 with one entry per row (the caller keeps the list at 100 rows).
QByteArray BuildMmsTaskRequest(const MmsTaskParams& params, const std::vector<MmsTaskRow>& rows);

// The numbers in typed or pasted text: runs of the digits 0-9 and U+FF10..U+FF19 (read as
// 0-9), at most 17 kept per run, ended by any other character or the text's end; a run of 8
// to 16 digits has its international prefix stripped and is kept when IsValidNumber passes.
QStringList ScanNumbers(QStringView text);

}  // namespace faxmms
