#include "ui/NextModal.h"
#include "ui/RunningTest.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace testui {
namespace {

void Poll(std::shared_ptr<std::function<void(QDialog*)>> act, int remainingMs, bool expectDialog, RunningTest test)
{
    if (test.Ended())
        return;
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
    if (remainingMs <= 0) {
        if (expectDialog)
            ADD_FAILURE() << "No modal dialog opened within the helper's time-out";
        return;
    }
    QTimer::singleShot(5, [act, remainingMs, expectDialog, test] { Poll(act, remainingMs - 5, expectDialog, test); });
}

}  // namespace

void OnNextModal(std::function<void(QDialog*)> act, int timeoutMs)
{
    auto shared = std::make_shared<std::function<void(QDialog*)>>(std::move(act));
    QTimer::singleShot(0, [shared, timeoutMs, test = RunningTest()] { Poll(shared, timeoutMs, timeoutMs > 0, test); });
}

}  // namespace testui
