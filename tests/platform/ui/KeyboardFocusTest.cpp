// The keyboard's rules for every window: Tab leaves multi-line fields, the Tab chain follows
// the layout, and a window that closes gives the focus back.
#include "platform/ui/KeyboardFocus.h"

#include "ui/TabChain.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRasterWindow>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

template <typename T>
T* At(QWidget* parent, int x, int y, int w, int h, const QString& name)
{
    auto* c = new T(parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w, h);
    return c;
}

QStringList Names(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (const QWidget* w : widgets)
        names << w->objectName();
    return names;
}

QStringList FocusWalk(QWidget* start, int presses, Qt::KeyboardModifiers modifiers = {})
{
    QStringList names;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        names << QApplication::focusWidget()->objectName();
    }
    Q_UNUSED(start);
    return names;
}

TEST(KeyboardFocus, TabLeavesMultiLineFieldsAndCtrlTabTypesATabOnlyWhereOneBelongs)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* sms = new QPlainTextEdit(&dialog);
    auto* notes = new QTextEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("确 定"), &dialog);
    edit->setObjectName(QStringLiteral("edit"));
    sms->setObjectName(QStringLiteral("sms"));
    notes->setObjectName(QStringLiteral("notes"));
    ok->setObjectName(QStringLiteral("ok"));
    for (QWidget* w : std::initializer_list<QWidget*>{edit, sms, notes, ok})
        layout->addWidget(w);
    platform::AllowTypedTabs(notes);
    sms->setPlainText(QStringLiteral("你好"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    sms->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(FocusWalk(sms, 3), (QStringList{"notes", "ok", "edit"}));
    EXPECT_EQ(FocusWalk(edit, 2, Qt::ShiftModifier), (QStringList{"ok", "notes"}));
    EXPECT_EQ(sms->toPlainText(), QStringLiteral("你好"));
    EXPECT_TRUE(notes->toPlainText().isEmpty());

    sms->setFocus();
    QTest::keyClick(sms, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sms->toPlainText(), QStringLiteral("你好"));
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("\t"));
    EXPECT_EQ(QApplication::focusWidget(), notes);
}

// Dialogs placed control by control, made in an order other than their layout's.
TEST(KeyboardFocus, TheTabChainFollowsTheLayout)
{
    {
        // A message editor: a row of buttons above the text, made after it; a column of
        // options beside; a list at the right, the whole height.
        QDialog dialog;
        dialog.resize(700, 400);
        At<QPlainTextEdit>(&dialog, 14, 78, 328, 300, "text");
        auto* buttons = At<QGroupBox>(&dialog, 14, 20, 328, 50, "buttonFrame");
        buttons->lower();
        for (int i = 0; i < 4; ++i)
            At<QToolButton>(&dialog, 20 + i * 40, 28, 36, 36, QStringLiteral("b%1").arg(i))->setFocusPolicy(Qt::StrongFocus);
        At<QListWidget>(&dialog, 548, 24, 140, 360, "list");
        At<QCheckBox>(&dialog, 360, 34, 172, 22, "option1");
        At<QCheckBox>(&dialog, 360, 10, 172, 22, "option0");
        At<QLineEdit>(&dialog, 360, 322, 172, 26, "numbers");
        At<QPushButton>(&dialog, 452, 354, 80, 28, "add");
        const QStringList order{"b0", "b1", "b2", "b3", "text", "option0", "option1", "numbers", "add", "list"};
        EXPECT_EQ(Names(platform::LayoutOrder(&dialog)), order);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        const QStringList faults = testui::CheckTabChain(&dialog);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    {
        // A form: label-less fields with a "..." beside one, two framed groups side by side
        // (siblings drawn over their frames), and 确定 and 取消 in a column at the right.
        QDialog dialog;
        dialog.resize(520, 300);
        At<QPushButton>(&dialog, 420, 40, 80, 26, "cancel");
        At<QPushButton>(&dialog, 420, 10, 80, 26, "ok");
        At<QLineEdit>(&dialog, 10, 40, 300, 24, "file");
        At<QPushButton>(&dialog, 314, 40, 30, 24, "browse");
        At<QLineEdit>(&dialog, 10, 10, 330, 24, "name");
        At<QGroupBox>(&dialog, 10, 80, 190, 200, "left");
        At<QGroupBox>(&dialog, 210, 80, 190, 200, "right");
        for (int i = 0; i < 3; ++i) {
            At<QLineEdit>(&dialog, 220, 100 + 30 * i, 170, 24, QStringLiteral("r%1").arg(i));
            At<QLineEdit>(&dialog, 20, 100 + 30 * i, 170, 24, QStringLiteral("l%1").arg(i));
        }
        const QStringList order{"name", "file", "browse", "l0", "l1", "l2", "r0", "r1", "r2", "ok", "cancel"};
        EXPECT_EQ(Names(platform::LayoutOrder(&dialog)), order);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        const QStringList faults = testui::CheckTabChain(&dialog);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// Runs what was posted before it and what that posts in turn: the focus given back after a
// window hid is (a turn of the event loop later).
void Settle()
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { QTimer::singleShot(0, [&ran] { ran = true; }); });
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return ran; }));
}

