#pragma once
// Drives a modal dialog of our own from a test: `act` runs on the next modal dialog once it
// is up (inside its event loop), and whatever modal dialog is still up after `timeoutMs` is
// rejected, so that no test can hang. No dialog opening within `timeoutMs` fails the test; a time-out of 0 only looks whether one
// is up (none is no failure).
#include <QDialog>
#include <functional>

namespace testui {

void OnNextModal(std::function<void(QDialog* dialog)> act, int timeoutMs = 5000);

}  // namespace testui
