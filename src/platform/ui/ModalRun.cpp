#include "platform/ui/ModalRun.h"

#include "platform/NestedLoops.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {
namespace {

bool IsUserInput(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
        return true;
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseMove:
        // A move is input only while a button is held: a drag or a selection.
        return static_cast<const QMouseEvent*>(e)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

// `o` is `ancestor` or lies inside it, in its window or in a window it owns.
bool Within(const QObject* o, const QWidget* ancestor)
{
    for (; o; o = o->parent()) {
        if (o == ancestor)
            return true;
    }
    return false;
}

// `receiver` is one of `controls` or inside one, or the window system's window that hands
// their input on to them.
bool IsControl(const QObject* receiver, const QList<QPointer<QWidget>>& controls)
{
    for (const QPointer<QWidget>& control : controls) {
        if (!control)
            continue;
        if (receiver->isWindowType() ? control->window()->windowHandle() == receiver : Within(receiver, control))
            return true;
    }
    return false;
}

// A close of a window by the window system (its close box), not one the program asks for.
bool IsWindowClose(const QObject* o, const QEvent* e)
{
    return e->type() == QEvent::Close && e->spontaneous() && o->isWidgetType()
           && static_cast<const QWidget*>(o)->isWindow();
}

// Drops the user's input while a wait's own loop is the innermost one running; a loop opened
// inside it (a message box, a dialog) lies deeper and takes its input, and so does one opened
// by the step after its wait.
class InputDropper : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (waits.empty() || NestedLoopDepth() != waits.back() || IsControl(o))
            return false;
        if (IsWindowClose(o, e)) {
            Hold(static_cast<QWidget*>(o));
            e->ignore();
            return true;
        }
        return IsUserInput(e);
    }
    void Hold(QWidget* window)
    {
        if (std::find(ignoring.begin(), ignoring.end(), window) != ignoring.end())
            return;
        if (std::find(held.begin(), held.end(), window) == held.end())
            held.emplace_back(window);
    }
    // Whether `receiver` belongs to the wait of a living pause, which lets it through.
    bool IsControl(const QObject* receiver) const
    {
        for (const QList<QPointer<QWidget>>& list : controls) {
            if (platform::IsControl(receiver, list))
                return true;
        }
        return false;
    }
    int pauses = 0;
    std::vector<int> waits;                  // NestedLoopDepth() of each running wait's own loop
    std::vector<const QWidget*> ignoring;    // windows whose pause drops a close asked meanwhile
    std::vector<QPointer<QWidget>> held;     // windows whose close was asked during a wait, once each
    std::vector<QList<QPointer<QWidget>>> controls;   // the controls each living pause lets through
};

InputDropper* g_dropper = nullptr;
InputStep* g_step = nullptr;

// Marks the loop about to run (one deeper than now) as a wait's own: its input is dropped.
class WaitLoop {
public:
    WaitLoop() { g_dropper->waits.push_back(NestedLoopDepth() + 1); }
    ~WaitLoop() { g_dropper->waits.pop_back(); }
    WaitLoop(const WaitLoop&) = delete;
    WaitLoop& operator=(const WaitLoop&) = delete;
};

// A turn of the event loop as a wait's: the events waiting now are handled, input dropped.
void TakeEventsOfWait(const QString& what)
{
    const WaitLoop wait;
    const NestedLoop nested(what);
    QCoreApplication::processEvents();
}

// Asks the held close of `window` at the next turn of the loop at `depth` (the one that ran the
// step or wait), not inside a box opened meanwhile.
void CloseWhenBackAt(const QPointer<QWidget>& window, int depth, int afterMs)
{
    if (!window)
        return;
    QTimer::singleShot(afterMs, window, [window, depth] {
        if (!window)
            return;
        if (NestedLoopDepth() > depth) {
            CloseWhenBackAt(window, depth, 20);
            return;
        }
        window->close();
    });
}

