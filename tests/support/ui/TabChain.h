#pragma once
// A window's Tab chain walked as a keyboard user walks it: from its first control, Tab after
// Tab, until the focus is back where it began. What went wrong is returned as text, one fault
// a line, empty when the chain is sound:
// - the focus sticks in a control or never comes back round;
// - an enabled, visible input control (a field, a list, a button, a choice) is never reached,
//   whatever its focus policy says, unless its window left it out on purpose
//   (platform::LeaveOutOfTabChain); or one is reached twice;
// - the chain goes against the layout: back to an earlier row of the layout, back up within a
//   column, or back left within a row;
// - Tab changed a text, a choice or a tick.
#include "platform/ui/KeyboardFocus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <map>

namespace testui {

inline QString NameOf(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(b->text());
    else if (!w->toolTip().isEmpty())
        name += QStringLiteral(" (%1)").arg(w->toolTip().left(12));
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return name + QStringLiteral(" at %1,%2").arg(r.x()).arg(r.y());
}

// A control of a kind the user puts something into or acts on, read by its class alone (never
// by its focus policy, which is what the check is about).
inline bool IsControlKind(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w))
        return false;   // part of what scrolls
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QCalendarWidget*>(w) ||
           qobject_cast<const QKeySequenceEdit*>(w);
}

// Whether `w` takes input: of an input kind and not read-only.
inline bool TakesInput(const QWidget* w)
{
    if (!IsControlKind(w))
        return false;
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return !p->isReadOnly();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return !s->isReadOnly();
    return true;
}

// The control the user sees for `w`: the outermost control of an input kind that holds it (a
// spin box for its edit, a list for its header), else `w`.
inline QWidget* ControlOf(QWidget* w)
{
    QWidget* control = w;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (IsControlKind(p))
            control = p;
    }
    return control;
}

// Whether Tab must stop at `w`, a control inside `window`: an enabled, visible input control
// that stands on its own (not a part of another control, nor of a tool, menu or status bar),
// unless its window left it out on purpose.
inline bool TabStop(QWidget* w, const QWidget* window)
{
    if (w->window() != window || !TakesInput(w) || ControlOf(w) != w || !w->isVisibleTo(window) ||
        !w->isEnabled() || platform::LeftOutOfTabChain(w))
        return false;
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QToolBar*>(p) || qobject_cast<const QMenuBar*>(p) || qobject_cast<const QStatusBar*>(p))
            return false;
    }
    return true;
}

// What Tab must not change: every text, choice and tick of the window.
inline std::map<const QWidget*, QString> Values(const QWidget* root)
{
    std::map<const QWidget*, QString> values;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (const auto* e = qobject_cast<const QLineEdit*>(w))
            values[w] = e->text();
        else if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
            values[w] = p->toPlainText();
        else if (const auto* t = qobject_cast<const QTextEdit*>(w))
            values[w] = t->toPlainText();
        else if (const auto* c = qobject_cast<const QComboBox*>(w))
            values[w] = c->currentText();
        else if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
            values[w] = s->text();
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
            values[w] = b->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    }
    return values;
}

inline QRect RectIn(const QWidget* w, const QWidget* window)
{
    return {w->mapTo(window, QPoint(0, 0)), w->size()};
}

// The row of the layout a control stands in, seen from the nearest widget that holds both
// controls of a move: that widget's children that hold controls of the chain (or frame them,
// as a group box does) cut into rows where no child spans the gap. A tall control beside others
// makes them one row of columns; a group box keeps what it frames in one row.
struct LayoutRows {
    QWidget* parent = nullptr;
    QList<QRect> rows;   // top and bottom of each row, top to bottom

