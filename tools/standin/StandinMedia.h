#pragma once
// What the stand-in's fax and MMS desks share: the answers set per number, and the items of a
// submission answered with them.
#include "faxmms/MediaSubmit.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <algorithm>

namespace standin {

// The answer set for each number; a number without one gets the default answer, and an
// answer without a SendID the next of the desk's own counter. The desk keeps it under its lock.
template <typename Answer>
class NumberAnswers {
public:
    explicit NumberAnswers(int firstSendId) : m_nextSendId(firstSendId) {}
    void Set(const QString& number, const Answer& answer) { m_answers.insert(number, answer); }
    Answer For(const QString& number)
    {
        Answer a = m_answers.value(number);
        if (a.sendId == 0)
            a.sendId = m_nextSendId++;
        return a;
    }

private:
    QHash<QString, Answer> m_answers;
    int m_nextSendId;
};

// Up to `count` items of a submission from byte `first` of `body`, each sent back with the
// result, SendID and SendNum `answerFor` gives its number; `answered` counts them. A body cut
// short ends the items.
template <typename AnswerFor>
QByteArray AnswerItems(const QByteArray& body, qsizetype first, int count, AnswerFor answerFor, int* answered)
{
    QByteArray items;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = first + qsizetype(i) * qsizetype(sizeof(faxmms::MediaSubmitItem));
        const auto item = platform::ReadRecord<faxmms::MediaSubmitItem>(QByteArrayView(body).sliced(std::min(at, body.size())));
        if (!item)
            break;
        const auto a = answerFor(shell::GetWide(item->Mobile));
        faxmms::MediaSubmitItem r = *item;
        r.Result = a.result;
        r.SendID = a.sendId;
        shell::SetWide(r.SendNum, a.sendNum);
        items += platform::RecordBytes(r);
        ++n;
    }
    *answered = n;
    return items;
}

}  // namespace standin
