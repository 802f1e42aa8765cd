// Pictures of the three pages, the three editors, the import dialog and the record viewer
// (only when PRAVLEN_SHOT_DIR names a folder); and the viewer's read-only texts.
#include "RemindersFixture.h"

#include "services/reminders/ui/CFCalendar.h"
#include "services/reminders/ui/CFQuery.h"
#include "services/reminders/ui/CFQueryFilt.h"
#include "services/reminders/ui/DLG_Calendar_Add.h"
#include "services/reminders/ui/DLG_QueryFilt_Inport.h"
#include "services/reminders/ui/DLG_SmsQueryLog_See.h"
#include "services/reminders/ui/QueryEditors.h"
#include "ui/NextModal.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest/QTest>

using standin::ReminderServer;
using namespace reminders;

namespace remindertest {
namespace {

// Needs no login or server. The texts are put into the viewer's members first, and DoModal shows
// them in the controls, where the callback reads them back while the dialog is open.
TEST(RecordViewer, ShowsTheFiveTextsReadOnlyAndOkCloses)
{
    DLG_SmsQueryLog_See viewer;
    viewer.m_strStatus = QStringLiteral("已回复");
    viewer.m_strSender = QStringLiteral("13800138001");
    viewer.m_strSendTime = QStringLiteral("2026.03.12 09:05");
    viewer.m_strQuery = QStringLiteral("CX");
    viewer.m_strReply = QStringLiteral("您的余额为100元");
    testui::OnNextModal([](QDialog* d) {
        // These four are single-line edits and can be read in one loop. The reply is a multi-line
        // control of another class, so it is checked separately below.
        const int ids[] = {DLG_SmsQueryLog_See::IDC_STATUS, DLG_SmsQueryLog_See::IDC_SENDER, DLG_SmsQueryLog_See::IDC_SEND_TIME,
                           DLG_SmsQueryLog_See::IDC_QUERY};
        QStringList texts;
        for (int id : ids) {
            auto* edit = platform::GetDlgItem<QLineEdit>(d, id);
            EXPECT_TRUE(edit->isReadOnly());
            texts << edit->text();
        }
        EXPECT_EQ(texts, (QStringList{"已回复", "13800138001", "2026.03.12 09:05", "CX"}));
        auto* reply = platform::GetDlgItem<QPlainTextEdit>(d, DLG_SmsQueryLog_See::IDC_REPLY);
        EXPECT_TRUE(reply->isReadOnly());
        EXPECT_EQ(reply->toPlainText(), QStringLiteral("您的余额为100元"));
        // Return is pressed last, after all controls have been read, as it closes the dialog. It
        // also has to reach the OK button as the default, which the Accepted result of DoModal
        // confirms.
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_EQ(viewer.DoModal(), QDialog::Accepted);
}

// Renders pages and dialogs to image files for a person to look at. It compares no pixels; a test
// fails here only if a list does not arrive, a window does not appear or a file cannot be written.
class Pictures : public LoggedIn {
protected:
    // The widget has to be exposed before it is grabbed, or the picture could miss its final
    // layout. The image format follows from the extension in the name, and save returns false when
    // the folder does not exist, which the expectation reports.
    void Save(QWidget* w, const char* name)
    {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
    }
    // Target folder without a trailing slash, as Save adds one. It has to be set before the first
    // call to Save.
    QString dir;
};

TEST_F(Pictures, PagesAndDialogs)
{
    dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    // An ordinary test run ends here as skipped, before any window is shown.
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    frame()->resize(1100, 600);
    frame()->m_strOwnMobile = QStringLiteral("13800138000");
    const QDateTime at(QDate(2026, 3, 16), QTime(8, 30));
    store->SetReminders(100000, {ReminderServer::Reminder(11, WEEKLY, QStringLiteral("135"), at, QStringLiteral("周一三五晨会，请准时参加")),
                                 ReminderServer::Reminder(12, YEARLY, {}, at, QStringLiteral("结婚纪念日订花"), 1, QStringLiteral("13912345678")),
                                 ReminderServer::Reminder(13, ONCE, {}, at, QStringLiteral("续签合同"), 0)});
    store->SetCommands(100000, {ReminderServer::Command(1, QStringLiteral("YE"), QStringLiteral("您的余额为100元"), 12),
                                ReminderServer::Command(2, QStringLiteral("CX"), QStringLiteral("本周特价：苹果五元一斤"), 3, 0, QStringLiteral("促销"))});
    store->SetAuthEntries(100000, {ReminderServer::AuthEntry(1, QStringLiteral("所有"), QStringLiteral("全部号码"), 1),
                                   ReminderServer::AuthEntry(2, QStringLiteral("13800138001"), QStringLiteral("张伟"), 0, 0, QStringLiteral("停用"))});
    // The two arrays run in parallel: the page number at an index is saved under the name at the
    // same index, so an addition to one needs its match in the other and a new loop bound.
    const int pages[] = {5, 23, 26};
    const char* names[] = {"page-calendar.png", "page-query.png", "page-queryfilt.png"};
    frame()->show();
    for (int i = 0; i < 3; ++i) {
        frame()->GetBaseView()->ShowPage(pages[i]);
        // The three pages are of different classes, so they are reached through their common base,
        // which is enough for IsListed.
        auto* page = frame()->GetBaseView()->PageAs<CServiceListPage>(pages[i]);
        ASSERT_TRUE(testlink::WaitUntil([&] { return page->IsListed(); }));
        // The rows are in the list by now but may not be painted yet; a short run of the event
        // loop lets pending repaints finish.
        QTest::qWait(50);
        Save(frame(), names[i]);
    }
    DLG_Calendar_Add calendar;
    calendar.SetItem(QStringLiteral("13800138000"), ReminderServer::Reminder(0, WEEKLY, QStringLiteral("135"), at, QStringLiteral("周一三五晨会")), false);
    Save(&calendar, "dlg-calendar-weekly.png");
    // A fresh dialog for the second state, so nothing from the weekly one carries over. The true
    // passed here turns on the choice of another mobile, which the weekly picture leaves out.
    DLG_Calendar_Add yearly;
    yearly.SetItem(QStringLiteral("13800138000"), ReminderServer::Reminder(0, YEARLY, {}, at, QStringLiteral("纪念日")), true);
    Save(&yearly, "dlg-calendar-yearly.png");
    DLG_Query_Add query;
    query.SetCommand(ReminderServer::Command(1, QStringLiteral("YE"), QStringLiteral("您的余额为100元")));
    Save(&query, "dlg-query.png");
    DLG_QueryFilt_Add filt;
    filt.SetEntry(ReminderServer::AuthEntry(1, QStringLiteral("所有"), QStringLiteral("全部号码"), 1));
    Save(&filt, "dlg-queryfilt.png");
    DLG_QueryFilt_Inport import;
    Save(&import, "dlg-import.png");
    DLG_SmsQueryLog_See viewer;
    viewer.m_strStatus = QStringLiteral("已回复");
    viewer.m_strReply = QStringLiteral("您的余额为100元");
    // DoModal blocks, so this picture has to be taken from inside the callback. Accepting
    // afterwards ends the modal loop and lets the test finish.
    testui::OnNextModal([&](QDialog* d) {
        Save(d, "dlg-querylog.png");
        d->accept();
    });
    viewer.DoModal();
}

}  // namespace
}  // namespace remindertest