    LayoutRows(QWidget* a, QWidget* b, const QList<QWidget*>& chain)
    {
        for (QWidget* p = a->parentWidget(); p && !parent; p = p->parentWidget()) {
            if (p->isAncestorOf(b))
                parent = p;
        }
        if (!parent)
            return;
        QList<QRect> blocks;
        for (QObject* o : parent->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (!child || child->isWindow() || !child->isVisibleTo(parent))
                continue;
            const bool holds = qobject_cast<QGroupBox*>(child) ||
                               std::any_of(chain.begin(), chain.end(), [child](QWidget* c) {
                                   return c == child || child->isAncestorOf(c);
                               });
            if (holds)
                blocks << child->geometry();
        }
        std::sort(blocks.begin(), blocks.end(), [](const QRect& x, const QRect& y) { return x.top() < y.top(); });
        for (const QRect& r : std::as_const(blocks)) {
            // A few pixels of overlap still part two rows.
            if (rows.isEmpty() || r.top() >= rows.last().bottom() + 1 - 3)
                rows << r;
            else
                rows.last() = rows.last().united(r);
        }
    }
    // The child of `parent` that holds `w`.
    QWidget* Block(QWidget* w) const
    {
        while (w->parentWidget() != parent)
            w = w->parentWidget();
        return w;
    }
    int RowOf(QWidget* w) const
    {
        const QRect r = Block(w)->geometry();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].contains(r))
                return int(i);
        }
        return -1;
    }
    // A block of push buttons with no other control above or below it (确定 and 取消 at the
    // right of a dialog): it comes after the fields beside it.
    bool ButtonColumn(QWidget* w, const QList<QWidget*>& chain) const
    {
        QWidget* block = Block(w);
        const auto inBlock = [block](QWidget* c) { return c == block || block->isAncestorOf(c); };
        for (QWidget* c : chain) {
            if (inBlock(c) && !qobject_cast<QPushButton*>(c))
                return false;
        }
        const QRect r = block->geometry();
        for (QWidget* c : chain) {
            if (inBlock(c) || !parent->isAncestorOf(c) || qobject_cast<QPushButton*>(c))
                continue;
            const QRect other = Block(c)->geometry();
            if (std::min(r.right(), other.right()) - std::max(r.left(), other.left()) > 3)
                return false;
        }
        return true;
    }
};

