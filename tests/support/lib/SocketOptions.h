#pragma once
// Socket options of this process's own TCP connections, found by port.
#include <cstdint>
#include <vector>

namespace testlink {

// TCP_NODELAY of each connected TCP descriptor of this process whose peer's port is `port`
// (the client ends of links to a server there), and of each whose own port is `port` (the
// ends a server there accepted).
std::vector<bool> NoDelayTowards(uint16_t port);
std::vector<bool> NoDelayAt(uint16_t port);

}  // namespace testlink
