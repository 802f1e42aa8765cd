#include "standin/StandinForms.h"

#include "services/forms/ServiceApplication.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

QList<QByteArray> ApplicationDesk::Applications() const
{
    std::lock_guard lock(m_lock);
    return m_got;
}

QByteArray ApplicationDesk::Take(const QByteArray& body)
{
    const int32_t taken = m_taken && body.size() == qsizetype(sizeof(forms::ServiceApplicationRecord)) ? 1 : 0;
    {
        std::lock_guard lock(m_lock);
        m_got.append(body);
    }
    QByteArray reply(4, '\0');
    std::memcpy(reply.data(), &taken, 4);
    return reply;
}

void InstallServiceApplications(StandIn& server, std::shared_ptr<ApplicationDesk> desk)
{
    server.SetHandler(CMD_APPLY_SERVICE, [desk](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_APPLY_SERVICE, desk->Take(request.body))};
    });
}

}  // namespace standin
