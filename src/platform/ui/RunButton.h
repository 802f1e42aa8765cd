#pragma once
// A button that starts a run (a send, an upload) and, clicked while the run goes, stops it. The
// second click of a double click on it is no stop: a click stops the run only when it comes
// later than the desktop's double-click interval after the run started; a click of its own then
// stops it at once. Each click is a step of the user's (platform::InputStep).
#include <functional>

class QAbstractButton;
class QObject;

namespace platform {

// Connects the clicks of `button` to `press`, which starts the run or, while `running` says it
// goes, stops it. Only clicks of the button pass this way: a call of the program's own stops
// at once.
void ConnectRunButton(QAbstractButton* button, QObject* context, std::function<bool()> running,
                      std::function<void()> press);

}  // namespace platform
