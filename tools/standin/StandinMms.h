#pragma once
// The stand-in's side of the MMS list's run: the file id (2026: a new id, or the known id
// with upload needed 0 when the stand-in holds that id's MMS), the blob in chunks (2027: put
// back together at the offsets the chunks name and kept), the submission (2028: a result code
// and a SendID per number, codes as a test sets them; replies can be made to name another
// account), the task (2066: the result and the reason a test sets). Silence on demand.
#include "standin/StandinMedia.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace standin {

class StandIn;

// How one MMS number is answered.
struct MmsAnswer {
    int result = 0;        // 0 accepted
    int sendId = 0;        // 0: the next of the stand-in's own counter
    QString sendNum = QStringLiteral("10657");
};

class MmsDesk {
public:
    void Answer(const QString& number, const MmsAnswer& answer);
    // No reply to 2026-2028 and 2066 while set.
    void SetSilent(bool silent);
    // No reply to 2066 alone while set.
    void SetTaskSilent(bool silent);
    // Error code and server text of the next 2028 replies (0: none).
    void SetSubmitError(int error, const QString& text = {});
    // The user id the 2028 replies carry (0: the request's own).
    void SetReplyUser(int userId);
    // The result and reason of the 2066 replies (result above 0: accepted).
    void SetTaskResult(int result, const QString& reason = {});

    // The blob of MMS `fileId` as put together so far.
    QByteArray Blob(int fileId) const;
    int LastFileId() const;

    // Used by the handlers.
    bool Silent() const;
    bool TaskSilent() const;
    int SubmitError() const;
    QString SubmitText() const;
    int ReplyUser() const;
    std::pair<int, QString> TaskResult() const;
    MmsAnswer AnswerFor(const QString& number, int32_t userId = 0);
    // The 特服号 an account's MMS go out from, by its UserID (the demo's); the answer's own when
    // none is set or it gives an empty text.
    void SetSendNumbers(std::function<QString(int32_t userId)> numbers);
    // Told of every number answered, after the answer is taken (the demo's delivery states).
    void SetOnAnswer(std::function<void(const QString& number, const MmsAnswer& answer)> observer);
    // The known id when the desk holds its MMS, or a new id; `upload` tells whether the blob
    // must come.
    int TakeFileId(int known, bool* upload);
    // Puts a chunk in place; false when it does not fit the blob.
    bool PutChunk(int fileId, int64_t length, int64_t offset, const QByteArray& chunk);

private:
    mutable std::mutex m_lock;
    std::function<void(const QString&, const MmsAnswer&)> m_onAnswer;
    std::function<QString(int32_t)> m_sendNumbers;
    NumberAnswers<MmsAnswer> m_answers{60000};
    std::map<int, QByteArray> m_blobs;
    bool m_silent = false;
    bool m_taskSilent = false;
    int m_error = 0;
    QString m_errorText;
    int m_replyUser = 0;
    int m_taskResult = 1;
    QString m_taskReason;
    int m_nextFileId = 9000;
    int m_lastFileId = 0;
};

// Handlers for 2026, 2027, 2028 and 2066.
void InstallMmsSubmit(StandIn& server, std::shared_ptr<MmsDesk> desk);

}  // namespace standin
