#include "platform/ui/KeyboardFocus.h"

#include "platform/ui/DialogKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

constexpr char kTypedTabs[] = "pravlenTypedTabs";
constexpr char kLeftOut[] = "pravlenLeftOutOfTab";

std::function<QWidget*()>& Fallback()
{
    static std::function<QWidget*()> fallback;
    return fallback;
}

// A window of ours the rules apply to: a top-level window, dialog or tool window, not a menu,
// tip or Qt's own dialog.
bool IsOurWindow(const QWidget* w)
{
    if (!w->isWindow() || IsQtStandardDialog(w))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

bool IsMultiLine(const QObject* o)
{
    return qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QTextEdit*>(o);
}

bool IsReadOnly(const QWidget* w)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(w))
        return rich->isReadOnly();
    return true;
}

void InsertTab(QWidget* w)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->insertPlainText(QStringLiteral("\t"));
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->insertPlainText(QStringLiteral("\t"));
}

void SetTabChangesFocus(QObject* o)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(o))
        plain->setTabChangesFocus(true);
    else if (auto* rich = qobject_cast<QTextEdit*>(o))
        rich->setTabChangesFocus(true);
}

// ---------------------------------------------------------------------------------------
// Layout order.

// A control, or a block of controls that belong together, where it stands in the coordinates
// of the widget being ordered.
struct Block {
    QRect rect;
    QList<QWidget*> controls;   // in their order
    bool buttons = false;       // push buttons only
    QGroupBox* box = nullptr;   // the group box whose frame this block is
};

bool TakesTab(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// A control that brings its own inner parts (an edit in a spin or combo box, a list's
// viewport): it is one stop of the chain, and what it holds is not ordered here.
bool IsWholeControl(const QWidget* w)
{
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QCalendarWidget*>(w) ||
           qobject_cast<const QKeySequenceEdit*>(w);
}

QList<QWidget*> OrderChildren(QWidget* parent);

// The controls of `w` (itself included) in their order.
QList<QWidget*> ControlsOf(QWidget* w)
{
    QList<QWidget*> out;
    QWidget* proxy = w->focusProxy();
    if (proxy && !w->isAncestorOf(proxy))
        return out;   // Tab stops at the proxy, ordered where it stands
    if (IsWholeControl(w)) {
        if (TakesTab(w) || proxy)
            out << w;
        return out;
    }
    if (proxy) {
        // A compound control whose proxy is inside it (a tab widget's tab bar, a list's view):
        // the proxy first, then the rest of what it holds. Tab stops at such a control where
        // it stands in the chain even when it takes no focus itself, and a control without
        // focus cannot be moved in the chain: it takes its proxy's.
        if (w->focusPolicy() == Qt::NoFocus)
            w->setFocusPolicy(proxy->focusPolicy());
        out << w;
        for (QWidget* c : OrderChildren(w)) {
            if (c != proxy)
                out << c;
        }
        return out;
    }
    if (TakesTab(w))
        out << w;
    out << OrderChildren(w);
    return out;
}

bool Inside(const QRect& inner, const QRect& outer)
{
    return outer.adjusted(-2, -2, 2, 2).contains(inner);
}

QList<Block> Cut(QList<Block> blocks);

void Flatten(const QList<Block>& blocks, QList<QWidget*>& out)
{
    for (const Block& b : blocks)
        out << b.controls;
}

// Splits `blocks` into runs along one axis where no block spans the gap; `across` gives a
// block's start and end on that axis.
template <typename Span>
QList<QList<Block>> Runs(QList<Block> blocks, Span span)
{
    std::stable_sort(blocks.begin(), blocks.end(),
                     [&](const Block& a, const Block& b) { return span(a).first < span(b).first; });
    QList<QList<Block>> runs;
    int end = 0;
    for (const Block& b : blocks) {
        const auto [from, to] = span(b);
        // A few pixels of overlap still part two rows (a box a little taller than its row).
        if (runs.isEmpty() || from >= end - 3) {
            runs.append(QList<Block>{});
            end = to;
        }
        runs.last().append(b);
        end = std::max(end, to);
    }
    return runs;
}

bool OnlyButtons(const QList<Block>& run)
{
    return std::all_of(run.begin(), run.end(), [](const Block& b) { return b.buttons; });
}

// Orders blocks by cutting them into rows (top to bottom) and the rows into columns (left to
// right), again and again. Where both cuts are possible the rows win, unless a column holds
// push buttons only beside other controls (a dialog's 确定 and 取消 at the right): the fields go
// first, in their rows, then the buttons.
QList<Block> Cut(QList<Block> blocks)
{
    if (blocks.size() <= 1)
        return blocks;
    const auto vertical = [](const Block& b) { return std::make_pair(b.rect.top(), b.rect.bottom() + 1); };
    const auto horizontal = [](const Block& b) { return std::make_pair(b.rect.left(), b.rect.right() + 1); };
    const QList<QList<Block>> rows = Runs(blocks, vertical);
    const QList<QList<Block>> columns = Runs(blocks, horizontal);
    bool byColumns = rows.size() <= 1 && columns.size() > 1;
    if (rows.size() > 1 && columns.size() > 1) {
        const bool buttonColumn = std::any_of(columns.begin(), columns.end(), OnlyButtons);
        const bool otherColumn = !std::all_of(columns.begin(), columns.end(), OnlyButtons);
        byColumns = buttonColumn && otherColumn;
    }
    if (byColumns && rows.size() > 1) {
        // Push buttons at the right (查找 beside its conditions, 确定 and 取消): the fields
        // before them are ordered among themselves, rows first.
        qsizetype fields = columns.size();
        while (fields > 0 && OnlyButtons(columns[fields - 1]))
            --fields;
        if (fields > 0 && fields < columns.size()) {
            QList<Block> before;
            for (qsizetype i = 0; i < fields; ++i)
                before << columns[i];
            QList<Block> out = Cut(before);
            for (qsizetype i = fields; i < columns.size(); ++i)
                out << Cut(columns[i]);
            return out;
        }
    }
    const QList<QList<Block>>& runs = byColumns ? columns : rows;
    if (runs.size() <= 1) {
        // Nothing parts them: reading order of their top left corners.
        std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
            return std::make_pair(a.rect.top(), a.rect.left()) < std::make_pair(b.rect.top(), b.rect.left());
        });
        return blocks;
    }
    QList<Block> out;
    for (const QList<Block>& run : runs)
        out << Cut(run);
    return out;
}

