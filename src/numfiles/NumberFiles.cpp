/*
 * Builds and reads the messages that list, delete and upload number files, and keeps the list they
 * change. Requests start from zeroed packed records, so fields not set go out as 0; readers give
 * nothing, or no entries, for a body too short. NumberFileList finds files by FileID, and
 * UploadCursor cuts the file into chunks at the offset it is given.
 */
#include "numfiles/NumberFiles.h"

#include "foundation/TextHelpers.h"
#include "platform/RecordBytes.h"
#include "services/reminders/ListReplies.h"

#include <algorithm>
#include <cstring>

namespace numfiles {

namespace {

// Request and reply carry the same entries at different places: the count at 8 and entries from
// 140 in the request, 0 and 132 in the reply.
std::vector<FileRef> RefsAt(QByteArrayView body, qsizetype countAt, qsizetype entriesAt)
{
    std::vector<FileRef> refs;
    if (body.size() < countAt + 4)
        return refs;
    for (const NumberFileDeleteEntry& e : reminders::ReadRecords<NumberFileDeleteEntry>(body, entriesAt, reminders::ReadInt(body, countAt)))
        refs.push_back({e.FileID, e.Row});
    return refs;
}

}  // namespace

QByteArray MakeListRequest(int32_t corpId, int32_t userId)
{
    auto r = platform::ZeroRecord<NumberFileListRequest>();
    r.CorpID = corpId;
    r.UserID = userId;
    return platform::RecordBytes(r);
}

std::optional<std::vector<_ANS_PLFile_SeeData>> ReadListReply(QByteArrayView body)
{
    // An empty optional means the count itself is missing; a count of 0 gives an empty list
    // instead.
    if (body.size() < 4)
        return std::nullopt;
    return reminders::ReadRecords<_ANS_PLFile_SeeData>(body, kReplyEntriesAt, reminders::ReadInt(body, 0));
}

QByteArray MakeDeleteRequest(const std::vector<FileRef>& refs)
{
    auto head = platform::ZeroRecord<NumberFileDeleteHeader>();
    head.Count = int32_t(refs.size());
    QByteArray body = platform::RecordBytes(head);
    // Two files make 140 + 2 * 136 = 412 bytes.
    body.reserve(body.size() + qsizetype(refs.size() * sizeof(NumberFileDeleteEntry)));
    for (const FileRef& ref : refs) {
        auto e = platform::ZeroRecord<NumberFileDeleteEntry>();
        e.FileID = ref.fileId;
        e.Row = ref.row;
        body += platform::RecordBytes(e);
    }
    return body;
}

std::vector<FileRef> ReadDeleteReply(QByteArrayView body)
{
    return RefsAt(body, 0, kReplyEntriesAt);
}

std::vector<FileRef> ReadDeleteRequest(QByteArrayView body)
{
    return RefsAt(body, offsetof(NumberFileDeleteHeader, Count), sizeof(NumberFileDeleteHeader));
}

QString StatusText(const _ANS_PLFile_SeeData& file)
{
    return file.Status == 1 ? QStringLiteral("正常") : QStringLiteral("未完成");
}

QString UploadTimeText(const _ANS_PLFile_SeeData& file)
{
    const SYSTEMTIME& t = file.UploadTime;
    // Month, day, hour and minute are padded to two digits, so the texts also sort by time.
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

QString DescriptionOf(const _ANS_PLFile_SeeData& file)
{
    return PRAVLEN_WIDE(file, _ANS_PLFile_SeeData, Description);
}

std::optional<RecipientRecord> RecipientOf(const _ANS_PLFile_SeeData& file)
{
    if (file.Status != 1 || file.Count <= 0)
        return std::nullopt;
    return MakeRecipient(DescriptionOf(file), kTaskGroupNickName, QString::number(file.Count), kNumberFileSource,
                         QString::number(file.FileID));
}

// The pointer leads into m_files, so Reset or a removal by ApplyDeleteReply can invalidate it.
const _ANS_PLFile_SeeData* NumberFileList::Find(int32_t fileId) const
{
    for (const _ANS_PLFile_SeeData& f : m_files)
        if (f.FileID == fileId)
            return &f;
    return nullptr;
}

bool NumberFileList::IsDescriptionUsed(const QString& description, int32_t skipFileId) const
{
    for (const _ANS_PLFile_SeeData& f : m_files)
        if ((skipFileId == 0 || f.FileID != skipFileId) && DescriptionOf(f) == description)
            return true;
    return false;
}

bool NumberFileList::ApplyDeleteReply(const std::vector<FileRef>& entries, const EchoedFile& echoed,
                                      std::vector<int32_t>* removed)
{
    bool failed = false;
    // Because the walk is backwards, *removed receives the FileIDs in reverse order of the reply;
    // they are appended to what it already holds.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // A refused entry sets the result but does not stop the others from being applied.
        if (it->fileId == 0) {
            failed = true;
            continue;
        }
        // A row that no longer holds this file (the list was reloaded meanwhile) is passed over.
        if (echoed(it->row) != it->fileId || !Find(it->fileId))
            continue;
        // Once the file is gone, a repeated entry for it fails Find above, so its FileID is
        // reported once.
        std::erase_if(m_files, [id = it->fileId](const _ANS_PLFile_SeeData& f) { return f.FileID == id; });
        if (removed)
            removed->push_back(it->fileId);
    }
    return failed;
}

std::vector<RecipientRecord> NumberFileList::Recipients(const std::vector<int32_t>& fileIds) const
{
    std::vector<RecipientRecord> out;
    // Unknown FileIDs and files that are unfinished or without numbers are left out; a FileID
    // given twice yields two recipients.
    for (int32_t id : fileIds)
        if (const _ANS_PLFile_SeeData* f = Find(id))
            if (auto r = RecipientOf(*f))
                out.push_back(*r);
    return out;
}

QByteArray MakeBeginRequest(int32_t corpId, int32_t userId, int32_t count, const QString& description)
{
    auto r = platform::ZeroRecord<NumberFileBeginRequest>();
    r.CorpID = corpId;
    r.UserID = userId;
    r.Count = count;
    // The text is cut to 30 characters, well within the field's 128.
    PRAVLEN_SET_WIDE(r, NumberFileBeginRequest, Description, description.left(kDescriptionChars));
    return platform::RecordBytes(r);
}

std::optional<BeginReply> ReadBeginReply(QByteArrayView body)
{
    const auto r = platform::ReadRecord<NumberFileBeginReply>(body);
    if (!r)
        return std::nullopt;
    return BeginReply{r->FileID, PRAVLEN_WIDE(*r, NumberFileBeginReply, Message)};
}

std::optional<ChunkReply> ReadChunkReply(QByteArrayView body)
{
    const auto r = platform::ReadRecord<NumberFileChunkReply>(body);
    if (!r)
        return std::nullopt;
    return ChunkReply{r->Result, r->NextOffset};
}

QByteArray MakeChunkRequest(const NumberFileChunkHeader& header, QByteArrayView chunk)
{
    // The chunk's bytes follow the 152-byte header directly.
    QByteArray body = platform::RecordBytes(header);
    body.append(chunk.data(), chunk.size());
    return body;
}

std::optional<NumberFileChunkHeader> ReadChunkHeader(QByteArrayView body)
{
    return platform::ReadRecord<NumberFileChunkHeader>(body);
}

UploadCursor::UploadCursor(QByteArray file, int32_t corpId, int32_t userId, int32_t count)
    : m_file(std::move(file)), m_corpId(corpId), m_userId(userId), m_count(count)
{
}

// The cursor does not advance by itself: until SetOffset is called, each call builds the same
// chunk again. SetFileId must come before the first chunk, or the header carries FileID 0.
UploadCursor::Next UploadCursor::NextChunk(QByteArray* request) const
{
    // An empty file is done at once, as offset and size are both 0.
    if (m_offset == Size())
        return Next::Done;
    if (m_offset < 0 || m_offset > Size())
        return Next::ReadError;
    // The last chunk is shorter: a file of 120000 bytes goes out at offsets 0, 51200 and 102400,
    // the last with 17600 bytes.
    const qsizetype n = qsizetype(std::min<int64_t>(kChunkBytes, Size() - m_offset));
    auto h = platform::ZeroRecord<NumberFileChunkHeader>();
    h.CorpID = m_corpId;
    h.UserID = m_userId;
    h.FileID = m_fileId;
    h.Size = int32_t(Size());
    h.Offset = int32_t(m_offset);
    h.Read = int32_t(n);
    h.Count = m_count;
    *request = MakeChunkRequest(h, QByteArrayView(m_file).sliced(qsizetype(m_offset), n));
    return Next::Chunk;
}

std::optional<QString> CleanImportedNumber(const QString& raw)
{
    QString number = raw;
    // These characters go wherever they stand, not only at the ends: "12 34" becomes "1234". This
    // runs before NormalizeMobile, so a leading quote or blank cannot hide the prefix from it.
    number.removeIf([](QChar c) {
        return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t' || c == u'\'' || c == u'"';
    });
    NormalizeMobile(&number);
    // Tested after the normalising, since that may change the text.
    if (number.isEmpty() || !IsValidNumber(number))
        return std::nullopt;
    return number;
}

}  // namespace numfiles
