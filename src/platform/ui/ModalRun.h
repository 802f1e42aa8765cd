#pragma once
// The client's modal dialogs, pop-up menus and local event loops run through these, so that
// work which closes windows waits until they have returned (platform/NestedLoops.h).
#include <QEventLoop>
#include <QPoint>

class QAction;
class QDialog;
class QMenu;

namespace platform {

// QDialog::exec (the dialog's own, where it overrides it).
int RunModal(QDialog& dialog);
// QMenu::exec at a global position; the chosen action, or null.
QAction* RunMenu(QMenu& menu, const QPoint& at, QAction* atAction = nullptr);
// QEventLoop::exec.
int RunLoop(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

}  // namespace platform
