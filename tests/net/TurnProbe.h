#pragma once
// Counts the packets the link hands on in each of its turns of receiving. A turn runs inside one
// event this thread's loop delivers (the receive timer, the socket's notice, the gateway's
// wake): it reads at most net::kPacketsPerTurn packets and posts each to the owner as a call of
// its own (platform::PostCall), which the owner gets on a later event. So the calls this thread
// posts while one event is delivered are what one turn handed on, however many turns a pass of
// the loop runs and however far the gateway's worker is ahead.
#include "lib/LinkHelpers.h"
#include "platform/PostCall.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>

namespace testlink {

struct Turns {
    bool complete = false;  // the owner got all the packets in time
    size_t most = 0;        // calls one event of the loop posted, at most
    size_t posted = 0;      // calls posted on this thread in all
};

class TurnProbe : public QObject {
public:
    TurnProbe()
    {
        auto* pump = QCoreApplication::instance()->findChild<platform::detail::CallPump*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_NE(pump, nullptr);
        EXPECT_EQ(t_counts, nullptr) << "one probe at a time";
        t_counts = &m_counts;
        if (pump) {
            // Runs on the posting thread, under the post's lock. Only this thread's posts are
            // the turn's (the worker's are its wakes): the counts are reached through this
            // thread's own pointer, so a post of another thread (whose pointer is null) reads
            // nothing this thread writes, and the call carries no data across threads.
            m_connection = QObject::connect(pump, &platform::detail::CallPump::Pending, [] {
                if (Counts* counts = t_counts) {
                    ++counts->inEvent;
                    ++counts->posted;
                }
            });
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TurnProbe() override
    {
        QObject::disconnect(m_connection);
        t_counts = nullptr;
    }

    size_t Most() const { return std::max(m_counts.most, m_counts.inEvent); }
    size_t Posted() const { return m_counts.posted; }

protected:
    // Every event of this thread starts a new count.
    bool eventFilter(QObject*, QEvent*) override
    {
        m_counts.most = std::max(m_counts.most, m_counts.inEvent);
        m_counts.inEvent = 0;
        return false;
    }

private:
    struct Counts {
        size_t inEvent = 0;
        size_t most = 0;
        size_t posted = 0;
    };
    static inline thread_local Counts* t_counts = nullptr;
    Counts m_counts;
    QMetaObject::Connection m_connection;
};

// Runs the event loop until `owner` holds `count` packets, counting what each turn handed on.
inline Turns HandOnByTurns(const LinkOwner& owner, size_t count, int timeoutMs = 10000)
{
    TurnProbe probe;
    Turns turns;
    turns.complete = WaitUntil([&] { return owner.packets.size() >= count; }, timeoutMs);
    turns.most = probe.Most();
    turns.posted = probe.Posted();
    return turns;
}

}  // namespace testlink
