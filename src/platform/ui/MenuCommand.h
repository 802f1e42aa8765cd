#pragma once
// One command entry of a pop-up menu: its text, its command id (kept as the action's data),
// greyed and disabled when not enabled; choosing it calls `onCommand` with the id.
#include <QAction>
#include <QMenu>

#include <functional>

namespace platform {

inline QAction* AddMenuCommand(QMenu* menu, const QString& text, int id, bool enabled,
                               const std::function<void(int)>& onCommand)
{
    QAction* a = menu->addAction(text);
    a->setData(id);
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, menu, [onCommand, id] { onCommand(id); });
    return a;
}

}  // namespace platform
