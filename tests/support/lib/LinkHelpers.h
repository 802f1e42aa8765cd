#pragma once
// Helpers for tests of the server link: a window that records what the link posts to it, and
// a wait that runs the event loop until a condition holds.
#include "shell/net/LinkOptions.h"
#include "shell/net/SocketHead.h"
#include "platform/WindowMessages.h"

#include <QObject>

#include <functional>
#include <vector>

namespace testlink {

// Runs the event loop until `condition` holds; false when `timeoutMs` passed first.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the event loop for `ms` milliseconds.
void Pump(int ms);

// A packet as it travels: head and body, the body compressed for `mode`.
QByteArray FramePacket(uint32_t command, uint8_t mode, const QByteArray& plain);

// Options of a direct link to 127.0.0.1:port.
LinkOptions DirectTo(uint16_t port);

// Stands in for the owner window: copies every WM_SOCKET_PACKET and records every
// WM_SOCKET_ERROR.
class LinkOwner : public QObject, public platform::MessageReceiver {
public:
    struct Packet {
        SocketHeadFields head;
        QByteArray body;
    };
    std::vector<Packet> packets;
    std::vector<int> errors;

    bool event(QEvent* e) override;
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
};

}  // namespace testlink
