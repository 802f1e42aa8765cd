// The modal helpers of the tests fail, naming the box, where a test meets a box it did not
// expect, waits for one that never opens or leaves one open; none of them lets a test hang.
#include "groupdlg/ui/GroupDlgSupport.h"
#include "shell/ui/ModalHelper.h"
#include "ui/ModalScript.h"
#include "ui/ModalWatch.h"
#include "ui/NextModal.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A dialog of its own class, which no helper but one that takes any box takes for another.
class StrayDialog : public QDialog {
    Q_OBJECT
public:
    StrayDialog()
    {
        setWindowTitle(QStringLiteral("Stray box"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("nobody asked for this"), this));
    }
};

class OtherDialog : public QDialog {
    Q_OBJECT
};

// The failures `run` reports (none reach the running test).
QStringList FailuresOf(const std::function<void()>& run)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter spy(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                      &results);
        run();
    }
    QStringList out;
    for (int i = 0; i < results.size(); ++i)
        out << QString::fromStdString(results.GetTestPartResult(i).message());
    return out;
}

// Opens a stray box and runs its loop until it ends; the box's result.
int RunStray()
{
    StrayDialog stray;
    return stray.exec();
}

bool Names(const QStringList& failures, const QString& what)
{
    return std::any_of(failures.begin(), failures.end(), [&](const QString& f) { return f.contains(what); });
}

void WaitUntilNoneWaits()
{
    EXPECT_TRUE(QTest::qWaitFor([] { return testui::WaitingModals() == 0; }, 20000)) << "a watch still waits";
}

TEST(ModalWatch, AnUnexpectedBoxFailsTheTestNamingItsTitleAndTextAndIsClosed)
{
    int result = -1;
    const QStringList failures = FailuresOf([&] { result = RunStray(); });
    ASSERT_EQ(failures.size(), 1) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Unexpected modal box \"Stray box\" (StrayDialog) nobody asked for this")))
        << failures[0].toStdString();
    EXPECT_EQ(result, QDialog::Rejected);
}

// Each helper, armed for one box, meets a stray one opened from inside its box: the stray box
// fails the test, named, and the helper's own box goes on.
TEST(ModalWatch, EveryHelperFailsOnAStrayBoxOpenedFromItsOwn)
{
    const auto openStrayThenClose = [](QWidget* own) {
        RunStray();
        static_cast<QDialog*>(own)->accept();
    };
    using Act = std::function<void(QWidget*)>;
    testui::ModalScript script;
    const struct {
        const char* helper;
        std::function<void(Act)> arm;
    } helpers[] = {
        {"testui::OnNextModal", [](Act act) { testui::OnNextModal([act](QDialog* d) { act(d); }); }},
        {"ModalScript", [&script](Act act) { script.Then([act](QDialog* d) { act(d); }); }},
        {"OnNextModal (shell)", [](Act act) { OnNextModal(act); }},
        {"groupdlg::WhenModal", [](Act act) { groupdlg::WhenModal(act); }},
    };
    for (const auto& h : helpers) {
        SCOPED_TRACE(h.helper);
        int result = -1;
        const QStringList failures = FailuresOf([&] {
            h.arm(openStrayThenClose);
            OtherDialog own;
            result = own.exec();
        });
        EXPECT_EQ(failures.size(), 1) << failures.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Names(failures, QStringLiteral("\"Stray box\""))) << failures.join(QLatin1Char('\n')).toStdString();
        EXPECT_NE(result, -1);
    }
}

TEST(ModalWatch, ABoxOfAnotherClassThanTheOneAwaitedIsUnexpected)
{
    const QStringList failures = FailuresOf([] {
        testui::ExpectModal(testui::NextOf<OtherDialog>([](OtherDialog* d) { d->accept(); }, QStringLiteral("OnModalOf"), 300));
        RunStray();
        WaitUntilNoneWaits();
    });
    ASSERT_EQ(failures.size(), 2) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Unexpected modal box \"Stray box\""))) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].contains(QStringLiteral("OnModalOf: no modal box it takes opened within 300 ms")))
        << failures[1].toStdString();
}

TEST(ModalWatch, AnActThatLeavesItsBoxOpenFailsAndTheBoxIsClosed)
{
    int result = -1;
    const QStringList failures = FailuresOf([&] {
        testui::ModalExpectation e = testui::NextOf<QDialog>([](QDialog*) {}, QStringLiteral("OnNextModal"), 5000);
        e.closeWithinMs = 200;
        testui::ExpectModal(std::move(e));
        result = RunStray();
    });
    ASSERT_EQ(failures.size(), 1) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("OnNextModal: its act left \"Stray box\" (StrayDialog)")))
        << failures[0].toStdString();
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(ModalWatch, AScriptedBoxThatNeverOpensFails)
{
    const QStringList timedOut = FailuresOf([] {
        testui::OnNextModal([](QDialog* d) { d->accept(); }, 200);
        WaitUntilNoneWaits();
    });
    ASSERT_EQ(timedOut.size(), 1);
    EXPECT_TRUE(timedOut[0].contains(QStringLiteral("OnNextModal: no modal box it takes opened within 200 ms")))
        << timedOut[0].toStdString();

    const QStringList unused = FailuresOf([] {
        testui::ModalScript script;
        script.Then([](QDialog* d) { d->accept(); });
    });
    ASSERT_EQ(unused.size(), 1);
    EXPECT_TRUE(unused[0].contains(QStringLiteral("ModalScript: the modal box it was given an act for never opened")))
        << unused[0].toStdString();
}

TEST(ModalWatch, ALookOnlyHelperClosesTheBoxItLookedAt)
{
    QString seen;
    int result = -1;
    const QStringList failures = FailuresOf([&] {
        OnNextModal([&](QWidget* w) { seen = w->windowTitle(); });
        result = RunStray();
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(seen, QStringLiteral("Stray box"));
    EXPECT_EQ(result, QDialog::Rejected);
}

// A time-out of 0 takes a box that opens right away and nothing later.
TEST(ModalWatch, AnImmediateHelperTakesOnlyABoxOpeningNow)
{
    QString taken;
    const QStringList failures = FailuresOf([&] {
        testui::OnNextModal([&](QDialog* d) {
            taken = d->windowTitle();
            d->reject();
        }, 0);
        QCoreApplication::processEvents();
        testui::OnNextModal([&](QDialog* d) {
            taken = d->windowTitle();
            d->reject();
        }, 0);
        RunStray();
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(taken, QStringLiteral("Stray box"));
    EXPECT_EQ(testui::WaitingModals(), 0);
}

// A dialog a test shows itself runs no loop of ours: nothing waits on it.
TEST(ModalWatch, AModalDialogShownWithoutItsOwnLoopIsLeftToTheTest)
{
    const QStringList failures = FailuresOf([] {
        StrayDialog shown;
        shown.setModal(true);
        shown.show();
        QTest::qWait(50);
        EXPECT_TRUE(shown.isVisible());
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

#include "ModalWatchTest.moc"
