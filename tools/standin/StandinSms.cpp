/*
 * Answers SMS submit requests from a script set beforehand, and stores keyword reports for later
 * reading. The install functions register handlers that share ownership of the script or report
 * store, so it lives as long as they do. Batch and single submits are walked item by item, each
 * item going through AnswerFor, which picks the answer, gives out a send id and tells the
 * observer. One mutex guards the script's settings, so setters and handlers may run on different
 * threads.
 */
#include "standin/StandinSms.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "sms/SubmitRecords.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

void KeywordReports::Add(const sms::KeywordHitReport& report)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_reports.append(report);
}

QList<sms::KeywordHitReport> KeywordReports::All() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reports;
}

void InstallKeywordReports(StandIn& server, std::shared_ptr<KeywordReports> reports)
{
    server.SetHandler(CMD_REPORT_KEYWORD, [reports](StandIn&, const Request& request) {
        // An unreadable body or a null store drops the report. The empty list means that nothing
        // is sent back in either case.
        if (const auto report = platform::ReadRecord<sms::KeywordHitReport>(request.body); report && reports)
            reports->Add(*report);
        return QList<Reply>();
    });
}

void SmsSubmitScript::Answer(const QString& number, const SubmitAnswer& answer)
{
    std::lock_guard lock(m_lock);
    m_answers.insert(number, answer);
}

void SmsSubmitScript::SetSilent(bool silent)
{
    std::lock_guard lock(m_lock);
    m_silent = silent;
}

void SmsSubmitScript::SetTaskResult(int result, const QString& text)
{
    std::lock_guard lock(m_lock);
    m_taskResult = result;
    m_taskText = text;
}

void SmsSubmitScript::SetWrongSubmitId(bool wrong)
{
    std::lock_guard lock(m_lock);
    m_wrongId = wrong;
}

// Starts from the scripted entry or the defaults, fills in a send id if that is 0, then puts in
// the account's own sending number. The id goes into a copy, not back into m_answers, so a number
// scripted with id 0 gets a new one each time: 5000, then 5001.
SubmitAnswer SmsSubmitScript::AnswerFor(const QString& number, int row, int32_t userId)
{
    std::unique_lock lock(m_lock);
    SubmitAnswer a = m_answers.value(number);
    if (a.sendId == 0)
        a.sendId = m_nextSendId++;
    if (m_sendNumbers) {
        // Runs with m_lock held, so the callback must not call the script's methods: the mutex is
        // not recursive.
        if (const QString own = m_sendNumbers(userId); !own.isEmpty())
            a.sendNum = own;
    }
    // The observer is copied and the lock released before the call, so the observer may itself use
    // the script's methods.
    const auto observer = m_onAnswer;
    lock.unlock();
    if (observer)
        observer(number, a, row);
    return a;
}

void SmsSubmitScript::SetSendNumbers(std::function<QString(int32_t)> numbers)
{
    std::lock_guard lock(m_lock);
    m_sendNumbers = std::move(numbers);
}

void SmsSubmitScript::SetOnAnswer(std::function<void(const QString&, const SubmitAnswer&, int)> observer)
{
    std::lock_guard lock(m_lock);
    m_onAnswer = std::move(observer);
}

bool SmsSubmitScript::Silent() const
{
    std::lock_guard lock(m_lock);
    return m_silent;
}

bool SmsSubmitScript::WrongSubmitId() const
{
    std::lock_guard lock(m_lock);
    return m_wrongId;
}

int SmsSubmitScript::TaskResult() const
{
    std::lock_guard lock(m_lock);
    return m_taskResult;
}

QString SmsSubmitScript::TaskText() const
{
    std::lock_guard lock(m_lock);
    return m_taskText;
}

