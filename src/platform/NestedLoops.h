#pragma once
// The nested event loops that the client's own code runs: modal dialogs, message boxes, menus
// and synchronous waits. The code that started such a loop goes on with its window (and the
// window's owner) once the loop returns, so work that closes or destroys windows waits until
// every one of them has returned.
#include <QObject>
#include <QString>
#include <functional>

namespace platform {

// Marks one nested loop for as long as it lives (user-interface thread only). `what` names it
// for the check below.
class NestedLoop {
public:
    explicit NestedLoop(const QString& what = QStringLiteral("nested event loop"));
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;
};

// How many nested loops of ours are running now.
int NestedLoopDepth();

// Told whenever a nested loop starts (a NestedLoop is made) and whenever a message box,
// question or file or folder chooser is asked through the prompt service, even one that a
// test answers from its queue without running a loop; `what` names it (the prompt's caption
// and text, or the loop). No transaction or statement in progress may stay open then: the
// program installs a check that logs one, the tests one that fails the running test. Called on
// the thread that starts the loop or asks; none is installed by default.
using NestedLoopCheck = std::function<void(const QString& what)>;
void SetNestedLoopCheck(NestedLoopCheck check);
void CheckNestedLoop(const QString& what);

// While one lives on this thread, loops that start are not checked again: the prompt service
// checked the question that runs them already.
class NestedLoopChecked {
public:
    NestedLoopChecked();
    ~NestedLoopChecked();
    NestedLoopChecked(const NestedLoopChecked&) = delete;
    NestedLoopChecked& operator=(const NestedLoopChecked&) = delete;
};

// Runs `call` on the user-interface thread from the event loop once no nested loop of ours is
// running: at the next turn of the event loop when none runs now, else after the last one has
// returned. Calls run in the order they were given; a call whose context is gone is dropped.
void AfterNestedLoops(QObject* context, std::function<void()> call);

}  // namespace platform
