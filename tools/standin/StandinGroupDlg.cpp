/*
 * Answers the channel command from one desk that holds the current selection and a list of
 * channels per carrier. The operation field of the request decides: zero asks for the selection
 * and lists, anything else is a change. An accepted change alters what later queries return.
 */
#include "standin/StandinGroupDlg.h"

#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

ChannelDesk::ChannelDesk()
{
    m_current.allNetwork = 1;
    m_current.ids = {1, 2, 3, 4};
    // A run's index is its carrier's place in the counts and ids; each id selected above is the
    // first entry of its run.
    m_runs[0] = {{1, QStringLiteral("移动主通道")}, {5, QStringLiteral("移动备用通道")}};
    m_runs[1] = {{2, QStringLiteral("联通通道")}};
    m_runs[2] = {{3, QStringLiteral("小灵通通道")}};
    m_runs[3] = {{4, QStringLiteral("电信通道")}, {6, QStringLiteral("电信备用通道")}};
}

void ChannelDesk::SetChannels(groupmsg::ChannelInfo current, groupmsg::ChannelRuns runs)
{
    std::lock_guard lock(m_lock);
    m_current = current;
    m_runs = std::move(runs);
}

QList<QByteArray> ChannelDesk::Changes() const
{
    std::lock_guard lock(m_lock);
    return m_changes;
}

QByteArray ChannelDesk::Answer(const QByteArray& body)
{
    const groupmsg::ChannelInfo request = groupmsg::ChannelInfo::Read(body);
    std::lock_guard lock(m_lock);
    if (request.operation != 0) {
        // Refused changes are recorded too, so a test sees each attempt.
        m_changes.append(body);
        const int32_t result = m_success ? 1 : 0;
        if (m_success) {
            m_current.force = request.force;
            m_current.ids = request.ids;
        }
        QByteArray reply(4, '\0');
        std::memcpy(reply.data(), &result, 4);
        // The request's record is echoed at a fixed size: longer bodies are cut, shorter ones
        // padded with zeros.
        return reply + body.left(groupmsg::kChannelRecordBytes).leftJustified(groupmsg::kChannelRecordBytes, '\0');
    }
    groupmsg::ChannelInfo info = m_current;
    info.operation = 0;
    info.corpId = request.corpId;
    // Counts come from the lists themselves, whatever SetChannels was given. The entries follow in
    // one unbroken row, so the counts are what divides them: the initial lists give 2, 1, 1, 2 and
    // the ids 1, 5, 2, 3, 4, 6.
    for (int i = 0; i < groupmsg::kCarriers; ++i)
        info.counts[size_t(i)] = int32_t(m_runs[size_t(i)].size());
    QByteArray reply(4, '\0');
    reply += info.ToBytes();
    for (const auto& run : m_runs)
        for (const groupmsg::ChannelEntry& entry : run)
            reply += groupmsg::MakeChannelEntry(entry.id, entry.name);
    return reply;
}

void InstallChannels(StandIn& server, std::shared_ptr<ChannelDesk> desk)
{
    server.SetHandler(CMD_CHANNEL, [desk](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_CHANNEL, desk->Answer(request.body))};
    });
}

}  // namespace standin
