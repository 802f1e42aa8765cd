#include "standin/StandinInbox.h"

#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

namespace standin {

void InboxQueue::Add(const inbox::IncomingSms& message)
{
    std::lock_guard lock(m_lock);
    m_messages.push_back(message);
}

std::vector<inbox::IncomingSms> InboxQueue::TakeAll()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_messages, {});
}

int InboxQueue::Fetches() const
{
    std::lock_guard lock(m_lock);
    return m_fetches;
}

void InboxQueue::CountFetch()
{
    std::lock_guard lock(m_lock);
    ++m_fetches;
}

void InstallInbox(StandIn& server, std::shared_ptr<InboxQueue> queue)
{
    server.SetHandler(CMD_FETCH_INBOX, [queue](StandIn&, const Request& request) -> QList<Reply> {
        if (request.body.size() < 8)
            return {};
        queue->CountFetch();
        return {InboxReply(queue->TakeAll())};
    });
}

Reply NewMessagesReply(const std::vector<inbox::IncomingSms>& messages)
{
    return Reply::Packet(CMD_NEW_MESSAGES, inbox::MakeReplyBody(CMD_NEW_MESSAGES, messages));
}

Reply InboxReply(const std::vector<inbox::IncomingSms>& messages)
{
    return Reply::Packet(CMD_FETCH_INBOX, inbox::MakeReplyBody(CMD_FETCH_INBOX, messages));
}

}  // namespace standin