// The controls among `parent`'s children. Controls that a group box frames (its children, or
// siblings drawn over it) are ordered within the box first, and the box moves as one block.
QList<QWidget*> OrderChildren(QWidget* parent)
{
    QList<Block> blocks;
    QList<QGroupBox*> frames;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        Block b;
        b.rect = w->geometry();
        b.controls = ControlsOf(w);
        b.box = qobject_cast<QGroupBox*>(w);
        if (b.box)
            frames << b.box;
        else if (b.controls.isEmpty())
            continue;
        b.buttons = std::all_of(b.controls.begin(), b.controls.end(),
                                [](QWidget* c) { return qobject_cast<QPushButton*>(c) != nullptr; });
        blocks << b;
    }
    if (frames.isEmpty()) {
        QList<QWidget*> out;
        Flatten(Cut(blocks), out);
        return out;
    }
    // Every block goes into the smallest box that frames it; the boxes are filled smallest
    // first, so that a box inside another moves into it whole.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        const auto area = [](const Block& x) { return qint64(x.rect.width()) * x.rect.height(); };
        if (bool(a.box) != bool(b.box))
            return bool(a.box);
        return a.box && area(a) < area(b);
    });
    QList<int> owner(blocks.size(), -1);
    for (int i = 0; i < blocks.size(); ++i) {
        for (int j = 0; j < blocks.size(); ++j) {
            if (j == i || !blocks[j].box || !blocks[j].box->isVisibleTo(parent))
                continue;
            const qint64 areaJ = qint64(blocks[j].rect.width()) * blocks[j].rect.height();
            const qint64 areaI = qint64(blocks[i].rect.width()) * blocks[i].rect.height();
            if (areaJ <= areaI || !Inside(blocks[i].rect, blocks[j].rect))
                continue;
            if (owner[i] < 0) {
                owner[i] = j;
                break;   // boxes come smallest first
            }
        }
    }
    // Fill the boxes smallest first: a box's block becomes its framed blocks, ordered, after
    // its own controls.
    for (int j = 0; j < blocks.size(); ++j) {
        if (!blocks[j].box)
            continue;
        QList<Block> framed;
        for (int i = 0; i < blocks.size(); ++i) {
            if (owner[i] == j)
                framed << blocks[i];
        }
        if (framed.isEmpty())
            continue;
        Block own;
        own.rect = blocks[j].box->childrenRect().translated(blocks[j].box->pos());
        own.controls = blocks[j].controls;
        QList<Block> inside;
        if (!own.controls.isEmpty())
            inside << own;
        inside << framed;
        QList<QWidget*> ordered;
        Flatten(Cut(inside), ordered);
        blocks[j].controls = ordered;
        blocks[j].buttons = false;
    }
    QList<Block> top;
    for (int i = 0; i < blocks.size(); ++i) {
        if (owner[i] < 0 && !blocks[i].controls.isEmpty())
            top << blocks[i];
    }
    QList<QWidget*> out;
    Flatten(Cut(top), out);
    return out;
}

