#pragma once
// Drives a modal dialog of our own from a test: `act` runs on the next modal dialog once it is up
// (inside its event loop) and must end it. No dialog opening within `timeoutMs` fails the test,
// and so does a dialog still open some seconds after `act` (it is then closed); a time-out of 0
// only takes a dialog that is opening now (none is no failure). See ModalWatch.h.
#include <QDialog>
#include <functional>

namespace testui {

void OnNextModal(std::function<void(QDialog* dialog)> act, int timeoutMs = 5000);

}  // namespace testui
