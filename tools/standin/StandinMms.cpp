/*
 * Plays the server's part in sending an MMS: it hands out a file id, gathers the blob from chunks,
 * answers the submission number by number and answers the task request. MmsDesk holds the blobs,
 * counters and preset answers under one non-recursive mutex. The reply functions parse a body, ask
 * the desk through its locking accessors and build one packet, so they hold no lock themselves. A
 * body too short for its header, or a silent desk, gets no reply.
 */
#include "standin/StandinMms.h"

#include "faxmms/mms/MmsRecords.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

void MmsDesk::Answer(const QString& number, const MmsAnswer& answer)
{
    std::lock_guard lock(m_lock);
    m_answers.Set(number, answer);
}

void MmsDesk::SetSilent(bool silent)
{
    std::lock_guard lock(m_lock);
    m_silent = silent;
}

void MmsDesk::SetTaskSilent(bool silent)
{
    std::lock_guard lock(m_lock);
    m_taskSilent = silent;
}

bool MmsDesk::TaskSilent() const
{
    std::lock_guard lock(m_lock);
    return m_taskSilent;
}

// Both values stay in force for later submissions until set again; an error other than 0 also
// leaves the reply without items.
void MmsDesk::SetSubmitError(int error, const QString& text)
{
    std::lock_guard lock(m_lock);
    m_error = error;
    m_errorText = text;
}

void MmsDesk::SetReplyUser(int userId)
{
    std::lock_guard lock(m_lock);
    m_replyUser = userId;
}

void MmsDesk::SetTaskResult(int result, const QString& reason)
{
    std::lock_guard lock(m_lock);
    m_taskResult = result;
    m_taskReason = reason;
}

QByteArray MmsDesk::Blob(int fileId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_blobs.find(fileId);
    return it == m_blobs.end() ? QByteArray() : it->second;
}

int MmsDesk::LastFileId() const
{
    std::lock_guard lock(m_lock);
    return m_lastFileId;
}

bool MmsDesk::Silent() const
{
    std::lock_guard lock(m_lock);
    return m_silent;
}

int MmsDesk::SubmitError() const
{
    std::lock_guard lock(m_lock);
    return m_error;
}

QString MmsDesk::SubmitText() const
{
    std::lock_guard lock(m_lock);
    return m_errorText;
}

int MmsDesk::ReplyUser() const
{
    std::lock_guard lock(m_lock);
    return m_replyUser;
}

// Result and reason are read under one lock, so a reply cannot pair the result of one setting with
// the reason of another.
std::pair<int, QString> MmsDesk::TaskResult() const
{
    std::lock_guard lock(m_lock);
    return {m_taskResult, m_taskReason};
}

// Looks up the number's answer, which may use up a SendID from the counter, then lets the
// account's own sending number replace the answer's. The m_sendNumbers callback runs under the
// lock and so must not call back into the desk.
MmsAnswer MmsDesk::AnswerFor(const QString& number, int32_t userId)
{
    std::unique_lock lock(m_lock);
    MmsAnswer answer = m_answers.For(number);
    if (m_sendNumbers) {
        if (const QString own = m_sendNumbers(userId); !own.isEmpty())
            answer.sendNum = own;
    }
    // The observer is copied under the lock and called after it is released, so it may use the
    // desk, and replacing it meanwhile does no harm to this call.
    const auto observer = m_onAnswer;
    lock.unlock();
    if (observer)
        observer(number, answer);
    return answer;
}

void MmsDesk::SetSendNumbers(std::function<QString(int32_t)> numbers)
{
    std::lock_guard lock(m_lock);
    m_sendNumbers = std::move(numbers);
}

void MmsDesk::SetOnAnswer(std::function<void(const QString&, const MmsAnswer&)> observer)
{
    std::lock_guard lock(m_lock);
    m_onAnswer = std::move(observer);
}

// An id counts as held once PutChunk has stored something under it. An unknown id, or one of 0 or
// below, is not reused: the first new id is 9000, then 9001, and so on.
int MmsDesk::TakeFileId(int known, bool* upload)
{
    std::lock_guard lock(m_lock);
    const bool held = known > 0 && m_blobs.count(known) != 0;
    *upload = !held;
    m_lastFileId = held ? known : m_nextFileId++;
    return m_lastFileId;
}

bool MmsDesk::PutChunk(int fileId, int64_t length, int64_t offset, const QByteArray& chunk)
{
    std::lock_guard lock(m_lock);
    // Checked before the map is touched, so a refused chunk creates no blob. With length 10, a
    // 4-byte chunk at offset 8 would end at 12 and is refused.
    if (length <= 0 || offset < 0 || offset + chunk.size() > length)
        return false;
    QByteArray& blob = m_blobs[fileId];
    // The first chunk makes a zero-filled blob of the full length, so chunks may come in any
    // order. A different length later discards what was gathered and starts again.
    if (blob.size() != length)
        blob = QByteArray(qsizetype(length), '\0');
    std::memcpy(blob.data() + offset, chunk.constData(), size_t(chunk.size()));
    return true;
}

