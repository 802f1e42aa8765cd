// POP3 replies: the input's lines (split at NUL) answer STAT, LIST, UIDL and RETR in turn.
#include "FuzzSupport.h"

#include "services/mail/Pop3.h"
#include "services/mail/Pop3Message.h"

#include <QList>

namespace {

// Runs the POP3 reply parsers on prepared replies instead of a server's. Run calls them in the
// order STAT, LIST, UIDL, RETR, and the ReadResponse override hands out the next reply of the
// queue at each call. A message is built and taken apart only when the RETR reply was accepted.
class Replies : public mail::CPop3Connection {
public:
    explicit Replies(QList<QByteArray> replies) : m_replies(std::move(replies)) {}

    void Run()
    {
        int count = 0, size = 0;
        ReadStatResponse(&count, &size);
        ReadListResponse(MessageCount());
        ReadUIDLResponse(MessageCount());
        QByteArray text;
        if (ReadReturnResponse(&text, size)) {
            const mail::CPop3Message message(text);
            message.GetHeader();
            message.GetBody();
            message.GetSenderName();
            message.GetReplyAddress();
            message.GetQuotedParameter();
        }
    }

protected:
    bool ReadResponse(QByteArray* reply, qint64, const QByteArray& terminator, int, bool checkPositive) override
    {
        // An exhausted queue counts as a failed read, so short inputs end the run normally.
        if (m_next >= m_replies.size())
            return false;
        *reply = m_replies[m_next++];
        // A reply without the terminator is passed on as it is.
        if (reply->endsWith(terminator))
            reply->chop(terminator.size());
        return !checkPositive || reply->startsWith("+OK");
    }

private:
    QList<QByteArray> m_replies;
    int m_next = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Replies(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0')).Run();
    return 0;
}
