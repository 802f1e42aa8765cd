#include "ui/NextModal.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace testui {
namespace {

void Poll(std::shared_ptr<std::function<void(QDialog*)>> act, int remainingMs)
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog) {
        (*act)(dialog);
        // The guard: a dialog the action left open is closed after the time-out.
        QPointer<QDialog> guarded(dialog);
        QTimer::singleShot(std::max(remainingMs, 1), [guarded] {
            if (guarded && guarded->isVisible())
                guarded->reject();
        });
        return;
    }
    if (remainingMs <= 0)
        return;
    QTimer::singleShot(5, [act, remainingMs] { Poll(act, remainingMs - 5); });
}

}  // namespace

void OnNextModal(std::function<void(QDialog*)> act, int timeoutMs)
{
    auto shared = std::make_shared<std::function<void(QDialog*)>>(std::move(act));
    QTimer::singleShot(0, [shared, timeoutMs] { Poll(shared, timeoutMs); });
}

}  // namespace testui
