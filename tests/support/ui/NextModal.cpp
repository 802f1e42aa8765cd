#include "ui/NextModal.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace testui {
namespace {

void Poll(std::shared_ptr<std::function<void(QDialog*)>> act, int remainingMs)
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog) {
        // The guard: a dialog the action left open is closed after the time-out. It watches
        // this run only: a later run of the same dialog is not touched.
        auto* guard = new QTimer(dialog);
        guard->setSingleShot(true);
        QObject::connect(guard, &QTimer::timeout, dialog, [dialog, guard] {
            guard->deleteLater();
            if (dialog->isVisible())
                dialog->reject();
        });
        QObject::connect(dialog, &QDialog::finished, guard, &QObject::deleteLater);
        guard->start(std::max(remainingMs, 1));
        (*act)(dialog);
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
