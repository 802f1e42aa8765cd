#pragma once
// What the main window's close counts while it waits or before it leaves: `sent`, of the send
// lists (their results to be stored, or their numbers awaiting the platform's answer);
// `received`, records the platform handed over (incoming SMS, group messages, query records)
// still waiting for their writers.
#include <cstddef>

namespace session {

struct CloseCount {
    size_t sent = 0;
    size_t received = 0;
    size_t Total() const { return sent + received; }
};

}  // namespace session
