/*
 * Keeps a locked queue of incoming messages and answers inbox fetches from it, or builds a reply a
 * test can push. A fetch is counted, then takes what is queued for its user id or for id 0.
 */
#include "standin/StandinInbox.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

namespace standin {

void InboxQueue::Add(const inbox::IncomingSms& message, int32_t userId)
{
    std::lock_guard lock(m_lock);
    m_messages.emplace_back(userId, message);
}

std::vector<inbox::IncomingSms> InboxQueue::TakeFor(int32_t userId)
{
    std::lock_guard lock(m_lock);
    std::vector<inbox::IncomingSms> taken;
    // Copying out and erasing happen in one pass under one lock, so two fetches cannot both get
    // the same message.
    std::erase_if(m_messages, [&](const std::pair<int32_t, inbox::IncomingSms>& queued) {
        if (queued.first != 0 && queued.first != userId)
            return false;
        taken.push_back(queued.second);
        return true;
    });
    return taken;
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
        // The user id is the second 32-bit field, so 8 bytes are needed; a shorter request is
        // neither counted nor answered.
        if (request.body.size() < 8)
            return {};
        queue->CountFetch();
        return {InboxReply(queue->TakeFor(platform::ReadInt32(request.body, 4)))};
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
