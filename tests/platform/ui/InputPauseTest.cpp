// The pause of the window's thread's waits, fed as the platform plugin feeds a real click, key
// or close box: through the toolkit's window-system queue. Meanwhile every window of the client
// drops the user's input and holds a close asked for; a box opened inside the wait takes its
// clicks under the usual cursor; a step that waited drops what was made until it is done; and
// the paused window gets back its own enabled attribute.
#include "ui/NextModal.h"
#include "ui/QueuedInput.h"

#include "platform/ui/ModalRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace inputpausetest {

// A top-level window with one button, counting its clicks and the closes it took.
class Window : public QWidget {
public:
    Window()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("按钮"), this);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        resize(200, 100);
        show();
    }
    QPushButton* button = nullptr;
    int clicks = 0;
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closes;
        e->ignore();   // it stays, so that a second close would be seen
    }
};

// Runs a wait of the window's thread paused on `paused`: `atFirstTurn` runs at the wait's first
// turn, and the wait ends once the window system's queue is empty (everything queued handed
// over) and `more` (when given) says so.
void Wait(QWidget* paused, const std::function<void()>& atFirstTurn, const std::function<bool()>& more = {})
{
    QEventLoop loop;
    QTimer drained;
    drained.setInterval(1);
    QObject::connect(&drained, &QTimer::timeout, &loop, [&] {
        if (testui::QueuedWindowEvents() == 0 && (!more || !more()))
            loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        atFirstTurn();
        drained.start();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);   // never hangs
    platform::RunLoopWithoutInput(loop, paused);
}

class InputPause : public testing::Test {
protected:
    void TearDown() override
    {
        testui::DeliverQueued();
        QCoreApplication::processEvents();
    }
};

TEST_F(InputPause, InputOnEveryWindowIsDroppedAndNeverReplayed)
{
    Window paused, other;
    Wait(&paused, [&] {
        testui::QueueClick(paused.button);
        testui::QueueClick(other.button);
        testui::QueueKey(other.button, Qt::Key_Space, QStringLiteral(" "));
    });
    testui::DeliverQueued();
    EXPECT_EQ(paused.clicks, 0);
    EXPECT_EQ(other.clicks, 0) << "input reached a window other than the paused one";
    EXPECT_TRUE(paused.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Once the wait is over, the same click arrives.
    testui::QueueClick(other.button);
    testui::DeliverQueued();
    EXPECT_EQ(other.clicks, 1);
}

TEST_F(InputPause, ABoxOpenedInsideTheWaitTakesItsClickUnderTheUsualCursor)
{
    Window paused;
    bool clicked = false, boxEnabled = false, busyOverBox = true;
    Wait(&paused, [&] {
        QMessageBox box(&paused);
        box.setText(QStringLiteral("确定吗？"));
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        // Inside the box's loop: the click on 是, which ends it (a box left open fails the test).
        testui::OnNextModal([&](QDialog* shown) {
            boxEnabled = shown->isEnabled();
            busyOverBox = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            testui::QueueClick(yes);
        });
        platform::RunModal(box);
        clicked = box.clickedButton() == yes;
    });
    EXPECT_TRUE(boxEnabled);
    EXPECT_TRUE(clicked) << "the box took no click";
    EXPECT_FALSE(busyOverBox) << "the busy cursor stayed over the box";
}

TEST_F(InputPause, ACloseAskedDuringTheWaitIsHeldAndAskedOnceAfter)
{
    Window paused, other;
    int closesDuring = -1;
    Wait(&paused, [&] {
        testui::QueueClose(&paused);
        testui::QueueClose(&paused);
        testui::QueueClose(&other);
    });
    closesDuring = paused.closes + other.closes;
    testui::DeliverQueued();
    QCoreApplication::processEvents();   // the held closes' turn
    EXPECT_EQ(closesDuring, 0) << "a close ran inside the wait";
    EXPECT_EQ(paused.closes, 1);
    EXPECT_EQ(other.closes, 1);
}

TEST_F(InputPause, ACloseOfTheWindowWhoseCloseWaitsIsDroppedWhenItSaysSo)
{
    Window closing;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        testui::QueueClose(&closing);
        QTimer::singleShot(0, &loop, [&] {
            testui::DeliverQueued();
            loop.quit();
        });
    });
    platform::RunLoopWithoutInput(loop, &closing, platform::InputPause::CloseAsked::Ignored);
    testui::DeliverQueued();
    QCoreApplication::processEvents();
    EXPECT_EQ(closing.closes, 0);
}

TEST_F(InputPause, AStepThatWaitedDropsWhatWasMadeUntilItIsDoneAndItsBoxesTakeClicks)
{
    Window window, other;
    bool greyedAfterWait = false, boxClicked = false;
    {
        const platform::InputStep step(&window);
        Wait(&window, [] {});
        // The step goes on working on the window's thread after its wait, greyed; a box it opens
        // takes its click.
        greyedAfterWait = !window.isEnabled();
        QMessageBox box(&window);
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        testui::OnNextModal([&](QDialog*) { testui::QueueClick(ok); });
        platform::RunModal(box);
        boxClicked = box.clickedButton() == ok;
        // What the user does meanwhile stays queued until the step is done.
        testui::QueueClick(window.button);
        testui::QueueClick(other.button);
    }
    testui::DeliverQueued();
    EXPECT_TRUE(greyedAfterWait);
    EXPECT_TRUE(boxClicked);
    EXPECT_EQ(window.clicks, 0) << "a click made while the step worked acted after it";
    EXPECT_EQ(other.clicks, 0);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    testui::QueueClick(window.button);
    testui::DeliverQueued();
    EXPECT_EQ(window.clicks, 1);
}

TEST_F(InputPause, TheWindowGetsBackItsOwnEnabledAttribute)
{
    Window owner;
    auto* child = new QDialog(&owner);
    child->setWindowFlags(Qt::Window);
    child->show();
    owner.setEnabled(false);   // the list disabled only with its owner
    Wait(child, [] {});
    owner.setEnabled(true);
    EXPECT_TRUE(child->isEnabled());

    child->setEnabled(false);   // disabled of its own: it stays so
    Wait(child, [] {});
    EXPECT_FALSE(child->isEnabled());
}

}  // namespace inputpausetest
