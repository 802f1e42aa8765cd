/*
 * Keeps a table of number files in memory and answers the requests to list, delete and upload
 * them. An upload starts with Begin, which gives out a file id, and goes on with Chunk, which
 * fills that id's buffer and adds the file to the list when it is complete. Presets let a test
 * refuse a delete, a begin or a chunk, or ask for another offset. One mutex guards all of it, and
 * the request methods hold it from start to end.
 */
#include "standin/StandinNumberFiles.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <QDateTime>

namespace standin {

using namespace numfiles;

// Builds a row without taking the lock, which Chunk() relies on as it calls this while holding it.
// The upload time is a constant, not the clock.
_ANS_PLFile_SeeData NumberFileTable::File(int32_t id, int32_t status, int32_t count, const QString& description,
                                          const QString& user)
{
    auto f = platform::ZeroRecord<_ANS_PLFile_SeeData>();
    f.FileID = id;
    f.Status = status;
    f.Count = count;
    PRAVLEN_SET_WIDE(f, _ANS_PLFile_SeeData, Description, description);
    PRAVLEN_SET_WIDE(f, _ANS_PLFile_SeeData, User, user);
    f.UploadTime = platform::ToSystemTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30)));
    return f;
}

void NumberFileTable::SetFiles(std::vector<_ANS_PLFile_SeeData> files)
{
    std::lock_guard lock(m_lock);
    m_files = std::move(files);
}

std::vector<_ANS_PLFile_SeeData> NumberFileTable::Files() const
{
    std::lock_guard lock(m_lock);
    return m_files;
}

// Stays in force: the id is refused on each later delete too, unlike the presets for begin and
// chunk, which are used up.
void NumberFileTable::RefuseDelete(int32_t id)
{
    std::lock_guard lock(m_lock);
    m_refused.insert(id);
}

// An empty text means no refusal.
void NumberFileTable::RefuseBegin(const QString& text)
{
    std::lock_guard lock(m_lock);
    m_beginRefusal = text;
}

void NumberFileTable::FailNextChunk()
{
    std::lock_guard lock(m_lock);
    m_failChunk = true;
}

// Holds for the next accepted chunk; a refused one leaves it in place.
void NumberFileTable::AskOffsetNext(int32_t offset)
{
    std::lock_guard lock(m_lock);
    m_askOffset = offset;
}

QByteArray NumberFileTable::Uploaded(int32_t id) const
{
    std::lock_guard lock(m_lock);
    return m_uploads.value(id).bytes;
}

QByteArray NumberFileTable::List() const
{
    std::lock_guard lock(m_lock);
    QByteArray body(kReplyEntriesAt, '\0');
    const int32_t n = int32_t(m_files.size());
    std::memcpy(body.data(), &n, 4);
    for (const auto& f : m_files)
        body += platform::RecordBytes(f);
    return body;
}

QByteArray NumberFileTable::Delete(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    const std::vector<FileRef> refs = ReadDeleteRequest(request);
    QByteArray body(kReplyEntriesAt, '\0');
    const int32_t n = int32_t(refs.size());
    std::memcpy(body.data(), &n, 4);
    for (const FileRef& ref : refs) {
        const bool refused = m_refused.contains(ref.fileId);
        if (!refused)
            std::erase_if(m_files, [&](const _ANS_PLFile_SeeData& f) { return f.FileID == ref.fileId; });
        auto e = platform::ZeroRecord<NumberFileDeleteEntry>();
        // A refused entry goes back with FileID 0 and its Row, so the client can still tell which
        // row it was. An id that is not in the table is answered like a deleted one.
        e.FileID = refused ? 0 : ref.fileId;
        e.Row = ref.row;
        body += platform::RecordBytes(e);
    }
    return body;
}

QByteArray NumberFileTable::Begin(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    auto reply = platform::ZeroRecord<NumberFileBeginReply>();
    const auto r = platform::ReadRecord<NumberFileBeginRequest>(request);
    // The reply is still all zero here, so a refusal is FileID 0 with the message. The text is
    // cleared and the next begin can succeed.
    if (!r || !m_beginRefusal.isEmpty()) {
        PRAVLEN_SET_WIDE(reply, NumberFileBeginReply, Message, m_beginRefusal);
        m_beginRefusal.clear();
        return platform::RecordBytes(reply);
    }
    reply.FileID = m_nextId++;
    m_uploads.insert(reply.FileID, {PRAVLEN_WIDE(*r, NumberFileBeginRequest, Description), r->Count, {}});
    return platform::RecordBytes(reply);
}

QByteArray NumberFileTable::Chunk(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    auto reply = platform::ZeroRecord<NumberFileChunkReply>();
    const auto h = ReadChunkHeader(request);
    // The header test must come first, as the rest read through it. The negative tests and the
    // 64-bit sum keep the copy below inside the file's size, and the last test keeps it inside the
    // request. The id must come from Begin().
    if (!h || m_failChunk || !m_uploads.contains(h->FileID) || h->Read < 0 || h->Offset < 0
        || int64_t(h->Offset) + h->Read > h->Size || h->Size > kMaxFileBytes
        || request.size() < qsizetype(sizeof(NumberFileChunkHeader)) + h->Read) {
        m_failChunk = false;
        return platform::RecordBytes(reply);
    }
    // The buffer only grows: a chunk of 500 at offset 1000 makes it 1500 bytes, and a chunk sent
    // again at offset 0 leaves it at 1500.
    Upload& up = m_uploads[h->FileID];
    // The chunk lands where its header says.
    up.bytes.resize(std::max<qsizetype>(up.bytes.size(), qsizetype(h->Offset) + h->Read));
    std::memcpy(up.bytes.data() + h->Offset, request.data() + sizeof(NumberFileChunkHeader), size_t(h->Read));
    reply.Result = 1;
    // Normally the end of this chunk; a preset offset replaces it once.
    reply.NextOffset = m_askOffset ? *m_askOffset : h->Offset + h->Read;
    m_askOffset.reset();
    // The file is listed when nothing more is asked for and the buffer has its full size. With
    // Size 1000, a last chunk of 500 at 500 gives 1000 and lists it, but a preset offset of 0 puts
    // that off until a later chunk reaches the end. The search keeps a repeated last chunk from
    // listing the file twice.
    if (reply.NextOffset >= h->Size && up.bytes.size() == h->Size
        && std::none_of(m_files.begin(), m_files.end(), [&](const auto& f) { return f.FileID == h->FileID; }))
        m_files.push_back(File(h->FileID, 1, up.count, up.description, QStringLiteral("Admin")));
    return platform::RecordBytes(reply);
}

void InstallNumberFiles(StandIn& server, std::shared_ptr<NumberFileTable> table)
{
    server.SetHandler(CMD_LIST_NUMBER_FILES, [table](StandIn&, const Request& request) {
        // Only the request's length is checked; its fields are not used, and a short one gets no
        // reply.
        if (request.body.size() < qsizetype(sizeof(NumberFileListRequest)))
            return QList<Reply>();
        return QList<Reply>{Reply::Packet(CMD_LIST_NUMBER_FILES, table->List())};
    });
    server.SetHandler(CMD_DELETE_NUMBER_FILES, [table](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_DELETE_NUMBER_FILES, table->Delete(request.body))};
    });
    server.SetHandler(CMD_NUMBER_FILE_BEGIN, [table](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_NUMBER_FILE_BEGIN, table->Begin(request.body))};
    });
    server.SetHandler(CMD_NUMBER_FILE_CHUNK, [table](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_NUMBER_FILE_CHUNK, table->Chunk(request.body))};
    });
}

}  // namespace standin
