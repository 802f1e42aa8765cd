#pragma once
// The wire bodies of a fax run: the file id request and reply (2021), the attachment chunks
// and their replies (2022) and the submission of the recipients in batches and its reply
// (2023). Little-endian, packed; wide text UTF-16LE, NUL-terminated inside its field.
#include "faxmms/MediaSubmit.h"
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace faxmms {

// Request 2021.
struct FaxFileIdRequest {
    int32_t CorpID;
    int32_t UserID;
    int32_t ReuseFileID;      // the fax file id to reuse, 0 for a new one
    char16_t Title[128];
};
static_assert(sizeof(FaxFileIdRequest) == 268);
static_assert(offsetof(FaxFileIdRequest, Title) == 12);

// Reply 2021: the fields read.
struct FaxFileIdReply {
    int32_t Upload;           // non-zero: the attachments are to be uploaded
    int32_t Reserved[2];
    int32_t FileID;           // 0 or less: failure
};
static_assert(sizeof(FaxFileIdReply) == 16);
static_assert(offsetof(FaxFileIdReply, FileID) == 12);

// Request 2022: this header, then the chunk.
struct FaxUploadHeader {
    int32_t CorpID;
    int32_t UserID;
    int32_t FileID;
    int32_t Attachment;       // 1 to 5
    int32_t FileLength;
    int32_t SentAfter;        // bytes of the file sent with this chunk included
    int32_t ChunkLength;      // 1 to kFaxChunkBytes
    char16_t FileName[192];   // as the attachment's edit shows it
};
static_assert(sizeof(FaxUploadHeader) == 412);
static_assert(offsetof(FaxUploadHeader, Attachment) == 12);
static_assert(offsetof(FaxUploadHeader, FileLength) == 16);
static_assert(offsetof(FaxUploadHeader, SentAfter) == 20);
static_assert(offsetof(FaxUploadHeader, ChunkLength) == 24);
static_assert(offsetof(FaxUploadHeader, FileName) == 28);
constexpr int kFaxChunkBytes = 30720;

// Reply 2022: the fields read.
struct FaxUploadReply {
    int32_t Ok;               // 0: failure
    int32_t Reserved[4];
    int32_t FileLength;
    int32_t Held;             // bytes of the file the platform holds
};
static_assert(sizeof(FaxUploadReply) == 28);
static_assert(offsetof(FaxUploadReply, FileLength) == 20);
static_assert(offsetof(FaxUploadReply, Held) == 24);

// Request 2023: this header, then Count MediaSubmitItem records.
struct FaxSubmitHeader {
    int32_t CorpID;
    int32_t UserID;
    int32_t FileID;
    SYSTEMTIME Schedule;      // all zero to send at once
    char16_t Title[64];
    int32_t Count;
    uint8_t Reserved[128];
};
static_assert(sizeof(FaxSubmitHeader) == 288);
static_assert(offsetof(FaxSubmitHeader, Schedule) == 12);
static_assert(offsetof(FaxSubmitHeader, Title) == 28);
static_assert(offsetof(FaxSubmitHeader, Count) == 156);

// Reply 2023: this header, then Count result items.
struct FaxSubmitReplyHeader {
    int32_t Error;            // non-zero: the whole request was refused
    int32_t Reserved1[2];
    int32_t FileID;
    char16_t Title[64];
    int32_t Count;
    uint8_t Reserved2[128];
};
static_assert(sizeof(FaxSubmitReplyHeader) == 276);
static_assert(offsetof(FaxSubmitReplyHeader, FileID) == 12);
static_assert(offsetof(FaxSubmitReplyHeader, Title) == 16);
static_assert(offsetof(FaxSubmitReplyHeader, Count) == 144);

// Items per request 2023 at a submit speed: 2 at 0 or less, 10 at 1, 20 × (speed − 1) above.
int FaxBatchSize(int speed);

// The caption of an upload step: attachment k, bytes sent of a file of `length` bytes, the
// share computed in single precision over length + 2.
QString UploadCaption(int attachment, int64_t sent, int64_t length);

}  // namespace faxmms