// ---------------------------------------------------------------------------------------
// Lists.

// Tab into a list: its current row (the first one when it has none) is selected when nothing
// is, so that Enter and the menu act on the row the user sees.
void SelectCurrentRow(QAbstractItemView* view)
{
    QItemSelectionModel* selection = view->selectionModel();
    const QAbstractItemModel* model = view->model();
    if (!selection || !model || selection->hasSelection() || view->selectionMode() == QAbstractItemView::NoSelection)
        return;
    QModelIndex current = selection->currentIndex();
    if (!current.isValid())
        current = model->index(0, 0, view->rootIndex());
    if (!current.isValid())
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (view->selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    selection->setCurrentIndex(current, flags);
}

bool& MenuOnItsWay()
{
    static bool sending = false;
    return sending;
}

// The context menu a key asks for opens at the list's current row (the first visible row
// when it has none), as a click there would open it.
void OpenMenuAtCurrentRow(QAbstractItemView* view, Qt::KeyboardModifiers modifiers)
{
    if (MenuOnItsWay())
        return;
    QWidget* viewport = view->viewport();
    QPoint at(4, 4);
    if (const QModelIndex current = view->currentIndex(); current.isValid()) {
        view->scrollTo(current);
        const QRect row = view->visualRect(current);
        at = QPoint(std::clamp(row.left() + 8, 0, viewport->width() - 1), row.center().y());
    }
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport->mapToGlobal(at), modifiers);
    MenuOnItsWay() = true;
    QCoreApplication::sendEvent(viewport, &menu);
    MenuOnItsWay() = false;
}

QAbstractItemView* ListOf(QObject* o)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(o))
        return view;
    auto* viewport = qobject_cast<QWidget*>(o);
    auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    return view && view->viewport() == viewport ? view : nullptr;
}

// ---------------------------------------------------------------------------------------
// Focus given back.

void GiveFocusBack(const QPointer<QWidget>& before)
{
    QWidget* target = before;
    if (!target || !target->isVisible() || !target->isEnabled())
        target = Fallback() ? Fallback()() : nullptr;
    if (!target || !target->isVisible() || !target->isEnabled())
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != target->window())
        return;   // another dialog is up: it keeps the keyboard
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->isVisible()) {
        // Another window has the keys; or Qt gave the target's window back its last control,
        // or the one after it when that went.
        if (focus->window() == target->window() && focus != target)
            target->setFocus(Qt::OtherFocusReason);
        return;
    }
    target->window()->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
}

class KeyboardFocusFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (IsMultiLine(watched))
                SetTabChangesFocus(watched);
            else if (auto* view = qobject_cast<QAbstractItemView*>(watched))
                view->setTabKeyNavigation(false);   // Tab leaves a list; the arrows move in it
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
                if (auto* view = qobject_cast<QAbstractItemView*>(watched)) {
                    OpenMenuAtCurrentRow(view, key->modifiers());
                    return true;
                }
            }
            return IsMultiLine(watched) && OnTextKey(static_cast<QWidget*>(watched), key);
        }
        case QEvent::ContextMenu:
            // The Menu key: the window system places it at the mouse pointer.
            if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard && !MenuOnItsWay()) {
                if (QAbstractItemView* view = ListOf(watched)) {
                    OpenMenuAtCurrentRow(view, static_cast<QContextMenuEvent*>(event)->modifiers());
                    return true;
                }
            }
            break;
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                if (auto* view = qobject_cast<QAbstractItemView*>(watched))
                    SelectCurrentRow(view);
            }
            break;
        }
        case QEvent::Show:
            if (watched->isWidgetType())
                OnShow(static_cast<QWidget*>(watched));
            break;
        case QEvent::WindowDeactivate:
            // Another program, or a window that is none of ours, took the activation (a window
            // of ours that hides loses it as it goes).
            if (watched == m_active && !m_active->isHidden())
                m_active = nullptr;
            break;
        case QEvent::WindowActivate:
            // The window system may activate the window after it showed: the control that
            // then takes the focus shows it too.
            if (watched->isWidgetType() && IsOurWindow(static_cast<QWidget*>(watched))) {
                auto* window = static_cast<QWidget*>(watched);
                m_active = window;
                window->setAttribute(Qt::WA_KeyboardFocusChange);
                if (QWidget* focus = window->focusWidget())
                    focus->update();
            }
            break;
        case QEvent::Hide:
            if (watched->isWidgetType())
                OnHide(static_cast<QWidget*>(watched), event->spontaneous());
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool OnTextKey(QWidget* field, QKeyEvent* key)
    {
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier)
            return false;
        if (field->property(kTypedTabs).toBool() && !IsReadOnly(field))
            InsertTab(field);
        return true;   // never a tab character where none belongs
    }

    void OnShow(QWidget* w)
    {
        if (w->isWindow()) {
            if (!IsOurWindow(w))
                return;
            // The focus the window's first control is given shows as if Tab had brought it.
            w->setAttribute(Qt::WA_KeyboardFocusChange);
            // Once now, and again once the window's own show handling has placed its controls.
            OrderTabChain(w);
            QTimer::singleShot(0, w, [w] { OrderTabChain(w); });
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->window() != w && !m_before.contains(w)) {
                m_before.insert(w, focus);
                connect(w, &QObject::destroyed, this, [this, w] { m_before.remove(w); });
            }
            return;
        }
        // A page of a stack (the main window's pages, a tab's page) is laid out as it shows.
        if (qobject_cast<QStackedWidget*>(w->parentWidget()) && IsOurWindow(w->window())) {
            OrderTabChain(w);
            QTimer::singleShot(0, w, [w] { OrderTabChain(w); });
        }
    }

    // The focus goes back only while the client is the program the user works in: one of
    // its windows is active, or the window that hides was. A window that hides while another
    // program is active (a pop-up closing by itself) leaves the activation there. A window
    // the window system hid (minimised) keeps what it gives back for when it closes: the
    // window system moves the activation on.
    void OnHide(QWidget* w, bool bySystem)
    {
        if (!w->isWindow() || bySystem || !m_before.contains(w))
            return;
        const QPointer<QWidget> before = m_before.take(w);
        disconnect(w, &QObject::destroyed, this, nullptr);
        // Still ours when the window held it as it hid (the window system may not have
        // handed it on yet), or when Qt already gave it to another window of ours.
        if (!QApplication::activeWindow() && m_active != w)
            return;
        // After the window system has moved the activation on: what it reports in this turn
        // of the event loop is handled after what was posted, so the focus goes back a turn
        // later.
        QTimer::singleShot(0, this, [this, before] {
            QTimer::singleShot(0, this, [before] { GiveFocusBack(before); });
        });
    }

    QHash<QWidget*, QPointer<QWidget>> m_before;
    QPointer<QWidget> m_active;   // the window of ours that was activated last, while it is
};

}  // namespace

QList<QWidget*> LayoutOrder(QWidget* root)
{
    if (!root)
        return {};
    // Hidden controls (whose places may not be laid out yet) come after the ones on show, so
    // that the chain begins at the window's first control.
    QList<QWidget*> order = OrderChildren(root);
    std::stable_partition(order.begin(), order.end(), [root](QWidget* w) { return w->isVisibleTo(root); });
    return order;
}

void OrderTabChain(QWidget* root)
{
    const QList<QWidget*> order = LayoutOrder(root);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void AllowTypedTabs(QWidget* field, bool allow)
{
    if (field)
        field->setProperty(kTypedTabs, allow);
}

void LeaveOutOfTabChain(QWidget* control)
{
    if (!control)
        return;
    control->setProperty(kLeftOut, true);
    control->setFocusPolicy(Qt::FocusPolicy(control->focusPolicy() & ~Qt::TabFocus));
}

bool LeftOutOfTabChain(const QWidget* control)
{
    return control && control->property(kLeftOut).toBool();
}

void SetFocusFallback(std::function<QWidget*()> fallback)
{
    Fallback() = std::move(fallback);
}

void InstallKeyboardFocus()
{
    static QPointer<KeyboardFocusFilter> installed;
    auto* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new KeyboardFocusFilter(app);
    app->installEventFilter(installed);
}

}  // namespace platform