// Walks the Tab chain of `root`'s window among the controls inside `root` (the window itself,
// or the page on show in it).
inline QStringList CheckTabChain(QWidget* root)
{
    QWidget* window = root->window();
    QList<QWidget*> stops;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (TabStop(w, window))
            stops << w;
    }
    if (TabStop(root, window))
        stops << root;
    // Where Tab is: the control the focus is in.
    const auto focused = [] { return QApplication::focusWidget() ? ControlOf(QApplication::focusWidget()) : nullptr; };
    if (stops.isEmpty())
        return {};
    // The first control of the chain.
    QWidget* first = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w && w != window && !first; w = w->nextInFocusChain()) {
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(window) && w->isEnabled();
        if (takesTab && stops.contains(ControlOf(w)))
            first = ControlOf(w);
    }
    if (!first)
        return {QStringLiteral("no control of the window is in its focus chain")};
    const auto before = Values(window);
    QStringList faults;
    // Another window of the program (a pop-up telling of a new message) may take the
    // activation meanwhile: the window is activated again before each key.
    const auto active = [window] {
        if (QApplication::activeWindow() == window)
            return true;
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    };
    // What the window has posted to itself as it opened (a focus of its own) lands first.
    for (int attempt = 0; attempt < 3 && focused() != first; ++attempt) {
        if (!active())
            return {QStringLiteral("the window does not become active")};
        QCoreApplication::processEvents();
        first->setFocus(Qt::TabFocusReason);
    }
    if (focused() != first)
        return {QStringLiteral("%1 does not take the focus (the focus is in %2)")
                    .arg(NameOf(first), QApplication::focusWidget() ? NameOf(QApplication::focusWidget()) : QStringLiteral("none"))};

    QList<QWidget*> visited{first};
    QSet<QWidget*> seen{first};
    // A date or time edit takes a Tab for each of its sections before it lets the focus go.
    const int budget = 4 * int(stops.size()) + 8;
    int sameFor = 0;
    bool roundAgain = false;
    for (int press = 0; press < budget && !roundAgain; ++press) {
        QWidget* at = QApplication::focusWidget();
        if (!active() || QApplication::focusWidget() != at) {
            faults << QStringLiteral("the window lost the focus after %1").arg(NameOf(visited.last()));
            break;
        }
        QTest::keyClick(at ? at : window, Qt::Key_Tab);
        QWidget* now = focused();
        if (!now) {
            faults << QStringLiteral("the focus left the window after %1").arg(NameOf(visited.last()));
            break;
        }
        // A control with parts of its own (a date's sections, a label's links) keeps the
        // first Tabs.
        if (now == first && (visited.size() > 1 || stops.size() == 1)) {
            roundAgain = true;
            break;
        }
        if (now == visited.last()) {
            if (++sameFor > 6) {
                faults << QStringLiteral("Tab stays in %1").arg(NameOf(now));
                break;
            }
            continue;
        }
        sameFor = 0;
        if (!root->isAncestorOf(now) && now != root) {
            // Other controls of the window (the tree beside a page): on until the page again.
            continue;
        }
        if (seen.contains(now)) {
            faults << QStringLiteral("%1 is reached twice and the chain never comes back to %2")
                          .arg(NameOf(now), NameOf(first));
            break;
        }
        seen.insert(now);
        visited << now;
    }
    if (!roundAgain && faults.isEmpty())
        faults << QStringLiteral("the chain never comes back to %1").arg(NameOf(first));
    for (QWidget* w : std::as_const(stops)) {
        // Of a group of radio buttons Tab reaches the one chosen; the arrows choose another.
        const auto* radio = qobject_cast<const QRadioButton*>(w);
        if (radio && radio->autoExclusive() && !radio->isChecked())
            continue;
        if (!seen.contains(w))
            faults << QStringLiteral("%1 is never reached").arg(NameOf(w));
    }
    // Against the layout: the next control in an earlier row than the last one (a column
    // beside the rows begins again at the top, and so does a column of buttons at the right);
    // wholly above the last one in the same column; wholly to its left in the same row. The
    // chain is a round: one move, from its last control back to its first, goes back.
    QStringList against;
    const qsizetype moves = roundAgain ? visited.size() : visited.size() - 1;
    for (qsizetype i = 1; i <= moves; ++i) {
        QWidget* from = visited[i - 1];
        QWidget* to = visited[i % visited.size()];
        const QRect a = RectIn(from, window);
        const QRect b = RectIn(to, window);
        const bool sameColumn = std::min(a.right(), b.right()) - std::max(a.left(), b.left()) > 3;
        const bool sameRow = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 3;
        const LayoutRows rows(from, to, visited);
        const bool earlierRow = rows.parent && rows.RowOf(to) < rows.RowOf(from) && !rows.ButtonColumn(to, visited);
        if (earlierRow)
            against << QStringLiteral("%1 comes after %2 in a later row").arg(NameOf(to), NameOf(from));
        else if (sameColumn && b.bottom() <= a.top())
            against << QStringLiteral("%1 comes after %2 below it").arg(NameOf(to), NameOf(from));
        else if (sameRow && b.right() <= a.left())
            against << QStringLiteral("%1 comes after %2 right of it").arg(NameOf(to), NameOf(from));
    }
    if (against.size() > (roundAgain ? 1 : 0))
        faults << against;
    if (!faults.isEmpty()) {
        QStringList chain;
        for (const QWidget* w : std::as_const(visited))
            chain << NameOf(w);
        faults << QStringLiteral("the chain: ") + chain.join(QStringLiteral(" > "));
    }
    const auto after = Values(window);
    for (const auto& [w, value] : before) {
        const auto it = after.find(w);
        if (it != after.end() && it->second != value)
            faults << QStringLiteral("Tab changed %1 from \"%2\" to \"%3\"").arg(NameOf(w), value, it->second);
    }
    return faults;
}

}  // namespace testui
