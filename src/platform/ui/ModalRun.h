#pragma once
// The client's modal dialogs, pop-up menus and local event loops run through these, so that
// work which closes windows waits until they have returned (platform/NestedLoops.h).
#include <QEventLoop>
#include <QList>
#include <QPoint>
#include <QPointer>

class QAction;
class QDialog;
class QMenu;
class QWidget;

namespace platform {

// QDialog::exec (the dialog's own, where it overrides it).
int RunModal(QDialog& dialog);
// QMenu::exec at a global position; the chosen action, or null.
QAction* RunMenu(QMenu& menu, const QPoint& at, QAction* atAction = nullptr);
// QEventLoop::exec.
int RunLoop(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// While one lives, a wait of the window's thread goes on with the window live (repainted, its
// timers, replies and a close still handled) but the client takes no input: every click, key,
// wheel turn, touch, drag or context menu made meanwhile, on any of its windows, is dropped as on
// a disabled window, never kept for after the wait. `window` (when given) is greyed and the busy
// cursor shown; both come back as they were with the object. A message box or dialog that runs
// inside the wait takes its input as usual. Nested ones add up. User-interface thread only.
// `controls` are those of the wait the pause is for (the progress window of a long run with its
// 取消): their input and that of their children passes, and a window among them stays enabled
// inside the greyed `window`, so that the user can still stop the wait.
class InputPause {
public:
    explicit InputPause(QWidget* window, const QList<QPointer<QWidget>>& controls = {});
    ~InputPause();
    InputPause(const InputPause&) = delete;
    InputPause& operator=(const InputPause&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
    bool m_wasEnabled = true;
};

// The event loop of such a wait: `loop` runs under an InputPause of `window`, taking every event
// and dropping the user's input.
int RunLoopWithoutInput(QEventLoop& loop, QWidget* window);

}  // namespace platform
