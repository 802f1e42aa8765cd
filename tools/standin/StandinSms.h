#pragma once
// The stand-in's side of the SMS send list: the keyword reports (request 66), which get no
// answer and are kept for a test to read; the batch submit (2109) and the single submit (101),
// answered item by item from a script (accepted unless the script says otherwise); the task
// submit (2062), answered with a set result; the large-send notice (73), recorded only.
#include "sms/SmsText.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace standin {

class StandIn;

class KeywordReports {
public:
    void Add(const sms::KeywordHitReport& report);
    QList<sms::KeywordHitReport> All() const;

private:
    mutable std::mutex m_lock;
    QList<sms::KeywordHitReport> m_reports;
};

// Keeps every well-formed request 66 (1148 bytes or more); shorter ones are dropped.
void InstallKeywordReports(StandIn& server, std::shared_ptr<KeywordReports> reports);

// How one submitted message is answered.
struct SubmitAnswer {
    int status = 0;        // 0 accepted
    int sendId = 0;        // 0: the next of the stand-in's own counter
    int kf = 1;
    QString sendNum = QStringLiteral("10657");
};

class SmsSubmitScript {
public:
    // The answer for every message to this number.
    void Answer(const QString& number, const SubmitAnswer& answer);
    // No reply to 2109 and 101 while set.
    void SetSilent(bool silent);
    // The result and text of reply 2062.
    void SetTaskResult(int result, const QString& text = {});
    // A different submit id in the next batch replies (a stale answer).
    void SetWrongSubmitId(bool wrong);

    // The 特服号 an account's messages go out from, by its UserID (the demo's); the answer's own
    // when none is set or it gives an empty text.
    void SetSendNumbers(std::function<QString(int32_t userId)> numbers);

    // Told of every item answered, with its list row (-100: not from a list row), after the
    // answer is taken (the demo's delivery states and replies).
    void SetOnAnswer(std::function<void(const QString& number, const SubmitAnswer& answer, int row)> observer);

    // Used by the handlers.
    SubmitAnswer AnswerFor(const QString& number, int row = 0, int32_t userId = 0);
    bool Silent() const;
    bool WrongSubmitId() const;
    int TaskResult() const;
    QString TaskText() const;

private:
    mutable std::mutex m_lock;
    QHash<QString, SubmitAnswer> m_answers;
    bool m_silent = false;
    bool m_wrongId = false;
    int m_taskResult = 1;
    QString m_taskText;
    int m_nextSendId = 5000;
    std::function<void(const QString&, const SubmitAnswer&, int)> m_onAnswer;
    std::function<QString(int32_t)> m_sendNumbers;
};

// Handlers for 2109, 101, 2062 and 73.
void InstallSmsSubmit(StandIn& server, std::shared_ptr<SmsSubmitScript> script);

}  // namespace standin
