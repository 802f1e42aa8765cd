/*
 * Answers the three steps of a fax submission from one shared desk: a file id is handed out,
 * attachment chunks are put together under that id, then the submission gets a result for its
 * numbers. The handlers at the end read the request record, ask the desk and build the reply
 * packet. A request too short for its record, or a desk set silent, gets an empty reply list. The
 * desk locks inside each of its methods, so the reply functions hold no lock themselves.
 */
#include "standin/StandinFax.h"

#include "faxmms/fax/FaxRecords.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

void FaxDesk::Answer(const QString& number, const FaxAnswer& answer)
{
    std::lock_guard lock(m_lock);
    m_answers.Set(number, answer);
}

void FaxDesk::SetSilent(bool silent)
{
    std::lock_guard lock(m_lock);
    m_silent = silent;
}

void FaxDesk::SetSubmitError(int error)
{
    std::lock_guard lock(m_lock);
    m_error = error;
}

QByteArray FaxDesk::File(int fileId, int k) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_files.find({fileId, k});
    return it == m_files.end() ? QByteArray() : it->second;
}

int FaxDesk::LastFileId() const
{
    std::lock_guard lock(m_lock);
    return m_lastFileId;
}

bool FaxDesk::Silent() const
{
    std::lock_guard lock(m_lock);
    return m_silent;
}

int FaxDesk::SubmitError() const
{
    std::lock_guard lock(m_lock);
    return m_error;
}

FaxAnswer FaxDesk::AnswerFor(const QString& number)
{
    // The observer is copied under the lock and called after unlocking, because the mutex is not
    // recursive: an observer that calls back into the desk would otherwise deadlock.
    std::unique_lock lock(m_lock);
    const FaxAnswer answer = m_answers.For(number);
    const auto observer = m_onAnswer;
    lock.unlock();
    if (observer)
        observer(number, answer);
    return answer;
}

void FaxDesk::SetOnAnswer(std::function<void(const QString&, const FaxAnswer&)> observer)
{
    std::lock_guard lock(m_lock);
    m_onAnswer = std::move(observer);
}

int FaxDesk::TakeFileId(int reuse, bool* upload)
{
    std::lock_guard lock(m_lock);
    bool held = false;
    // Keys are pairs of file id and attachment index, so one attachment under the id is enough to
    // count as held. Zero or a negative id never matches. With nothing held the first call gives
    // 7000 and the next 7001; a held 7000 asked for again comes back with upload false and leaves
    // the counter alone.
    for (const auto& [key, bytes] : m_files)
        held = held || (key.first == reuse && reuse > 0);
    *upload = !held;
    m_lastFileId = held ? reuse : m_nextFileId++;
    return m_lastFileId;
}

int64_t FaxDesk::PutChunk(int fileId, int k, int64_t length, int64_t offset, const QByteArray& chunk)
{
    std::lock_guard lock(m_lock);
    QByteArray& file = m_files[{fileId, k}];
    // The first chunk, or one naming another length, starts a zero-filled buffer of the full
    // length, so chunks can be copied in at any offset inside it.
    if (file.size() != length)
        file = QByteArray(qsizetype(length), '\0');
    // A chunk reaching outside the attachment is not copied; the answer is the count reached so
    // far, 0 for a new attachment.
    if (offset < 0 || offset + chunk.size() > length)
        return m_held[{fileId, k}];
    std::memcpy(file.data() + offset, chunk.constData(), size_t(chunk.size()));
    int64_t& held = m_held[{fileId, k}];
    // This is the furthest end reached, not a sum, so a repeated chunk does not count twice: 1000
    // bytes at offset 2000 give 3000, and sending offset 0 again still gives 3000.
    held = std::max<int64_t>(held, offset + chunk.size());
    return held;
}

namespace {

QList<Reply> FileIdReply(FaxDesk& desk, const QByteArray& body)
{
    const auto request = platform::ReadRecord<faxmms::FaxFileIdRequest>(body);
    if (!request || desk.Silent())
        return {};
    bool upload = true;
    auto reply = platform::ZeroRecord<faxmms::FaxFileIdReply>();
    reply.FileID = desk.TakeFileId(request->ReuseFileID, &upload);
    reply.Upload = upload ? 1 : 0;
    return {Reply::Packet(CMD_FAX_FILE_ID, platform::RecordBytes(reply))};
}

QList<Reply> UploadReply(FaxDesk& desk, const QByteArray& body)
{
    const auto head = platform::ReadRecord<faxmms::FaxUploadHeader>(body);
    if (!head || desk.Silent())
        return {};
    auto reply = platform::ZeroRecord<faxmms::FaxUploadReply>();
    const qsizetype n = head->ChunkLength;
    const qsizetype at = qsizetype(sizeof(faxmms::FaxUploadHeader));
    // The length fields come from the request, so they are checked against the chunk limit and the
    // bytes really present before the body is cut. On failure the zeroed reply goes out with Ok 0.
    if (n > 0 && n <= faxmms::kFaxChunkBytes && body.size() >= at + n && head->FileLength > 0) {
        reply.Ok = 1;
        reply.FileLength = head->FileLength;
        // SentAfter includes this chunk, so its start is SentAfter less its length: 3000 with a
        // chunk of 1000 starts at 2000.
        reply.Held = int32_t(desk.PutChunk(head->FileID, head->Attachment, head->FileLength, head->SentAfter - n,
                                           body.mid(at, n)));
    }
    return {Reply::Packet(CMD_FAX_UPLOAD, platform::RecordBytes(reply))};
}

QList<Reply> SubmitReply(FaxDesk& desk, const QByteArray& body)
{
    const auto head = platform::ReadRecord<faxmms::FaxSubmitHeader>(body);
    if (!head || desk.Silent())
        return {};
    auto out = platform::ZeroRecord<faxmms::FaxSubmitReplyHeader>();
    out.Error = desk.SubmitError();
    out.FileID = head->FileID;
    std::memcpy(out.Title, head->Title, sizeof out.Title);
    int n = 0;
    // With an error set the count passed is 0, so no numbers are asked for. The items are built
    // first because they yield the count that the header must carry before it is turned into
    // bytes.
    const QByteArray items =
        AnswerItems(body, qsizetype(sizeof(faxmms::FaxSubmitHeader)), out.Error == 0 ? head->Count : 0,
                    [&desk](const QString& number) { return desk.AnswerFor(number); }, &n);
    out.Count = n;
    return {Reply::Packet(CMD_FAX_SUBMIT, platform::RecordBytes(out) + items)};
}

}  // namespace

void InstallFaxSubmit(StandIn& server, std::shared_ptr<FaxDesk> desk)
{
    server.SetHandler(CMD_FAX_FILE_ID, [desk](StandIn&, const Request& request) { return FileIdReply(*desk, request.body); });
    server.SetHandler(CMD_FAX_UPLOAD, [desk](StandIn&, const Request& request) { return UploadReply(*desk, request.body); });
    server.SetHandler(CMD_FAX_SUBMIT, [desk](StandIn&, const Request& request) { return SubmitReply(*desk, request.body); });
}

}  // namespace standin
