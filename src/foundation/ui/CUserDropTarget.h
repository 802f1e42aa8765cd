#pragma once
// The one drop target of every window that takes dragged address entries (the function tree,
// the three send lists, the group-messaging member dialog), and the process-wide description
// of the drag in progress.
//
// The target never reads the payload. Over a window other than the one that started the drag
// it shows the copy cursor (move with Shift) and hands a drop to that window as WM_USER_DROP.
// Over the function tree, when the tree started the drag (a group dragged within its book), it
// highlights and expands the node under the cursor when that node belongs to the same book,
// scrolls the tree one line per move near an edge, and on the drop asks the tree to move the
// dragged group.
#include "platform/WindowMessages.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QDrag;
class QMimeData;
class QTreeWidgetItem;
class QWidget;

// Sent to the window under the cursor on a drop: wParam = the drop's QMimeData (valid only
// during the call), lParam = 0. The receiver returns non-zero when it took the entries.
inline constexpr unsigned WM_USER_DROP = platform::WM_USER + 1978;

// The drag of address entries in progress: the window that started it and the book kind of
// the dragged tree node (-1 when a page started it). Set by RunUserDrag for the length of one
// drag; none and -1 otherwise.
extern QPointer<QWidget> g_hDragSourceWnd;
extern int g_nDragSourceKind;

// Runs the drag of `data` from `source` (copy, move and link allowed) with the drag-source
// values set to `sourceWindow` and `sourceKind`, and clears them when the drag ends, so that a
// later drop that no window of ours started is never taken for a move within the tree. The
// drag owns `data`. Returns the action the drop took.
Qt::DropAction RunUserDrag(QWidget* source, QMimeData* data, QWidget* sourceWindow, int sourceKind);
// Tests replace the platform's drag loop: the function gets the drag (its mime data set) and
// returns the drop's action. An empty function restores the platform's loop.
void SetUserDragLoop(std::function<Qt::DropAction(QDrag& drag)> loop);

// What the drop target needs of the tree that started a drag.
class CUserDropTree {
public:
    virtual ~CUserDropTree() = default;
    // The book kind of a node (-1 for nodes outside the books).
    virtual int GetBookKind(QTreeWidgetItem* node) const = 0;
    // Moves the dragged group below the target group of the same book.
    virtual bool MoveGroup(QTreeWidgetItem* node, QTreeWidgetItem* target, int book) = 0;
    // The node marked as the drop target (none: nullptr).
    virtual QTreeWidgetItem* DropHighlight() const = 0;
    virtual void SetDropHighlight(QTreeWidgetItem* node) = 0;
};

class CUserDropTarget : public QObject {
public:
    // Band at the tree's edges in which each drag-over scrolls one line.
    static constexpr int kScrollBand = 10;

    explicit CUserDropTarget(QObject* parent = nullptr);

    // Takes the drops on `window` (for a scroll area, on its viewport). False when a window is
    // registered already or none is given.
    bool Register(QWidget* window);
    QWidget* Window() const { return m_window; }

    // The effect a drag gets: move with Shift, else copy; the data is not looked at.
    Qt::DropAction OnDragEnter(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point);
    // The same effect; over the tree that started the drag also the highlight and the scroll.
    // `point` in the coordinates of the window's client area (a scroll area's viewport).
    Qt::DropAction OnDragOver(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point);
    // Other windows get WM_USER_DROP and their answer is the drop's; the tree that started
    // the drag moves the dragged (selected) group below the highlighted node.
    bool OnDrop(QWidget* window, const QMimeData* data, Qt::DropAction effect, QPoint point);
    // Nothing: a highlight in the tree stays until the drop or the end of the drag.
    void OnDragLeave(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_surface;
};
