#pragma once
// The stand-in's channels (request 147): a query is answered with the enterprise's current
// channel per carrier and the channels offered; a change is kept and answered with the result
// the test sets.
#include "services/groupmsg/dialogs/ChannelRecords.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <mutex>

namespace standin {

class StandIn;

class ChannelDesk {
public:
    ChannelDesk();
    // The offered channels and the current choice the next query reply carries.
    void SetChannels(groupmsg::ChannelInfo current, groupmsg::ChannelRuns runs);
    void SetChangeResult(bool success) { m_success = success; }
    QList<QByteArray> Changes() const;
    QByteArray Answer(const QByteArray& body);

private:
    mutable std::mutex m_lock;
    groupmsg::ChannelInfo m_current;
    groupmsg::ChannelRuns m_runs;
    QList<QByteArray> m_changes;
    std::atomic<bool> m_success{true};
};

void InstallChannels(StandIn& server, std::shared_ptr<ChannelDesk> desk);

}  // namespace standin
