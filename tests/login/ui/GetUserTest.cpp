/*
 * Runs the DLG_GetUser progress dialog through real modal loops. OnNextModal leaves a callback
 * that works while DoModal blocks: it feeds SetProgress and copies what it sees into locals, which
 * are checked once DoModal has returned. Completion ends the run with IDOK and rejecting it with
 * IDCANCEL. Progress is ignored outside a run, so it has to be fed from inside the callback.
 */
#include "TestEnv.h"
#include "ui/NextModal.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "shell/login/ui/DLG_GetUser.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using platform::IDCANCEL;
using platform::IDOK;

TEST(GetUserDialog, CompletesWithOkShortlyAfterTheLastPiece)
{
    DLG_GetUser dialog;
    EXPECT_EQ(dialog.SetProgress(10, 10), 0);   // not running: ignored, nothing armed
    EXPECT_FALSE(dialog.Timers()->IsArmed(1));

    // Stays empty if the callback does not run, so the comparison with 10 below fails in that case
    // too.
    std::optional<int> interval;
    bool stillOpenAtHalf = false;
    testui::OnNextModal([&](QDialog*) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("正在取服务器资料..."));
        EXPECT_EQ(dialog.SetProgress(10, 5), 1);
        stillOpenAtHalf = dialog.isVisible() && !dialog.Timers()->IsArmed(1);
        EXPECT_EQ(dialog.ProgressBar()->value() * 2, dialog.ProgressBar()->maximum());
        dialog.SetProgress(10, 10);
        // The last piece arms timer 1 and returns; the dialog closes when that timer fires, so the
        // interval can still be read here.
        interval = dialog.Timers()->Interval(1);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(stillOpenAtHalf);
    EXPECT_EQ(interval, 10);
    EXPECT_EQ(dialog.SetProgress(10, 10), 0);   // after the end: ignored again
}

TEST(GetUserDialog, ZeroTotalAlsoCompletes)
{
    DLG_GetUser dialog;
    // At 0 of 0 the total is already reached; without that rule DoModal would wait for pieces that
    // do not come.
    testui::OnNextModal([&](QDialog*) { dialog.SetProgress(0, 0); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST(GetUserDialog, CounterUnknownTotalLargeTotalsAndCancel)
{
    DLG_GetUser dialog;
    dialog.ShowCounter();
    // 70 characters go in and 63 come back as the window title: a longer title is cut.
    dialog.SetTitle(QString(70, QLatin1Char('x')));
    QString unknown, large, title;
    int largeMax = 0, largeValue = 0;
    std::pair<int, int> unknownRange;
    bool counterShown = false;
    testui::OnNextModal([&](QDialog*) {
        title = dialog.windowTitle();
        counterShown = platform::GetDlgItem<QLabel>(&dialog, DLG_GetUser::IDC_COUNTER)->isVisible();
        dialog.SetProgress(DLG_GetUser::kUnknownTotal, 5);
        unknown = dialog.Counter()->text();
        unknownRange = {dialog.ProgressBar()->minimum(), dialog.ProgressBar()->maximum()};
        // A total beyond 16 bits keeps its true proportion on the bar.
        dialog.SetProgress(70000, 35000);
        large = dialog.Counter()->text();
        auto* bar = platform::GetDlgItem<QProgressBar>(&dialog, DLG_GetUser::IDC_PROGRESS);
        largeMax = bar->maximum();
        largeValue = bar->value();
        platform::GetDlgItem<QPushButton>(&dialog, IDCANCEL)->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(title, QString(63, QLatin1Char('x')));
    EXPECT_TRUE(counterShown);
    EXPECT_EQ(unknown, QStringLiteral("5/?"));
    EXPECT_EQ(unknownRange, std::pair(0, 0));   // a busy bar, not "0%"
    EXPECT_EQ(large, QStringLiteral("35000/70000"));
    // Cut to 16 bits, 70000 would become 4464, which is less than the value 35000.
    EXPECT_EQ(largeMax, 70000);
    EXPECT_EQ(largeValue, 35000);

    // The next run starts from the template again (the counter flag stays).
    int max = 0;
    QString counter;
    testui::OnNextModal([&](QDialog* d) {
        max = dialog.ProgressBar()->maximum();
        counter = dialog.Counter()->text();
        d->reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(counter, QStringLiteral("0/0"));
}

TEST(GetUserDialog, CounterHiddenUnlessAsked)
{
    DLG_GetUser dialog;
    // Starts as true so that false can come from the callback alone.
    bool visible = true;
    QString text;
    testui::OnNextModal([&](QDialog* d) {
        // 3 of 4 leaves the dialog running, so the reject below decides the result.
        dialog.SetProgress(4, 3);
        visible = dialog.Counter()->isVisible();
        text = dialog.Counter()->text();
        d->reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(visible);
    EXPECT_EQ(text, QStringLiteral("0/0"));
}
