/*
 * Runs drags of address entries and handles them on the receiving window. RunUserDrag publishes
 * the source window and kind in two globals for as long as the drag loop runs, and CUserDropTarget
 * compares its window with them to tell a move inside the source tree from a drop coming from
 * elsewhere. Drag events reach the target through an event filter on the registered surface, which
 * turns them into the OnDrag and OnDrop calls. Within the tree, OnDragOver leaves its result in
 * the highlight, and OnDrop reads it from there.
 */
#include "foundation/ui/CUserDropTarget.h"

#include "platform/NestedLoops.h"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTreeWidget>

// A QPointer turns null by itself if the source window is destroyed while the drag loop is
// running.
QPointer<QWidget> g_hDragSourceWnd;
int g_nDragSourceKind = -1;

namespace {

// The function-local static is built on first use, so it is ready even for a call made during
// static initialisation.
std::function<Qt::DropAction(QDrag&)>& DragLoop()
{
    static std::function<Qt::DropAction(QDrag&)> loop;
    return loop;
}

Qt::DropAction EffectOf(Qt::KeyboardModifiers keys)
{
    return keys.testFlag(Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction;
}

void ScrollOneLine(QScrollBar* bar, bool forward)
{
    if (bar)
        bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
}

}  // namespace

// The globals must be set before the loop starts, because drag events are delivered inside it, and
// are reset once it returns.
Qt::DropAction RunUserDrag(QWidget* source, QMimeData* data, QWidget* sourceWindow, int sourceKind)
{
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    g_hDragSourceWnd = sourceWindow;
    g_nDragSourceKind = sourceKind;
    Qt::DropAction result = Qt::IgnoreAction;
    {
        const platform::NestedLoop loop;
        result = DragLoop() ? DragLoop()(*drag)
                            : drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    }
    g_hDragSourceWnd = nullptr;
    g_nDragSourceKind = -1;
    // The data (and a payload built for a receiver) goes with the drag.
    drag->deleteLater();
    return result;
}

void SetUserDragLoop(std::function<Qt::DropAction(QDrag& drag)> loop)
{
    DragLoop() = std::move(loop);
}

CUserDropTarget::CUserDropTarget(QObject* parent) : QObject(parent)
{
}

// One target serves one window. A scroll area gets its drag events on the viewport, so the filter
// goes there and event positions are already in the coordinates that itemAt expects.
bool CUserDropTarget::Register(QWidget* window)
{
    if (!window || m_window)
        return false;
    m_window = window;
    auto* area = qobject_cast<QAbstractScrollArea*>(window);
    m_surface = area ? area->viewport() : window;
    window->setAcceptDrops(true);
    m_surface->setAcceptDrops(true);
    m_surface->installEventFilter(this);
    return true;
}

Qt::DropAction CUserDropTarget::OnDragEnter(QWidget*, const QMimeData*, Qt::KeyboardModifiers keys, QPoint)
{
    return EffectOf(keys);
}

Qt::DropAction CUserDropTarget::OnDragOver(QWidget* window, const QMimeData*, Qt::KeyboardModifiers keys, QPoint point)
{
    const Qt::DropAction effect = EffectOf(keys);
    if (!window || window != g_hDragSourceWnd)
        return effect;

    auto* tree = qobject_cast<QTreeWidget*>(window);
    // CUserDropTree is a plain interface outside the QObject system, so qobject_cast can't find
    // it.
    auto* host = dynamic_cast<CUserDropTree*>(window);
    if (!tree || !host)
        return effect;
    if (QTreeWidgetItem* node = tree->itemAt(point)) {
        // A node of another kind leaves the earlier highlight alone, so the target remains the
        // last match.
        if (host->GetBookKind(node) == g_nDragSourceKind) {
            node->setExpanded(true);
            host->SetDropHighlight(node);
        }
    }

    // One line per drag-over inside the band at an edge of the client area.
    const QRect client = tree->viewport()->rect();
    // With a client height of 300, y from 290 scrolls down and y up to 10 scrolls up. The two axes
    // are tested separately, so a corner scrolls both ways.
    if (point.y() >= client.height() - kScrollBand)
        ScrollOneLine(tree->verticalScrollBar(), true);
    else if (point.y() <= kScrollBand)
        ScrollOneLine(tree->verticalScrollBar(), false);
    if (point.x() <= kScrollBand)
        ScrollOneLine(tree->horizontalScrollBar(), false);
    else if (point.x() >= client.width() - kScrollBand)
        ScrollOneLine(tree->horizontalScrollBar(), true);
    return effect;
}

bool CUserDropTarget::OnDrop(QWidget* window, const QMimeData* data, Qt::DropAction, QPoint)
{
    if (!window)
        return false;
    // The message is answered before the call returns, which is why the bare data pointer can be
    // passed; zero means the drop was refused.
    if (window != g_hDragSourceWnd)
        return platform::SendMessage(window, WM_USER_DROP, reinterpret_cast<platform::WPARAM>(data), 0) != 0;

    auto* tree = qobject_cast<QTreeWidget*>(window);
    auto* host = dynamic_cast<CUserDropTree*>(window);
    if (!tree || !host)
        return false;
    // The dragged node is the selected one (the drag started from it); the target is the last
    // node of the same book that the cursor passed over.
    host->MoveGroup(tree->currentItem(), host->DropHighlight(), g_nDragSourceKind);
    // Cleared after MoveGroup, which needs the highlighted node as its target; that target is null
    // if no node matched during the drag.
    host->SetDropHighlight(nullptr);
    return true;
}

void CUserDropTarget::OnDragLeave(QWidget*)
{
}

// Returning true keeps the event from the surface's own drag handling, which could otherwise
// change the answer; other events pass through.
bool CUserDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_surface || !m_window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        e->setDropAction(OnDragEnter(m_window, e->mimeData(), e->modifiers(), e->position().toPoint()));
        // Plain accept() keeps the action set just above, whereas acceptProposedAction() would put
        // the proposed one back.
        e->accept();
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        e->setDropAction(OnDragOver(m_window, e->mimeData(), e->modifiers(), e->position().toPoint()));
        e->accept();
        return true;
    }
    case QEvent::DragLeave:
        OnDragLeave(m_window);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // Worked out afresh from the keys held at the drop, so pressing or releasing Shift at the
        // last moment still counts.
        const Qt::DropAction effect = EffectOf(e->modifiers());
        if (OnDrop(m_window, e->mimeData(), effect, e->position().toPoint())) {
            e->setDropAction(effect);
            e->accept();
        } else {
            e->setDropAction(Qt::IgnoreAction);
            e->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}
