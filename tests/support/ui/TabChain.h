#pragma once
// A window's Tab chain walked as a keyboard user walks it: from its first control, Tab after
// Tab, until the focus is back where it began. What went wrong is returned as text, one fault
// a line, empty when the chain is sound:
// - the focus sticks in a control or never comes back round;
// - an enabled control that takes Tab is never reached, or one is reached twice;
// - the chain goes against the layout: back up within a column, or back left within a row;
// - Tab changed a text, a choice or a tick.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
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

// Whether Tab stops at `w` in `window` as Qt's focus chain decides it.
inline bool TabStop(const QWidget* w, const QWidget* window)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(window) &&
           w->isEnabled() && w->window() == window;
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
    if (stops.isEmpty())
        return {};
    // The first control of the chain.
    QWidget* first = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w && w != window && !first; w = w->nextInFocusChain()) {
        if (stops.contains(w))
            first = w;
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
    for (int attempt = 0; attempt < 3 && QApplication::focusWidget() != first; ++attempt) {
        if (!active())
            return {QStringLiteral("the window does not become active")};
        QCoreApplication::processEvents();
        first->setFocus(Qt::TabFocusReason);
    }
    if (QApplication::focusWidget() != first)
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
        QWidget* now = QApplication::focusWidget();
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
    // Against the layout: the next control wholly above the last one in the same column, or
    // wholly to its left in the same row.
    for (qsizetype i = 1; i < visited.size(); ++i) {
        const QRect a = RectIn(visited[i - 1], window);
        const QRect b = RectIn(visited[i], window);
        const bool sameColumn = std::min(a.right(), b.right()) - std::max(a.left(), b.left()) > 3;
        const bool sameRow = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 3;
        if (sameColumn && b.bottom() <= a.top())
            faults << QStringLiteral("%1 comes after %2 below it").arg(NameOf(visited[i]), NameOf(visited[i - 1]));
        else if (sameRow && b.right() <= a.left())
            faults << QStringLiteral("%1 comes after %2 right of it").arg(NameOf(visited[i]), NameOf(visited[i - 1]));
    }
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
