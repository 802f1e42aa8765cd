#pragma once
// Number files kept on the platform: the list (2060), deletion (2061), the upload of a file
// in chunks (2058 opens it, 2059 carries each chunk), the page's record list and the cleaning
// of imported numbers. Packed, little-endian; texts UTF-16, zero-terminated in their fields.
#include "platform/SystemTime.h"
#include "shell/sendlist/RecipientRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <vector>

namespace numfiles {

inline constexpr qsizetype kChunkBytes = 51200;
inline constexpr qint64 kMaxFileBytes = 20971520;
inline constexpr int kDescriptionChars = 30;
inline const QString kNumberFileSource = QStringLiteral("号码文件");

#pragma pack(push, 1)
struct _ANS_PLFile_SeeData {
    int32_t FileID;
    int32_t Status;           // 1 complete, anything else unfinished
    char16_t Description[68];
    int32_t Count;
    char16_t User[32];
    SYSTEMTIME UploadTime;
    uint8_t Reserved[256];
};

struct NumberFileListRequest {
    int32_t CorpID;
    int32_t UserID;
    uint8_t Reserved[128];
};

struct NumberFileDeleteHeader {
    uint8_t Reserved1[8];
    int32_t Count;
    uint8_t Reserved2[128];
};

struct NumberFileDeleteEntry {
    int32_t FileID;           // 0 in a reply: the server kept this file
    int32_t Row;
    uint8_t Reserved[128];
};

struct NumberFileBeginRequest {
    int32_t CorpID;
    int32_t UserID;
    int32_t Zero;
    int32_t Count;
    char16_t Description[128];
};

struct NumberFileBeginReply {
    int32_t Unused;
    char16_t Message[68];
    int32_t FileID;
};

struct NumberFileChunkHeader {
    int32_t CorpID;
    int32_t UserID;
    int32_t FileID;
    int32_t Size;
    int32_t Offset;
    int32_t Read;
    int32_t Count;
    uint8_t Reserved[124];
};

struct NumberFileChunkReply {
    int32_t Result;
    uint8_t Unused[16];
    int32_t NextOffset;
};
#pragma pack(pop)

static_assert(sizeof(_ANS_PLFile_SeeData) == 484);
static_assert(offsetof(_ANS_PLFile_SeeData, Status) == 4);
static_assert(offsetof(_ANS_PLFile_SeeData, Description) == 8);
static_assert(offsetof(_ANS_PLFile_SeeData, Count) == 144);
static_assert(offsetof(_ANS_PLFile_SeeData, User) == 148);
static_assert(offsetof(_ANS_PLFile_SeeData, UploadTime) == 212);
static_assert(offsetof(_ANS_PLFile_SeeData, Reserved) == 228);
static_assert(sizeof(NumberFileListRequest) == 136);
static_assert(sizeof(NumberFileDeleteHeader) == 140);
static_assert(offsetof(NumberFileDeleteHeader, Count) == 8);
static_assert(sizeof(NumberFileDeleteEntry) == 136);
static_assert(sizeof(NumberFileBeginRequest) == 272);
static_assert(offsetof(NumberFileBeginRequest, Count) == 12);
static_assert(offsetof(NumberFileBeginRequest, Description) == 16);
static_assert(sizeof(NumberFileBeginReply) == 144);
static_assert(offsetof(NumberFileBeginReply, Message) == 4);
static_assert(offsetof(NumberFileBeginReply, FileID) == 140);
static_assert(sizeof(NumberFileChunkHeader) == 152);
static_assert(offsetof(NumberFileChunkHeader, Size) == 12);
static_assert(offsetof(NumberFileChunkHeader, Offset) == 16);
static_assert(offsetof(NumberFileChunkHeader, Read) == 20);
static_assert(offsetof(NumberFileChunkHeader, Count) == 24);
static_assert(offsetof(NumberFileChunkReply, NextOffset) == 20);

// Offset of the first record of replies 2060 and 2061.
inline constexpr qsizetype kReplyEntriesAt = 132;

// ---- List and delete.
QByteArray MakeListRequest(int32_t corpId, int32_t userId);
// The records of reply 2060 the body really holds (a count beyond the body is cut to the
// whole records present, a negative one is none); nothing for a body without its count.
std::optional<std::vector<_ANS_PLFile_SeeData>> ReadListReply(QByteArrayView body);

struct FileRef {
    int32_t fileId = 0;
    int32_t row = 0;
    bool operator==(const FileRef&) const = default;
};
QByteArray MakeDeleteRequest(const std::vector<FileRef>& refs);
// The entries of reply 2061 the body really holds.
std::vector<FileRef> ReadDeleteReply(QByteArrayView body);
// The entries of request 2061 the body really holds (for the stand-in).
std::vector<FileRef> ReadDeleteRequest(QByteArrayView body);

// Row texts: status, and upload time as "yyyy.MM.dd hh:mm".
QString StatusText(const _ANS_PLFile_SeeData& file);
QString UploadTimeText(const _ANS_PLFile_SeeData& file);
QString DescriptionOf(const _ANS_PLFile_SeeData& file);

// A complete file with numbers becomes one task number group entry; nothing for the others.
std::optional<RecipientRecord> RecipientOf(const _ANS_PLFile_SeeData& file);

// The records of the listed files in load order, each known by its FileID: the list's rows may
// stand in any order (a sort), so a row reaches its file by the FileID it carries.
class NumberFileList {
public:
    // The FileID of the file a reply's echoed row field names now, 0 when none.
    using EchoedFile = std::function<int32_t(int32_t echoedRow)>;