namespace {

QList<Reply> FileIdReply(MmsDesk& desk, const QByteArray& body)
{
    const auto request = platform::ReadRecord<faxmms::MmsFileIdRequest>(body);
    if (!request || desk.Silent())
        return {};
    bool upload = true;
    auto reply = platform::ZeroRecord<faxmms::MmsFileIdReply>();
    reply.FileID = desk.TakeFileId(request->KnownFileID, &upload);
    reply.Upload = upload ? 1 : 0;
    return {Reply::Packet(CMD_MMS_FILE_ID, platform::RecordBytes(reply))};
}

QList<Reply> UploadReply(MmsDesk& desk, const QByteArray& body)
{
    const auto head = platform::ReadRecord<faxmms::MmsUploadHeader>(body);
    if (!head || desk.Silent())
        return {};
    const qsizetype n = head->ChunkLength;
    const qsizetype at = qsizetype(sizeof(faxmms::MmsUploadHeader));
    // SentAfter is the running total including this chunk, so the chunk starts at SentAfter - n: a
    // total of 3000 with 1000 bytes gives offset 2000. The length tests come first so that
    // PutChunk only sees a chunk that is wholly in the body. A refused chunk is still answered,
    // with 0.
    const int32_t accepted = n > 0 && n <= faxmms::kMmsChunkBytes && body.size() >= at + n
                             && desk.PutChunk(head->FileID, head->BlobLength, head->SentAfter - n, body.mid(at, n));
    return {Reply::Packet(CMD_MMS_UPLOAD, platform::RecordBytes(accepted))};
}

QList<Reply> SubmitReply(MmsDesk& desk, const QByteArray& body)
{
    const auto head = platform::ReadRecord<faxmms::MmsSubmitHeader>(body);
    if (!head || desk.Silent())
        return {};
    auto out = platform::ZeroRecord<faxmms::MmsSubmitReplyHeader>();
    out.Error = desk.SubmitError();
    out.CorpID = head->CorpID;
    // Only the UserID in the reply is replaced; the numbers below are still answered for the
    // request's own user.
    out.UserID = desk.ReplyUser() ? desk.ReplyUser() : head->UserID;
    out.FileID = head->FileID;
    out.MmsSize = head->MmsSize;
    std::memcpy(out.Title, head->Title, sizeof out.Title);
    PRAVLEN_SET_WIDE(out, faxmms::MmsSubmitReplyHeader, ServerText, desk.SubmitText());
    int n = 0;
    // An error makes the count 0, so no number is answered and no SendID is used.
    const QByteArray items =
        AnswerItems(body, qsizetype(sizeof(faxmms::MmsSubmitHeader)), out.Error == 0 ? head->Count : 0,
                    [&desk, userId = head->UserID](const QString& number) { return desk.AnswerFor(number, userId); }, &n);
    // Must be set before the header is turned into bytes. It counts the items answered: a header
    // that says 5 over a body with 3 whole items gives 3.
    out.Count = n;
    return {Reply::Packet(CMD_MMS_SUBMIT, platform::RecordBytes(out) + items)};
}

QList<Reply> TaskReply(MmsDesk& desk, const QByteArray& body)
{
    if (body.size() < qsizetype(sizeof(faxmms::MmsTaskHeader)) || desk.Silent() || desk.TaskSilent())
        return {};
    const auto [result, reason] = desk.TaskResult();
    QByteArray out = platform::RecordBytes(int32_t(result));
    // The reason follows the 4-byte result as UTF-16 with its terminator, so a reason of 2 units
    // makes a body of 4 + 6 = 10 bytes.
    std::u16string wide = reason.toStdU16String();
    wide.push_back(u'\0');
    out.append(reinterpret_cast<const char*>(wide.data()), qsizetype(wide.size() * sizeof(char16_t)));
    return {Reply::Packet(CMD_MMS_SUBMIT_TASK, out)};
}

}  // namespace

// The handlers share ownership of the desk, so a test can keep its own pointer to set answers
// while the server runs.
void InstallMmsSubmit(StandIn& server, std::shared_ptr<MmsDesk> desk)
{
    server.SetHandler(CMD_MMS_FILE_ID, [desk](StandIn&, const Request& request) { return FileIdReply(*desk, request.body); });
    server.SetHandler(CMD_MMS_UPLOAD, [desk](StandIn&, const Request& request) { return UploadReply(*desk, request.body); });
    server.SetHandler(CMD_MMS_SUBMIT, [desk](StandIn&, const Request& request) { return SubmitReply(*desk, request.body); });
    server.SetHandler(CMD_MMS_SUBMIT_TASK,
                      [desk](StandIn&, const Request& request) { return TaskReply(*desk, request.body); });
}

}  // namespace standin
