/*
 * Turns a click, key stroke or close into events on Qt's window-system queue, then pumps the event
 * loop to have them taken. The Queue functions get the native window from WindowOf and queue
 * nothing without one. They return before the input is handled, so DeliverQueued or another event
 * loop must run before a test looks at the result.
 */
#include "ui/QueuedInput.h"

#include <QCoreApplication>
#include <QPointF>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// The entry points of the toolkit's window-system queue, as its platform plugins call them. Its
// header comes only with the toolkit's private development files; the functions are exported
// from the GUI library, and these declarations name them as that header does.
class QWindowSystemInterface {
public:
    struct AsynchronousDelivery {};
    // No bodies here: the linker binds these to the GUI library's exported instantiations, so
    // signatures must match exactly.
    template <typename Delivery>
    static bool handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                                 Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods,
                                 Qt::MouseEventSource source);
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                               const QString& text, bool autorep, ushort count);
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
    static int windowSystemEventsQueued();
};

namespace testui {
namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

QWindow* WindowOf(QWidget* w)
{
    QWindow* window = w ? w->window()->windowHandle() : nullptr;
    // EXPECT_NE records the failure but carries on, so callers must still check for null.
    EXPECT_NE(window, nullptr) << "the widget's window is not shown";
    return window;
}

}  // namespace

void QueueClick(QWidget* w)
{
    QWindow* window = WindowOf(w);
    if (!window)
        return;
    // Relative to the window, not to `w`: an 80x20 widget at (100, 50) gives (139, 59).
    const QPointF local = w->mapTo(w->window(), w->rect().center());
    const QPointF global = window->mapToGlobal(local.toPoint());
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress, Qt::NoModifier,
                                                    Qt::MouseEventNotSynthesized);
    // `state` holds the buttons still down after the event, hence NoButton here, while `button`
    // names the one released.
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease, Qt::NoModifier,
                                                    Qt::MouseEventNotSynthesized);
}

void QueueKey(QWidget* w, int key, const QString& text)
{
    QWindow* window = WindowOf(w);
    if (!window)
        return;
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, Qt::NoModifier, text, false, 1);
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key, Qt::NoModifier, text, false, 1);
}

void QueueClose(QWidget* w)
{
    if (QWindow* window = WindowOf(w))
        QWindowSystemInterface::handleCloseEvent<Async>(window);
}

int QueuedWindowEvents()
{
    return QWindowSystemInterface::windowSystemEventsQueued();
}

void DeliverQueued()
{
    // The cap ends the loop when handlers keep queueing input; events may then remain, and no
    // failure is reported.
    for (int pass = 0; pass < 500 && QueuedWindowEvents() > 0; ++pass)
        QCoreApplication::processEvents();
}

}  // namespace testui
