#pragma once
// Counts the turns of the owner's event loop over which received packets are handed on. A turn
// of receiving reads at most net::kPacketsPerTurn packets and posts them; they reach the owner
// on a later pass of its event loop. One pass can deliver the packets of at most two turns
// (the one the receive timer ran and the one the socket or the gateway's wake ran), so no pass
// hands on more than twice a turn's worth, however the machine's load spreads the passes.
#include "lib/LinkHelpers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace testlink {

struct Passes {
    bool complete = false;  // the owner got all the packets in time
    size_t most = 0;        // packets one pass handed on, at most
};

// Runs the event loop one pass at a time until `owner` holds `count` packets.
inline Passes HandOnByPasses(const LinkOwner& owner, size_t count, int timeoutMs = 10000)
{
    QTimer tick;  // ends a pass that waits while nothing else is due
    tick.start(20);
    const QDeadlineTimer deadline(timeoutMs);
    Passes passes;
    while (owner.packets.size() < count && !deadline.hasExpired()) {
        const size_t before = owner.packets.size();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const size_t handed = owner.packets.size() - before;
        passes.most = std::max(passes.most, handed);
    }
    passes.complete = owner.packets.size() >= count;
    return passes;
}

}  // namespace testlink
