// A pause that drops the user's input lets the controls of the wait it is for take theirs: a
// click on the wait's own window (put into the window system's queue, as the user's comes)
// reaches its button, one on any other window of the client is dropped; the wait's window stays
// enabled inside the greyed one, and everything is as it was after the pause.
#include "platform/ui/ModalRun.h"
#include "ui/QueuedInput.h"

#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(PauseControls, TheWaitsOwnWindowTakesItsClicksAndNoOtherWindowDoes)
{
    QWidget list;   // greyed by the pause
    auto* listButton = new QPushButton(QStringLiteral("发送"), &list);
    QDialog progress(&list);   // the wait's own window, owned by the greyed one
    auto* cancel = new QPushButton(QStringLiteral("取 消"), &progress);
    (new QVBoxLayout(&progress))->addWidget(cancel);
    QWidget elsewhere;   // another window of the client, not greyed
    auto* elsewhereButton = new QPushButton(QStringLiteral("添加"), &elsewhere);
    (new QVBoxLayout(&elsewhere))->addWidget(elsewhereButton);
    for (QWidget* w : {&list, static_cast<QWidget*>(&progress), &elsewhere})
        w->show();
    int cancels = 0, others = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
    QObject::connect(listButton, &QPushButton::clicked, [&] { ++others; });
    QObject::connect(elsewhereButton, &QPushButton::clicked, [&] { ++others; });
    {
        const platform::InputPause pause(&list, {&progress});
        EXPECT_FALSE(list.isEnabled());
        EXPECT_TRUE(progress.isEnabled());
        testui::QueueClick(elsewhereButton);
        testui::QueueClick(cancel);
        // The wait's loop, until the window system has handed over every click.
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (testui::QueuedWindowEvents() == 0)
                wait.quit();
        });
        poll.start(1);
        platform::RunLoopWithoutInput(wait, nullptr);
    }
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(others, 0);
    EXPECT_TRUE(list.isEnabled());
    EXPECT_TRUE(progress.isEnabled());

    // Without the pause every click is taken again.
    testui::QueueClick(elsewhereButton);
    testui::DeliverQueued();
    EXPECT_EQ(others, 1);
}

}  // namespace
