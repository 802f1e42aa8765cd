#pragma once
// Acts on the next modal dialog that opens and then closes it, so that a test that opens one
// cannot hang: gives up after `timeoutMs`.
#include "ui/RunningTest.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

inline void OnNextModal(std::function<void(QWidget*)> act, int timeoutMs = 5000)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeoutMs, test = testui::RunningTest()] {
        QWidget* modal = test.Ended() ? nullptr : QApplication::activeModalWidget();
        if (!modal && clock->elapsed() < timeoutMs && !test.Ended())
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (!modal)
            return;
        act(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer->start();
}
