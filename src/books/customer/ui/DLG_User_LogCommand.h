#pragma once
// The contact-log command of the customer book pages: the menu entry and the message history
// of the number a list row holds.
#include <QString>

#include <functional>
#include <optional>

class CAdoConnection;
class CReportCtrl;
class QAction;
class QMenu;
class QWidget;

namespace custbook {

// Adds a contact-log entry; a disabled entry shows `greyText` in place of `text` (the
// car-owner book's second log is told apart only while it can be chosen).
QAction* AddContactLogCommand(QMenu* menu, const QString& text, const QString& greyText, int id, bool enabled,
                              const std::function<void(int)>& onCommand);

// The text of `column` in the first selected row; nothing without a selection.
std::optional<QString> FirstSelectedText(const CReportCtrl* list, int column);

// The sent and received messages of the number in the first selected row's `column`
// ("用户发送与接收记录", modal); nothing without a selection or a database.
void ShowContactLog(QWidget* parent, CAdoConnection* db, const CReportCtrl* list, int column);

}  // namespace custbook
