/*
 * Opens the message history for the number in a selected list row. The page adds the menu entry,
 * and its handler can pass the list and column to ShowContactLog, which reads the cell and runs
 * the log dialog.
 */
#include "books/customer/ui/DLG_User_LogCommand.h"

#include "books/server/ui/DLG_User_Log.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoRecordSet.h"

namespace custbook {

QAction* AddContactLogCommand(QMenu* menu, const QString& text, const QString& greyText, int id, bool enabled,
                              const std::function<void(int)>& onCommand)
{
    return platform::AddMenuCommand(menu, enabled ? text : greyText, id, enabled, onCommand);
}

// No selection gives nullopt, but an empty cell gives an empty string, which ShowContactLog still
// accepts as a number.
std::optional<QString> FirstSelectedText(const CReportCtrl* list, int column)
{
    if (!list)
        return std::nullopt;
    const QList<int> rows = list->GetSelectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return list->GetItemText(rows.first(), column);
}

void ShowContactLog(QWidget* parent, CAdoConnection* db, const CReportCtrl* list, int column)
{
    const std::optional<QString> number = FirstSelectedText(list, column);
    if (!number || !db)
        return;
    // Declared before the dialog so that it is destroyed after it; the dialog holds a pointer to
    // it.
    CAdoRecordSet rs(db);
    DLG_User_Log dialog(parent);
    dialog.SetContact(&rs, *number);
    dialog.DoModal();
}

}  // namespace custbook
