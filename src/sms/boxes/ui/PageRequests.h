#pragma once
// How the server's SMS pages send their requests: through a sender a test sets, or else the
// main frame's request sender.
#include <QByteArray>

#include <cstdint>
#include <functional>

namespace sms {

using PageRequestSender = std::function<bool(uint32_t code, QByteArray body)>;

void SendPageRequest(const PageRequestSender& sender, uint32_t code, QByteArray body);

}  // namespace sms