    void Reset(std::vector<_ANS_PLFile_SeeData> files) { m_files = std::move(files); }
    const std::vector<_ANS_PLFile_SeeData>& Files() const { return m_files; }
    int Size() const { return int(m_files.size()); }
    const _ANS_PLFile_SeeData* Find(int32_t fileId) const;
    // True when a file other than `skipFileId` (0: none) has exactly this description.
    bool IsDescriptionUsed(const QString& description, int32_t skipFileId = 0) const;
    // Applies a delete reply from its last entry to its first: an entry whose row still holds
    // its file removes that file, its FileID going to *removed. Returns true when any entry was
    // refused.
    bool ApplyDeleteReply(const std::vector<FileRef>& entries, const EchoedFile& echoed,
                          std::vector<int32_t>* removed = nullptr);
    // Recipients of the eligible files among `fileIds`, in the order given.
    std::vector<RecipientRecord> Recipients(const std::vector<int32_t>& fileIds) const;

private:
    std::vector<_ANS_PLFile_SeeData> m_files;
};

// ---- Upload.
QByteArray MakeBeginRequest(int32_t corpId, int32_t userId, int32_t count, const QString& description);
struct BeginReply {
    int32_t fileId = 0;
    QString message;
};
std::optional<BeginReply> ReadBeginReply(QByteArrayView body);
struct ChunkReply {
    int32_t result = 0;
    int32_t nextOffset = 0;
};
std::optional<ChunkReply> ReadChunkReply(QByteArrayView body);
// Header and bytes of one chunk request 2059.
QByteArray MakeChunkRequest(const NumberFileChunkHeader& header, QByteArrayView chunk);
std::optional<NumberFileChunkHeader> ReadChunkHeader(QByteArrayView body);

// The bytes of the file and the place the server holds, driven by the replies: each chunk is
// taken at the offset the server reports.
class UploadCursor {
public:
    UploadCursor(QByteArray file, int32_t corpId, int32_t userId, int32_t count);
    enum class Next { Chunk, Done, ReadError };
    // The next request 2059 in *request, or Done when the server holds the whole file, or
    // ReadError when the offset lies past the file.
    Next NextChunk(QByteArray* request) const;
    void SetFileId(int32_t id) { m_fileId = id; }
    void SetOffset(int64_t offset) { m_offset = offset; }
    int64_t Offset() const { return m_offset; }
    int64_t Size() const { return m_file.size(); }

private:
    QByteArray m_file;
    int32_t m_corpId;
    int32_t m_userId;
    int32_t m_count;
    int32_t m_fileId = 0;
    int64_t m_offset = 0;
};

// ---- Imported numbers.
// Removes blanks, line breaks, tabs and quotes, strips an international prefix and checks
// the number; nothing for an invalid or empty number.
std::optional<QString> CleanImportedNumber(const QString& raw);

}  // namespace numfiles