// A main window with a list among other fields; the window that opens from it.
struct Client {
    Client()
    {
        auto* layout = new QVBoxLayout(&main);
        for (QWidget* w : std::initializer_list<QWidget*>{first = new QLineEdit(&main), list = new QListWidget(&main),
                                                          next = new QLineEdit(&main), other = new QLineEdit(&main)})
            layout->addWidget(w);
        list->addItems({QStringLiteral("一"), QStringLiteral("二")});
        edit = new QLineEdit(&window);
    }
    ~Client() { platform::SetFocusFallback({}); }

    QWidget main;
    QLineEdit* first = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* next = nullptr;
    QLineEdit* other = nullptr;
    QDialog window{&main};
    QLineEdit* edit = nullptr;
};

// The focus goes back to the control that had it, or to the fallback: when that control is
// gone, neither the window's first control nor the one after it (which Qt would pick).
TEST(KeyboardFocus, AWindowThatClosesGivesTheFocusBack)
{
    Client c;
    c.main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.main));
    c.list->setFocus();

    // A window of its own (as the send lists are) opened from the list and closed.
    c.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    c.edit->setFocus();
    c.window.hide();
    Settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.list; }));

    // The list has gone away meanwhile: the fallback takes the keys, neither the window's
    // first control nor the one after the list.
    platform::SetFocusFallback([&c] { return c.other; });
    c.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    c.edit->setFocus();
    c.list->hide();
    c.window.hide();
    Settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.other; }));
}

// Another program is active (a window that is none of the client's widgets stands in for it):
// whatever of ours hides, closes by itself or is minimised, the client does not take the
// activation back.
TEST(KeyboardFocus, AWindowThatHidesWhileAnotherProgramIsActiveLeavesItActive)
{
    Client c;
    c.main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.main));
    c.list->setFocus();
    QRasterWindow otherProgram;
    otherProgram.resize(200, 100);
    const auto switchToOtherProgram = [&] {
        otherProgram.show();
        otherProgram.requestActivate();
        return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &otherProgram; }) &&
               QApplication::activeWindow() == nullptr;
    };
    const auto stillOtherProgram = [&](const char* what) {
        Settle();
        EXPECT_EQ(QGuiApplication::focusWindow(), &otherProgram) << what;
        EXPECT_EQ(QApplication::activeWindow(), nullptr) << what;
    };

    {
        // A pop-up shows without the activation while the user types in the client, who then
        // switches to another program; the pop-up closes by itself.
        QWidget popup(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        popup.setAttribute(Qt::WA_ShowWithoutActivating);
        popup.resize(100, 60);
        popup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
        ASSERT_TRUE(switchToOtherProgram());
        popup.close();
        stillOtherProgram("the pop-up closed");
    }
    // A window of the client that is not active hides or is minimised.
    c.main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.main));
    c.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    ASSERT_TRUE(switchToOtherProgram());
    c.window.showMinimized();
    stillOtherProgram("the window was minimised");
    c.window.hide();
    stillOtherProgram("the window hid");

    // The active window is minimised and the window system activates another program.
    c.main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.main));
    c.window.showNormal();
    c.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    c.window.showMinimized();
    ASSERT_TRUE(switchToOtherProgram());
    stillOtherProgram("the active window was minimised");
    // Back on show and closed inside the client, it gives the focus back as any window does.
    c.window.showNormal();
    c.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    c.window.hide();
    Settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.list; }));
}

}  // namespace
