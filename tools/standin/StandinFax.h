#pragma once
// The stand-in's side of the fax list's run: the file id (2021: a new id, or the id asked for
// again with upload flag 0 when the stand-in already holds that id's files), the attachment
// chunks (2022: each attachment put back together at the offsets the chunks name and kept),
// and the submission (2023: a result code and a SendID per number, codes as a test sets
// them). Silence on demand.
#include "standin/StandinMedia.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace standin {

class StandIn;

// How one fax number is answered.
struct FaxAnswer {
    int result = 0;        // 0 accepted
    int sendId = 0;        // 0: the next of the stand-in's own counter
    QString sendNum = QStringLiteral("95013");
};

class FaxDesk {
public:
    void Answer(const QString& number, const FaxAnswer& answer);
    // No reply to 2021-2023 while set.
    void SetSilent(bool silent);
    // Error code of the next 2023 replies (0: none).
    void SetSubmitError(int error);

    // The attachment `k` of file `fileId` as put together so far.
    QByteArray File(int fileId, int k) const;
    int LastFileId() const;

    // Used by the handlers.
    bool Silent() const;
    int SubmitError() const;
    FaxAnswer AnswerFor(const QString& number);
    // Told of every number answered, after the answer is taken (the demo's delivery states).
    void SetOnAnswer(std::function<void(const QString& number, const FaxAnswer& answer)> observer);
    // A reused id the desk holds files of, or a new id; `upload` tells whether files must come.
    int TakeFileId(int reuse, bool* upload);
    // Puts a chunk in place; the bytes held of the attachment.
    int64_t PutChunk(int fileId, int k, int64_t length, int64_t offset, const QByteArray& chunk);

private:
    mutable std::mutex m_lock;
    std::function<void(const QString&, const FaxAnswer&)> m_onAnswer;
    NumberAnswers<FaxAnswer> m_answers{80000};
    std::map<std::pair<int, int>, QByteArray> m_files;
    std::map<std::pair<int, int>, int64_t> m_held;
    bool m_silent = false;
    int m_error = 0;
    int m_nextFileId = 7000;
    int m_lastFileId = 0;
};

// Handlers for 2021, 2022 and 2023.
void InstallFaxSubmit(StandIn& server, std::shared_ptr<FaxDesk> desk);

}  // namespace standin
