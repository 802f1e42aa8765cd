#include "standin/Handlers.h"

#include "standin/StandIn.h"
#include "standin/StandinLogin.h"
#include "standin/StandinUsers.h"
#include "shell/net/CommandCodes.h"

namespace standin {

void InstallKeepAlive(StandIn& server)
{
    server.SetHandler(CMD_KEEPALIVE, [](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_KEEPALIVE, request.body)};
    });
}

void InstallDefaultHandlers(StandIn& server, std::shared_ptr<const LoginDirectory> accounts)
{
    InstallKeepAlive(server);
    if (accounts) {
        InstallLogin(server, accounts);
        InstallUserList(server, std::move(accounts));
    }
}

}  // namespace standin
