#include "platform/ui/ModalRun.h"

#include "platform/NestedLoops.h"

#include <QDialog>
#include <QMenu>

namespace platform {

int RunModal(QDialog& dialog)
{
    const NestedLoop loop(QStringLiteral("modal dialog %1 \"%2\"")
                              .arg(QString::fromLatin1(dialog.metaObject()->className()), dialog.windowTitle()));
    return dialog.exec();
}

QAction* RunMenu(QMenu& menu, const QPoint& at, QAction* atAction)
{
    const NestedLoop loop(QStringLiteral("pop-up menu \"%1\"").arg(menu.title()));
    return menu.exec(at, atAction);
}

int RunLoop(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags)
{
    const NestedLoop nested(QStringLiteral("local event loop"));
    return loop.exec(flags);
}

}  // namespace platform
