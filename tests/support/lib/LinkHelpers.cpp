/*
 * Drives Qt's event loop from inside a test, so that sockets and posted messages make progress
 * while the test waits. FramePacket builds the bytes to send, DirectTo the options to connect
 * with, and LinkOwner turns posted message events into entries of its vectors, which a WaitUntil
 * condition can watch.
 */
#include "lib/LinkHelpers.h"

#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"
#include "shell/net/ProcessSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace testlink {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Returns at once when nothing is pending, so this loop polls and tests the condition
        // again after each pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void Pump(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QByteArray FramePacket(uint32_t command, uint8_t mode, const QByteArray& plain)
{
    CLzo lzo;
    _Socket_Head head = MakeHead(command, mode, 0, static_cast<uint32_t>(plain.size()));
    QByteArray body = plain;
    // The head is turned into bytes only after the body is encoded.
    if (!net::EncodeBody(head, body, lzo))
        return {};
    return HeadBytes(head) + body;
}

LinkOptions DirectTo(uint16_t port)
{
    LinkOptions options;
    options.server = QStringLiteral("127.0.0.1:%1").arg(port);
    return options;
}

bool LinkOwner::event(QEvent* e)
{
    return platform::DispatchMessageEvent(e, this) || QObject::event(e);
}

platform::LRESULT LinkOwner::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM)
{
    if (message == WM_SOCKET_PACKET) {
        const auto* packet = reinterpret_cast<const SocketPacket*>(wParam);
        packets.push_back({packet->head, packet->body});
    } else if (message == WM_SOCKET_ERROR) {
        errors.push_back(static_cast<int>(wParam));
    }
    return 1;
}

}  // namespace testlink
