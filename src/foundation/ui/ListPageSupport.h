#pragma once
// What the pages made of one report list share: the list filling its page, the right-click
// menu and its commands, and the dialog keys a page has no use for.
#include <QString>

#include <functional>

class CReportCtrl;
class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace listpage {

// A report list on `page` with the control id, the page's header, `columns` and grid lines,
// covering the page's area.
CReportCtrl* CreatePageList(QWidget* page, int listId, const QString& columns);
// A right click on the list pops up the menu `build` makes (none when it makes none); the menu
// frees itself when closed.
void PopupMenuOnRightClick(CReportCtrl* list, QWidget* page, std::function<QMenu*()> build);
// A menu item carrying `id`; choosing it calls `onCommand(id)`.
QAction* AddCommand(QMenu* menu, const QString& text, int id, bool enabled, std::function<void(int)> onCommand);
// Empties the list, hidden while its rows go.
void EmptyList(CReportCtrl* list);
// The question before deleting the selected records; true for Yes.
bool AskDeleteSelected(QWidget* page);
// Return, Enter and Escape do nothing on a page (it has no OK or Cancel): true when `e` is
// one of them, now accepted.
bool SwallowDialogKey(QKeyEvent* e);

}  // namespace listpage
