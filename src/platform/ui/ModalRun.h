#pragma once
// The client's modal dialogs, pop-up menus and local event loops run through these, so that
// work which closes windows waits until they have returned (platform/NestedLoops.h).
#include <QEventLoop>
#include <QList>
#include <QPoint>
#include <QPointer>

#include <memory>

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
// timers and replies handled) but the client takes no input: every click, key, wheel turn,
// touch, drag or context menu made meanwhile, on any of its windows, is dropped as on a disabled
// window, never kept for after the wait. A close of a window asked meanwhile (its close box) is
// held and asked once the pause is over, or, for the pause's own window with
// CloseAsked::Ignored, dropped. `window` (when given) is greyed and the busy cursor shown; its
// own enabled attribute, its focus and the cursor come back with the last pause. What the user
// did while the window's thread was busy between two turns of the wait is dropped as the last
// pause ends. A message box or dialog opened inside the wait takes its input as usual, under the
// usual cursor. Nested ones add up. User-interface thread only.
// `controls` are those of the wait the pause is for (the progress window of a long run with its
// 取消): their input, their close box and that of their children pass, and a window among them
// stays enabled inside the greyed `window`, so that the user can still stop the wait.
class InputPause {
public:
    enum class CloseAsked { RunAfter, Ignored };
    explicit InputPause(QWidget* window, CloseAsked close = CloseAsked::RunAfter,
                        const QList<QPointer<QWidget>>& controls = {});
    InputPause(QWidget* window, const QList<QPointer<QWidget>>& controls)
        : InputPause(window, CloseAsked::RunAfter, controls) {}
    ~InputPause();
    InputPause(const InputPause&) = delete;
    InputPause& operator=(const InputPause&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
    bool m_wasEnabled = true;
    const QWidget* m_ignoringClose = nullptr;   // the window whose close is dropped meanwhile
};

// A step of the user's (a command, a close) that may wait: from its first InputPause on, the
// input stays paused until the whole step is done, so that nothing the user did while the step
// still worked (after its wait, clearing rows, starting a send) acts once it is over. `window`
// is greyed from then on. A step inside another is part of it. User-interface thread only.
class InputStep {
public:
    explicit InputStep(QWidget* window);
    ~InputStep();
    InputStep(const InputStep&) = delete;
    InputStep& operator=(const InputStep&) = delete;

private:
    friend class InputPause;
    QPointer<QWidget> m_window;
    std::unique_ptr<InputPause> m_pause;   // from the step's first pause on
    bool m_outermost = false;
};

// The event loop of such a wait: `loop` runs under an InputPause of `window`, taking every event
// and dropping the user's input.
int RunLoopWithoutInput(QEventLoop& loop, QWidget* window,
                        InputPause::CloseAsked close = InputPause::CloseAsked::RunAfter);
// One turn of the same: the events waiting now are handled, the user's input dropped. For work
// on the window's thread that lets the window repaint now and then.
void TakeEventsWithoutInput(QWidget* window);

}  // namespace platform
