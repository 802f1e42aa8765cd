/*
 * Walks the process's open descriptors, keeps the connected TCP ones whose own or peer port
 * matches, and reads TCP_NODELAY from each. Both public functions share this walk and differ only
 * in which end's port is compared.
 */
#include "lib/SocketOptions.h"

#include <QDir>
#include <QStringList>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace testlink {
namespace {

uint16_t PortOf(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return 0;
}

std::vector<bool> NoDelayOf(uint16_t port, bool peer)
{
    std::vector<bool> out;
    // A socket's entry is a link whose target is no real path; QDir lists such links only with the
    // System flag.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : fds) {
        bool isNumber = false;
        const int fd = name.toInt(&isNumber);
        int type = 0;
        socklen_t length = sizeof type;
        if (!isNumber || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_storage own{};
        sockaddr_storage remote{};
        socklen_t ownLength = sizeof own;
        socklen_t remoteLength = sizeof remote;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0)
            continue;  // not connected
        // A link from port 50000 to port 8080 inside this process has two descriptors: for 8080
        // the client end matches with `peer` true, the accepted end with `peer` false.
        if ((own.ss_family != AF_INET && own.ss_family != AF_INET6) || PortOf(peer ? remote : own) != port)
            continue;
        int noDelay = 0;
        // The SO_TYPE call wrote to `length`, so it is set again.
        length = sizeof noDelay;
        out.push_back(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0 && noDelay != 0);
    }
    return out;
}

}  // namespace

std::vector<bool> NoDelayTowards(uint16_t port)
{
    return NoDelayOf(port, true);
}

std::vector<bool> NoDelayAt(uint16_t port)
{
    return NoDelayOf(port, false);
}

}  // namespace testlink
