#pragma once
// The keyboard's way through the client's windows, kept in one place for every window:
// - Tab and Shift+Tab leave a multi-line text field or a list like any other control; Ctrl+Tab
//   types a tab character only in a field that may hold one (AllowTypedTabs).
// - The Tab chain of a window follows its layout: top to bottom and left to right, the
//   controls framed by a group box together, a column of push buttons beside the fields after
//   them. It is set each time a window or a stacked page shows.
// - A window that opens shows which control has the focus; one that closes gives the focus
//   back to the control that had it before it opened (or to the fallback, see below), but
//   only while the client is the program the user works in: never when another program is
//   active, and never for a window the window system minimised.
// - Tab into a list selects its current row (the first when it has none) if nothing is
//   selected, so that Enter acts on it; the Menu key and Shift+F10 open its context menu at
//   that row.
#include <QList>

#include <functional>

class QWidget;

namespace platform {

// Applies the rules to every window of the application. Call once the QApplication exists;
// InstallDialogKeys calls it.
void InstallKeyboardFocus();

// Lets `field` (a QPlainTextEdit or QTextEdit) take a tab character with Ctrl+Tab.
void AllowTypedTabs(QWidget* field, bool allow = true);

// The controls of `root` that Tab reaches, in the order of its layout; hidden ones last.
QList<QWidget*> LayoutOrder(QWidget* root);

// Sets the Tab chain of `root`'s controls to LayoutOrder(root).
void OrderTabChain(QWidget* root);

// Takes `control` out of the Tab chain on purpose (the mouse still reaches it): a control of
// an input kind that Tab passes by is a fault unless its window marked it so.
void LeaveOutOfTabChain(QWidget* control);
bool LeftOutOfTabChain(const QWidget* control);

// Where the focus goes when a window closes and the control that had the focus before it
// opened is gone or hidden (the main window gives its list on show). Empty: nowhere.
void SetFocusFallback(std::function<QWidget*()> fallback);

}  // namespace platform
