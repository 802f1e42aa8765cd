#pragma once
// The nested event loops that the client's own code runs: modal dialogs, message boxes, menus
// and synchronous waits. The code that started such a loop goes on with its window (and the
// window's owner) once the loop returns, so work that closes or destroys windows waits until
// every one of them has returned.
#include <QObject>
#include <functional>

namespace platform {

// Marks one nested loop for as long as it lives (user-interface thread only).
class NestedLoop {
public:
    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;
};

// How many nested loops of ours are running now.
int NestedLoopDepth();

// Runs `call` on the user-interface thread from the event loop once no nested loop of ours is
// running: at the next turn of the event loop when none runs now, else after the last one has
// returned. Calls run in the order they were given; a call whose context is gone is dropped.
void AfterNestedLoops(QObject* context, std::function<void()> call);

}  // namespace platform
