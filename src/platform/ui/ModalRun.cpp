#include "platform/ui/ModalRun.h"

#include "platform/NestedLoops.h"

#include <QDialog>
#include <QMenu>

namespace platform {

int RunModal(QDialog& dialog)
{
    const NestedLoop loop;
    return dialog.exec();
}

QAction* RunMenu(QMenu& menu, const QPoint& at, QAction* atAction)
{
    const NestedLoop loop;
    return menu.exec(at, atAction);
}

int RunLoop(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags)
{
    const NestedLoop nested;
    return loop.exec(flags);
}

}  // namespace platform
