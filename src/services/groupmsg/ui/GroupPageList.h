#pragma once
// The one report list that fills a group page: its control id, columns, grid lines, row images,
// and the page's context menu (right click), default command (double click) and keys.
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"

#include <QMenu>

namespace groupmsg {

template <typename Page>
CReportCtrl* MakePageList(Page* page, int id, const QString& columns, const QList<QIcon>& images, unsigned doubleClick)
{
    auto* list = new CReportCtrl(page);
    platform::SetControlId(list, id);
    list->SetImageList(images);
    list->SubclassHeader();
    list->SetColumns(columns);
    list->SetGridLines(true);
    list->SetFullRowSelect(true);
    QObject::connect(list, &CReportCtrl::ItemRightClicked, page, [page](int, int, const QPoint& at) {
        QMenu* menu = page->BuildContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    QObject::connect(list, &CReportCtrl::ItemDoubleClicked, page, [page, doubleClick](int row, int) {
        if (row >= 0)
            page->OnCommand(doubleClick);
    });
    QObject::connect(list, &CReportCtrl::KeyPressed, page, [page](int key, Qt::KeyboardModifiers) { page->OnListKey(key); });
    return list;
}

}  // namespace groupmsg
