#include "platform/ui/ModalRun.h"

#include "platform/NestedLoops.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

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

// Drops the user's input while the innermost pause's own loop runs, but that of the controls
// of its wait; a loop opened inside it (a message box, a dialog) lies deeper and takes its input.
class InputDropper : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        return !depths.empty() && NestedLoopDepth() <= depths.back() + 1 && IsUserInput(e)
               && !IsControl(receiver, controls.back());
    }
    std::vector<int> depths;   // NestedLoopDepth() as each living pause began
    std::vector<QList<QPointer<QWidget>>> controls;   // the controls each living pause lets through
};

InputDropper* g_dropper = nullptr;

}  // namespace

InputPause::InputPause(QWidget* window, const QList<QPointer<QWidget>>& controls) : m_window(window)
{
    if (!g_dropper) {
        g_dropper = new InputDropper;
        QCoreApplication::instance()->installEventFilter(g_dropper);
    }
    g_dropper->depths.push_back(NestedLoopDepth());
    g_dropper->controls.push_back(controls);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (window) {
        m_wasEnabled = window->isEnabled();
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
    if (m_window) {
        m_window->setEnabled(m_wasEnabled);
        if (m_focus && m_wasEnabled)
            m_focus->setFocus();
    }
    QApplication::restoreOverrideCursor();
    g_dropper->depths.pop_back();
    g_dropper->controls.pop_back();
    if (g_dropper->depths.empty()) {
        QCoreApplication::instance()->removeEventFilter(g_dropper);
        delete std::exchange(g_dropper, nullptr);
    }
}

int RunLoopWithoutInput(QEventLoop& loop, QWidget* window)
{
    const InputPause pause(window);
    return RunLoop(loop);
}

int RunModal(QDialog& dialog)
{
    const NestedLoop loop(QStringLiteral("modal dialog %1 \"%2\"")
                              .arg(QString::fromLatin1(dialog.metaObject()->className()), dialog.windowTitle()));
    return dialog.exec();
}

QAction* RunMenu(QMenu& menu, const QPoint& at, QAction* atAction)
{
    const NestedLoop loop(QStringLiteral("pop-up menu \"%1\"").arg(menu.title()));
    return menu.exec(at, atAction);
}

int RunLoop(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags)
{
    const NestedLoop nested(QStringLiteral("local event loop"));
    return loop.exec(flags);
}

}  // namespace platform
