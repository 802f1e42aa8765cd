/*
 * Helpers that put a report list on a page, give it a right-click menu and handle its small
 * chores. Each object made here has a Qt parent or frees itself, so callers keep plain pointers.
 */
#include "foundation/ui/ListPageSupport.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"

#include <QKeyEvent>
#include <QMenu>

namespace listpage {

CReportCtrl* CreatePageList(QWidget* page, int listId, const QString& columns)
{
    auto* list = new CReportCtrl(page);
    platform::SetControlId(list, listId);
    list->SubclassHeader();
    list->SetColumns(columns);
    list->SetGridLines(true);
    // Takes the page's size as it is at this moment; this call does not make the list follow a
    // later resize.
    list->setGeometry(page->rect());
    return list;
}

void PopupMenuOnRightClick(CReportCtrl* list, QWidget* page, std::function<QMenu*()> build)
{
    // `build` runs at each click, so the menu can reflect the state of that moment. With `page` as
    // context the connection ends when the page goes.
    QObject::connect(list, &CReportCtrl::ItemRightClicked, page, [build = std::move(build)](int, int, const QPoint& at) {
        QMenu* menu = build();
        if (!menu)
            return;
        // popup() returns at once, so the menu has to outlive this handler and is deleted on
        // closing instead.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
}

QAction* AddCommand(QMenu* menu, const QString& text, int id, bool enabled, std::function<void(int)> onCommand)
{
    QAction* a = menu->addAction(text);
    a->setData(id);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, menu, [id, onCommand = std::move(onCommand)] { onCommand(id); });
    return a;
}

void EmptyList(CReportCtrl* list)
{
    list->hide();
    list->DeleteAllItems();
    list->show();
}

bool AskDeleteSelected(QWidget* page)
{
    // No is the default button, so a stray Enter deletes nothing.
    return platform::Prompts::MessageBox(page, QStringLiteral("确实要删除选中的记录吗？"), QStringLiteral("提问"),
                                         platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        == platform::IDYES;
}

bool SwallowDialogKey(QKeyEvent* e)
{
    // Accepting the key stops Qt from passing it on to the parent widget.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->accept();
        return true;
    default:
        return false;
    }
}

}  // namespace listpage