// A box or menu opened while the input is paused shows the usual cursor over it.
class UsualCursor {
public:
    UsualCursor() : m_on(g_dropper != nullptr)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~UsualCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }
    UsualCursor(const UsualCursor&) = delete;
    UsualCursor& operator=(const UsualCursor&) = delete;

private:
    bool m_on;
};

}  // namespace

InputPause::InputPause(QWidget* window, CloseAsked close, const QList<QPointer<QWidget>>& controls)
    : m_window(window)
{
    // The step this pause is part of stays paused from here until it is done.
    if (g_step && !g_step->m_pause) {
        InputStep* step = std::exchange(g_step, nullptr);
        step->m_pause = std::make_unique<InputPause>(step->m_window);
        g_step = step;
    }
    if (!g_dropper) {
        g_dropper = new InputDropper;
        QCoreApplication::instance()->installEventFilter(g_dropper);
    }
    ++g_dropper->pauses;
    if (close == CloseAsked::Ignored && window) {
        m_ignoringClose = window->window();
        g_dropper->ignoring.push_back(m_ignoringClose);
    }
    g_dropper->controls.push_back(controls);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (window) {
        // Its own attribute: a window disabled only with its owner follows the owner again.
        m_wasEnabled = !window->testAttribute(Qt::WA_ForceDisabled);
        m_focus = window->focusWidget();
        window->setEnabled(false);
        // A window of the wait's own inside the greyed one takes its clicks still (it follows
        // the greyed window again as that comes back).
        for (const QPointer<QWidget>& control : controls) {
            if (control && control->isWindow() && control != window && Within(control, window))
                control->setEnabled(true);
        }
    }
}

InputPause::~InputPause()
{
    // What the user did while the window's thread was busy since the last turn is still queued:
    // the last pause drops it before the input is taken again.
    if (g_dropper->pauses == 1)
        TakeEventsOfWait(QStringLiteral("the end of a wait"));
    if (m_window) {
        m_window->setEnabled(m_wasEnabled);
        if (m_focus && m_focus->isEnabled())
            m_focus->setFocus();
    }
    QApplication::restoreOverrideCursor();
    if (m_ignoringClose) {
        auto& ignoring = g_dropper->ignoring;
        ignoring.erase(std::find(ignoring.begin(), ignoring.end(), m_ignoringClose));
    }
    g_dropper->controls.pop_back();
    if (--g_dropper->pauses == 0) {
        QCoreApplication::instance()->removeEventFilter(g_dropper);
        const std::vector<QPointer<QWidget>> held = std::move(g_dropper->held);
        delete std::exchange(g_dropper, nullptr);
        for (const QPointer<QWidget>& window : held)
            CloseWhenBackAt(window, NestedLoopDepth(), 0);
    }
}

InputStep::InputStep(QWidget* window) : m_window(window)
{
    if (!g_step) {
        g_step = this;
        m_outermost = true;
    }
}

InputStep::~InputStep()
{
    if (!m_outermost)
        return;
    g_step = nullptr;
    m_pause.reset();
}

int RunLoopWithoutInput(QEventLoop& loop, QWidget* window, InputPause::CloseAsked close)
{
    const InputPause pause(window, close);
    const WaitLoop wait;
    return RunLoop(loop);
}

void TakeEventsWithoutInput(QWidget* window)
{
    const InputPause pause(window);
    TakeEventsOfWait(QStringLiteral("a turn of a wait"));
}

int RunModal(QDialog& dialog)
{
    const UsualCursor cursor;
    const NestedLoop loop(QStringLiteral("modal dialog %1 \"%2\"")
                              .arg(QString::fromLatin1(dialog.metaObject()->className()), dialog.windowTitle()));
    return dialog.exec();
}

QAction* RunMenu(QMenu& menu, const QPoint& at, QAction* atAction)
{
    const UsualCursor cursor;
    const NestedLoop loop(QStringLiteral("pop-up menu \"%1\"").arg(menu.title()));
    return menu.exec(at, atAction);
}

int RunLoop(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags)
{
    const NestedLoop nested(QStringLiteral("local event loop"));
    return loop.exec(flags);
}

}  // namespace platform
