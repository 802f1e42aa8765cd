/*
 * Turns the send states and failed messages that a test stores into reply bodies for two commands.
 * The setters and the answers share one desk, and its mutex guards both stores, so a test thread
 * may change them while the server is answering. The installed handlers hold the desk through a
 * shared pointer, which keeps it alive as long as they are.
 */
#include "standin/StandinSendLog.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <cstring>

namespace standin {

void SendLogDesk::SetState(int32_t sendId, int32_t status, const SYSTEMTIME& sendTime, const SYSTEMTIME& recvTime)
{
    std::lock_guard lock(m_lock);
    // A later call for the same SendID replaces the earlier state. The 0 is no row to send back:
    // AnswerStatus copies just the status and the times from here.
    m_states[sendId] = {sendId, 0, status, sendTime, recvTime};
}

void SendLogDesk::SetFailed(std::vector<sendlog::FailedSms> entries)
{
    std::lock_guard lock(m_lock);
    m_failed = std::move(entries);
}

QByteArray SendLogDesk::AnswerStatus(QByteArrayView request) const
{
    std::vector<sendlog::StatusNews> items;
    if (request.size() >= 8) {
        int32_t n = 0;
        std::memcpy(&n, request.data() + 4, 4);
        // The claimed count is held to 0 or more and to the whole 44-byte items present after the
        // 8-byte head: a 100-byte body claiming 5 items gives (100 - 8) / 44 = 2.
        const qsizetype whole = std::min<qsizetype>(std::max(n, 0), (request.size() - 8) / 44);
        std::lock_guard lock(m_lock);
        for (qsizetype i = 0; i < whole; ++i) {
            const auto asked = platform::ReadRecord<sendlog::SmsStatusItem>(request.sliced(8 + 44 * i, 44));
            sendlog::StatusNews news;
            news.sendId = asked->SendID;
            // Row goes back as asked, even for an unknown SendID.
            news.row = asked->Row;
            if (const auto it = m_states.find(asked->SendID); it != m_states.end()) {
                news.status = it->second.status;
                news.sendTime = it->second.sendTime;
                news.recvTime = it->second.recvTime;
            }
            items.push_back(news);
        }
    }
    return sendlog::MakeStatusReply(items);
}

QByteArray SendLogDesk::AnswerFailed() const
{
    std::lock_guard lock(m_lock);
    return sendlog::MakeFailedReply(m_failed);
}

void InstallSendLog(StandIn& server, std::shared_ptr<SendLogDesk> desk)
{
    server.SetHandler(CMD_QUERY_SEND_STATUS, [desk](StandIn&, const Request& request) -> QList<Reply> {
        return {Reply::Packet(CMD_QUERY_SEND_STATUS, desk->AnswerStatus(request.body))};
    });
    server.SetHandler(CMD_QUERY_FAILED_SMS, [desk](StandIn&, const Request& request) -> QList<Reply> {
        if (request.body.size() < qsizetype(sizeof(sendlog::FailedSmsQuery)))
            return {};
        return {Reply::Packet(CMD_QUERY_FAILED_SMS, desk->AnswerFailed())};
    });
}

}  // namespace standin