namespace {

QList<Reply> BatchReply(SmsSubmitScript& script, const QByteArray& body)
{
    const auto head = platform::ReadRecord<sms::SmsBatchSubmitHeader>(body);
    // Silence is checked before the first AnswerFor, so a silent script uses up no send ids and
    // tells the observer nothing.
    if (!head || script.Silent())
        return {};
    auto out = platform::ZeroRecord<sms::SmsBatchReplyHeader>();
    out.SubmitID = script.WrongSubmitId() ? head->SubmitID + 1 : head->SubmitID;
    out.CorpID = head->CorpID;
    out.UserID = head->UserID;
    QByteArray items;
    // Items start after the header and the shared text. Each is followed by TextBytes of its own
    // text, so the offset is accumulated rather than computed from the index.
    qsizetype at = sizeof(sms::SmsBatchSubmitHeader) + head->SharedTextBytes;
    int n = 0;
    for (int i = 0; i < head->Count; ++i) {
        const auto item = platform::ReadRecord<sms::SmsBatchSubmitItem>(QByteArrayView(body).sliced(std::min(at, body.size())));
        if (!item)
            break;
        at += qsizetype(sizeof(sms::SmsBatchSubmitItem)) + item->TextBytes;
        const SubmitAnswer a = script.AnswerFor(shell::GetWide(item->Mobile), item->Row, head->UserID);
        auto r = platform::ZeroRecord<sms::SmsBatchReplyItem>();
        r.Status = a.status;
        r.Row = item->Row;
        r.ItemID = item->ItemID;
        r.SendID = a.sendId;
        r.KF = a.kf;
        shell::SetWide(r.SendNum, a.sendNum);
        items += platform::RecordBytes(r);
        ++n;
    }
    // Counts the items answered, not those announced: a header claiming 5 with only 3 readable
    // items gets a reply of 3.
    out.Count = n;
    return {Reply::Packet(CMD_SUBMIT_SMS_BATCH, platform::RecordBytes(out) + items)};
}

QList<Reply> SingleReply(SmsSubmitScript& script, const QByteArray& body, int32_t userId)
{
    const auto head = platform::ReadRecord<sms::SmsSubmitHeader>(body);
    if (!head || script.Silent())
        return {};
    QByteArray items;
    int n = 0;
    for (int i = 0; i < head->Count; ++i) {
        const qsizetype at = qsizetype(sizeof(sms::SmsSubmitHeader)) + qsizetype(i) * qsizetype(sizeof(sms::SmsSubmitItem));
        const auto item = platform::ReadRecord<sms::SmsSubmitItem>(QByteArrayView(body).sliced(std::min(at, body.size())));
        if (!item)
            break;
        const SubmitAnswer a = script.AnswerFor(shell::GetWide(item->Mobile), item->Row, userId);
        // Copying the request's item sends back unchanged the fields other than the three set
        // below.
        sms::SmsSubmitItem r = *item;
        r.Status = a.status;
        r.SendID = a.sendId;
        shell::SetWide(r.SendNum, a.sendNum);
        items += platform::RecordBytes(r);
        ++n;
    }
    auto out = platform::ZeroRecord<sms::SmsSubmitReplyHeader>();
    out.Count = n;
    return {Reply::Packet(CMD_SUBMIT_SMS, platform::RecordBytes(out) + items)};
}

}  // namespace

void InstallSmsSubmit(StandIn& server, std::shared_ptr<SmsSubmitScript> script)
{
    server.SetHandler(CMD_SUBMIT_SMS_BATCH,
                      [script](StandIn&, const Request& request) { return BatchReply(*script, request.body); });
    server.SetHandler(CMD_SUBMIT_SMS, [script](StandIn&, const Request& request) {
        return SingleReply(*script, request.body, int32_t(request.head.UserId));
    });
    server.SetHandler(CMD_SUBMIT_SMS_TASK, [script](StandIn&, const Request& request) {
        if (request.body.size() < qsizetype(sizeof(sms::SmsTaskSubmitHeader)) || script->Silent())
            return QList<Reply>();
        // A 4-byte result, then room for 48 UTF-16 units of text, 100 bytes in all. SetSilent
        // holds back this reply too.
        QByteArray body(4 + 96, '\0');
        const int32_t result = script->TaskResult();
        std::memcpy(body.data(), &result, 4);
        platform::WriteWide(body.data() + 4, 48, script->TaskText());
        return QList<Reply>{Reply::Packet(CMD_SUBMIT_SMS_TASK, body)};
    });
    server.SetHandler(CMD_ANNOUNCE_BULK_SEND, [](StandIn&, const Request&) { return QList<Reply>(); });
}

}  // namespace standin
