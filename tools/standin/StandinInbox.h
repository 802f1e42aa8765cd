#pragma once
// The stand-in's inbox: messages queued for an account are handed out by that account's next
// inbox fetch (request 99, answered with all of them, then none), messages queued for no
// account in particular by the next fetch of any; new messages are pushed unasked as reply 53
// on the test's command.
#include "sms/inbox/InboxRecords.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace standin {

class StandIn;
struct Reply;

class InboxQueue {
public:
    // Queued for the account with this UserID, or with 0 for whichever account fetches next.
    void Add(const inbox::IncomingSms& message, int32_t userId = 0);
    // Every message queued for this account or for none in particular, taken from the queue.
    std::vector<inbox::IncomingSms> TakeFor(int32_t userId);
    int Fetches() const;
    void CountFetch();

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<int32_t, inbox::IncomingSms>> m_messages;
    int m_fetches = 0;
};

// Answers every request 99 from the queue.
void InstallInbox(StandIn& server, std::shared_ptr<InboxQueue> queue);
// Reply 53 carrying these messages, for StandIn::Push.
Reply NewMessagesReply(const std::vector<inbox::IncomingSms>& messages);
// Reply 99 carrying these messages: the form a fetch is answered with, which also carries each
// message's 手机归属地 (an entry of reply 53 has no place for it).
Reply InboxReply(const std::vector<inbox::IncomingSms>& messages);

}  // namespace standin
