// The inbox page, the pop-up, the viewer, the search dialogs and the categories on a main frame
// that is not logged in, with a local database the tests fill; the program clock frozen where
// timing matters.
#include "inbox/InboxDb.h"
#include "inbox/ui/InboxTestUtil.h"
#include "lib/LinkHelpers.h"
#include "ui/NextModal.h"

#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/inbox/ui/CFSmsJS.h"
#include "sms/inbox/ui/DLG_RecvSms.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"
#include "sms/inbox/ui/DLG_TypeSetup.h"
#include "sms/inbox/ui/SearchDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRasterWindow>
#include <QScreen>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest/QTest>

using platform::Prompts;

namespace {

// Rows dated 12 March count as today's for the page, and dialogs that start from the current date
// start from this one.
const QDateTime kNow(QDate(2026, 3, 12), QTime(10, 0, 0));

using inboxtest::ClosePopups;
using inboxtest::Popups;

// Joins caption and text with a bar, so one comparison checks the number, the order and the
// wording of the prompts.
QStringList PromptTexts()
{
    QStringList out;
    for (const platform::PromptRecord& p : Prompts::Recorded())
        out << p.caption + QLatin1Char('|') + p.text;
    return out;
}

// Each test gets its own database, frame and page. The page holds a pointer to the database and is
// attached to the frame, so both must outlive it.
class InboxPage : public testing::Test {
protected:
    void SetUp() override
    {
        // The registrations are shared by all pages in the process, so those left by an earlier
        // test are dropped before a new frame is made.
        CBaseView::ClearPageRegistrations();
        // Scripted prompts are recorded instead of waiting for a user, which would block the test.
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        testenv::EnsureShippedTemplate();
        // The clock is frozen before the frame and page exist, so nothing they read or arm at
        // creation depends on the real time.
        platform::Clock::Freeze(kNow, 1000000);
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->Create(), 0);
        // Timer 1 of the frame is stopped so that its ticks cannot mix with the steps of a test.
        frame->KillTimer(1);
        frame->m_nRights = int(UserRights::RIGHT_PERSONAL_BOOK | UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_SEND);
        page = std::make_unique<CFSmsJS>();
        page->Attach(frame.get());
        page->SetDatabase(&t.db);
        page->resize(900, 500);
    }
    void TearDown() override
    {
        // Taken down from the outside in: pop-ups, then the page, then the frame it is attached
        // to. The real clock comes back only once they are gone.
        ClosePopups();
        page.reset();
        frame.reset();
        platform::Clock::UseSystem();
        Prompts::ResetScript();
    }
    CReportCtrl* list() { return page->List(); }
    // Reads the rows from top to bottom as the list shows them, so the result also checks the
    // order.
    QStringList Column(int c)
    {
        QStringList out;
        for (int r = 0; r < list()->GetItemCount(); ++r)
            out << list()->GetItemText(r, c);
        return out;
    }
    // Two rows are older and two are from the frozen day, so the today filter halves the list.
    // Only the first row is stored as read.
    void FillFour()
    {
        t.Received(QStringLiteral("13800000001"), QStringLiteral("打折50%优惠"), QStringLiteral("2026-03-01 08:00:00"), 1);
        t.Received(QStringLiteral("13800000002"), QStringLiteral("打折500元"), QStringLiteral("2026-03-02 08:00:00"));
        t.Received(QStringLiteral("13800000003"), QStringLiteral("it's fine"), QStringLiteral("2026-03-12 08:00:00"));
        t.Received(QStringLiteral("13800000004"), QStringLiteral("its fine"), QStringLiteral("2026-03-12 09:00:00"));
    }

    // Declared first and so destroyed last: the page keeps a pointer to this connection.
    inboxtest::InboxDb t;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CFSmsJS> page;
};

TEST_F(InboxPage, TheListHasItsColumnsAndLoadsTodayOrAllNewestOnTop)
{
    EXPECT_EQ(list()->GetColumnCount(), 7);
    EXPECT_EQ(list()->GetColumnTitle(4), QStringLiteral("       短信内容"));
    FillFour();
    page->ShowPage(false);   // today only at first
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("13800000004"), QStringLiteral("13800000003")}));
    // The number column counts from the bottom, so the newest row on top has the highest number.
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    page->SetTodayOnly(false);
    page->ShowPage(false);
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("13800000004"), QStringLiteral("13800000003"),
                                      QStringLiteral("13800000002"), QStringLiteral("13800000001")}));
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    // Row 3 is the oldest message, the one stored as read, and has image 1; the unread row above
    // it has image 0.
    EXPECT_EQ(list()->GetItemImage(3), 1);
    EXPECT_EQ(list()->GetItemImage(2), 0);
    EXPECT_EQ(list()->GetItemText(0, 5), QStringLiteral("2026.03.12 09:00"));
    EXPECT_GT(page->BlinkCounter(), 0);   // unread rows: the tray blinks
}

TEST_F(InboxPage, FindMatchesQuotesAndPercentLiterallyForOneLoad)
{
    FillFour();
    page->SetTodayOnly(false);
    page->ShowPage(false);
    const auto find = [&](const QString& text) {
        // The handler must be set before the key is sent, because the key opens a modal dialog and
        // the call returns only after the handler has closed it.
        testui::OnNextModal([text](QDialog* d) {
            ASSERT_TRUE(qobject_cast<DLG_Find_RecvSms*>(d));
            EXPECT_TRUE(platform::GetDlgItem<QDateEdit>(d, DLG_Find_RecvSms::IDC_START)->isEnabled());
            // The start is moved back to the day of the oldest row, so the dates let all four
            // through and the text alone decides.
            platform::GetDlgItem<QDateEdit>(d, DLG_Find_RecvSms::IDC_START)->setDate(QDate(2026, 3, 1));
            platform::GetDlgItem<QLineEdit>(d, DLG_Find_RecvSms::IDC_MSG)->setText(text);
            platform::GetDlgItem<QPushButton>(d, DLG_Find_RecvSms::IDC_FIND)->click();
        });
        page->OnListKey(Qt::Key_F);
        return Column(1);
    };
    // As a wildcard this would also find the message that has 500 in it.
    EXPECT_EQ(find(QStringLiteral("50%")), QStringList{QStringLiteral("13800000001")});
    // The fourth row reads the same without the quote, so a search that dropped the quote would
    // find the wrong row or both.
    EXPECT_EQ(find(QStringLiteral("'s f")), QStringList{QStringLiteral("13800000003")});
    // The next refresh shows every row again.
    page->OnListKey(Qt::Key_R);
    EXPECT_EQ(list()->GetItemCount(), 4);
}

TEST_F(InboxPage, TheMenuKeepsItsOrderAndGreysRowCommandsWithoutASelection)
{
    FillFour();
    page->ShowPage(false);
    // Writes the menu as text: the command id of each entry, an x after it when it is greyed, and
    // a dash for a separator.
    const auto items = [&] {
        // The menu is handed over to the caller, who must delete it.
        std::unique_ptr<QMenu> menu(page->BuildContextMenu());
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                    : QString::number(a->data().toInt()) + (a->isEnabled() ? QString() : QStringLiteral("x")));
        return out;
    };
    // Without a selection only the four commands of the first group are greyed; the rest stay
    // usable.
    EXPECT_EQ(items(), (QStringList{"1254x", "1255x", "1256x", "1257x", "-", "1258", "1260", "-", "1261", "-", "1259"}));
    page->OnListKey(Qt::Key_A);
    // Two and not four, because the page still shows only today's rows.
    EXPECT_EQ(list()->GetSelectedCount(), 2);
    EXPECT_EQ(items(), (QStringList{"1254", "1255", "1256", "1257", "-", "1258", "1260", "-", "1261", "-", "1259"}));
}

TEST_F(InboxPage, DeleteRemovesTheSelectedRowsFromTableAndListAndNothingWithoutSelection)
{
    FillFour();
    page->SetTodayOnly(false);
    page->ShowPage(false);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(list()->GetItemCount(), 4);
    list()->SelectItem(0);
    // Adds to the selection and does not replace it, so the rows ending in 4 and 2 are both
    // marked.
    list()->SelectItem(2);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("13800000003"), QStringLiteral("13800000001")}));
    // The table is read in the order of storing and the list newest first, so the same two numbers
    // appear here the other way round.
    EXPECT_EQ(t.Column(QStringLiteral("select SendNum from smsrecv order by RecvID")),
              (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000003")}));
}

TEST_F(InboxPage, TheUnreadReminderOpensOncePerRunAndNeverWithThePopupsOff)
{
    t.Received(QStringLiteral("13800000001"), QStringLiteral("a"), QStringLiteral("2026-03-01 08:00:00"));
    t.Received(QStringLiteral("13800000002"), QStringLiteral("b"), QStringLiteral("2026-03-01 09:00:00"));
    // A body with a count of zero brings no message, so the reminder can only come from the unread
    // rows already in the table.
    const QByteArray empty(4, '\0');
    EXPECT_EQ(page->OnServerReply(CMD_FETCH_INBOX, empty), 1);
    QList<DLG_RecvSms*> popups = Popups();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->Title(), QStringLiteral("未读短信提醒"));
    EXPECT_EQ(popups[0]->Line(2), QStringLiteral("你有2条未读短信!"));
    ClosePopups();
    // Both rows are still unread, so what holds the reminder back is that this page has already
    // shown it, not a lack of rows.
    EXPECT_EQ(page->OnServerReply(CMD_NEW_MESSAGES, empty), 1);
    EXPECT_EQ(page->OnServerReply(CMD_FETCH_INBOX, empty), 1);
    EXPECT_TRUE(Popups().isEmpty());
    // The page returns 1 for a command it handles and 0 for one it leaves alone.
    EXPECT_EQ(page->OnServerReply(CMD_SUBMIT_SMS, empty), 0);

    frame->Settings().NoPopup = 1;
    // A new page is needed here: the fixture's page has used up its one reminder and would stay
    // silent whatever the setting.
    CFSmsJS quiet;
    quiet.Attach(frame.get());
    quiet.SetDatabase(&t.db);
    quiet.OnServerReply(CMD_FETCH_INBOX, empty);
    EXPECT_TRUE(Popups().isEmpty());
}

TEST_F(InboxPage, APopupRisesHoldsFiveSecondsAndSinksOnTheProgramClock)
{
    auto record = platform::ZeroRecord<inbox::PopupMessageRecord>();
    // The long text must not stretch the window, whose height is the picture's plus 2.
    PRAVLEN_SET_WIDE(record, inbox::PopupMessageRecord, Line3, QString(300, QChar(u'长')));
    // The pop-up deletes itself after sinking; this pointer then turns null instead of dangling.
    QPointer<DLG_RecvSms> popup = DLG_RecvSms::Open(nullptr, record);
    EXPECT_EQ(popup->Title(), QStringLiteral("收到新消息"));
    const int height = popup->height();
    EXPECT_EQ(height, popup->PictureSize().height() + 2);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Moves the frozen clock and fires what has come due, with no real waiting. Once the window is
    // gone it returns an empty list.
    const auto tick = [&](int ms) {
        platform::Clock::Advance(ms);
        return popup ? popup->Timers().FireDue() : std::vector<unsigned>{};
    };
    int ticks = 0;
    while (popup->Timers().IsArmed(DLG_RecvSms::TIMER_RISE)) {
        tick(100);
        ++ticks;
        // Stops the test if the rise never ends, as the loop has no other limit.
        ASSERT_LT(ticks, 1000);
    }
    // The smallest multiple of 5 that is not below height + 50. A height of 200 gives 254 / 5 * 5
    // = 250, and 201 gives 255.
    EXPECT_EQ(popup->Offset(), (height + 50 + 4) / 5 * 5);
    // One tick for each 5 pixels of offset.
    EXPECT_EQ(ticks, popup->Offset() / 5);
    // QRect::right() is the last column inside the screen, so 1 is added to get the edge; the
    // window then stays 20 pixels away from it.
    EXPECT_EQ(popup->x(), screen.right() + 1 - popup->width() - 20);
    EXPECT_EQ(popup->y(), screen.bottom() + 1 - (popup->Offset() - 5));   // the last tick did not move
    EXPECT_EQ(popup->Timers().Interval(DLG_RecvSms::TIMER_HOLD), 5000);
    // One millisecond short of the hold time must change nothing; the next one starts the sinking.
    tick(4999);
    EXPECT_TRUE(popup->Timers().IsArmed(DLG_RecvSms::TIMER_HOLD));
    tick(1);
    EXPECT_EQ(popup->Timers().Interval(DLG_RecvSms::TIMER_SINK), 70);
    tick(70);
    // After the first sinking tick the window's place and its offset agree, while at the end of
    // the rise they were one step of 5 apart.
    EXPECT_EQ(popup->y(), screen.bottom() + 1 - (popup->Offset()));
    // The counter goes on from the rise, so the limit covers both movements together.
    while (popup && ticks < 2000) {
        tick(70);
        // Deferred deletions wait for an event loop, which this loop never enters, so they are
        // carried out by hand. Without this the pointer would not turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++ticks;
    }
    EXPECT_TRUE(popup.isNull());   // closed and deleted itself
}

// The user reads the inbox as a message comes in, then switches to another program (a window
// that is none of the client's stands in for it): the client does not take the activation
// back when the pop-up closes by itself.
TEST_F(InboxPage, APopupClosingWhileAnotherProgramIsActiveLeavesThatProgramActive)
{
    FillFour();
    page->ShowPage(true);
    page->show();
    // The page must really be the active window first, or there would be no activation for the
    // client to take back later.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Gives the client a focused widget, to which the focus could return when the pop-up closes.
    list()->View()->setFocus();
    QPointer<DLG_RecvSms> popup = DLG_RecvSms::Open(page.get(), platform::ZeroRecord<inbox::PopupMessageRecord>());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.data()));

    // A plain window and not a widget, so the widget side sees no active window of its own while
    // this one has the focus.
    QRasterWindow otherProgram;
    otherProgram.resize(300, 200);
    otherProgram.show();
    otherProgram.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &otherProgram; }));
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    // At 100 ms a turn, the clock passes through the rise, the five-second hold and the sinking;
    // the limit only stops a pop-up that never closes.
    for (int ticks = 0; popup && ticks < 5000; ++ticks) {
        platform::Clock::Advance(100);
        popup->Timers().FireDue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(popup.isNull());
    // What the pop-up's closing posted has run (the focus goes back a turn later).
    bool ran = false;
    // The inner timer is started from within the outer one, so the flag is set a full turn of the
    // event loop later, after what the closing posted for the next turn.
    QTimer::singleShot(0, [&ran] { QTimer::singleShot(0, [&ran] { ran = true; }); });
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return ran; }));
    EXPECT_EQ(QGuiApplication::focusWindow(), &otherProgram);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

TEST_F(InboxPage, AClickMidRiseSinksThePopupFromWhereItIs)
{
    QPointer<DLG_RecvSms> popup = DLG_RecvSms::Open(nullptr, platform::ZeroRecord<inbox::PopupMessageRecord>());
    for (int i = 0; i < 6; ++i) {
        platform::Clock::Advance(100);
        popup->Timers().FireDue();
    }
    // Six ticks of 5 pixels, well before the end of the rise.
    EXPECT_EQ(popup->Offset(), 30);
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(popup->Timers().IsArmed(DLG_RecvSms::TIMER_RISE));
    // A click sinks the window at 30 ms a step instead of the 70 ms used after the hold.
    EXPECT_EQ(popup->Timers().Interval(DLG_RecvSms::TIMER_SINK), 30);
    platform::Clock::Advance(30);
    popup->Timers().FireDue();
    EXPECT_EQ(popup->Offset(), 25);
    // From 25 the offset needs five more steps to reach 0, where the window closes. A sink that
    // first went up to the full height would not be finished by then.
    for (int i = 0; i < 5 && popup; ++i) {
        platform::Clock::Advance(30);
        popup->Timers().FireDue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(popup.isNull());
}

TEST_F(InboxPage, TheViewerShowsTheRecordAndItsReplyButtonOnlyWhenAsked)
{
    auto record = platform::ZeroRecord<inbox::SmsViewRecord>();
    PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Sender, QStringLiteral("13800000001-张三"));
    PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Msg, QStringLiteral("正文"));
    // Flag 0 closes the viewer with its OK button and flag 1 with the reply button, so each turn
    // checks both the button's presence and the result code.
    for (int flag : {0, 1}) {
        record.ShowReply = flag;
        DLG_SmsLogSee viewer;
        viewer.SetRecord(record);
        int shown = -1;
        QString sendTime, sender, text;
        testui::OnNextModal([&](QDialog* d) {
            // Asks whether the button itself was hidden, which does not depend on its window being
            // on screen.
            shown = !platform::GetDlgItem<QPushButton>(d, DLG_SmsLogSee::IDC_REPLY)->isHidden();
            sendTime = platform::GetDlgItem<QLineEdit>(d, DLG_SmsLogSee::IDC_SEND_TIME)->text();
            sender = platform::GetDlgItem<QLineEdit>(d, DLG_SmsLogSee::IDC_SENDER)->text();
            text = platform::GetDlgItem<QPlainTextEdit>(d, DLG_SmsLogSee::IDC_TEXT)->toPlainText();
            platform::GetDlgItem<QPushButton>(d, flag ? DLG_SmsLogSee::IDC_REPLY : DLG_SmsLogSee::IDOK_BUTTON)->click();
        });
        // 300 tells the caller that a reply was asked for; a plain close gives the usual accepted
        // result.
        EXPECT_EQ(viewer.DoModal(), flag ? 300 : int(QDialog::Accepted));
        EXPECT_EQ(shown, flag);
        // The record's time was left at zero and is shown as zeros, neither blank nor refused.
        EXPECT_EQ(sendTime, QStringLiteral("0000.00.00 00:00"));
        EXPECT_EQ(sender, QStringLiteral("13800000001-张三"));
        EXPECT_EQ(text, QStringLiteral("正文"));
    }
}

TEST_F(InboxPage, SearchDialogsRefuseAnEndBeforeTheStart)
{
    DLG_Find_RecvSms recv;
    platform::GetDlgItem<QDateEdit>(&recv, DLG_Find_RecvSms::IDC_START)->setDate(QDate(2026, 3, 12));
    platform::GetDlgItem<QDateEdit>(&recv, DLG_Find_RecvSms::IDC_END)->setDate(QDate(2026, 3, 11));
    // Called without running the dialog. The result stays 0 as long as the dialog has not been
    // accepted, so 0 here means the range was refused.
    recv.OnOK();
    EXPECT_EQ(recv.result(), 0);
    // The same day at both ends is a valid range.
    platform::GetDlgItem<QDateEdit>(&recv, DLG_Find_RecvSms::IDC_END)->setDate(QDate(2026, 3, 12));
    recv.OnOK();
    EXPECT_EQ(recv.result(), int(QDialog::Accepted));

    DLG_Find_SmsLog log;
    EXPECT_EQ(platform::GetDlgItem<QTimeEdit>(&log, DLG_Find_SmsLog::IDC_END_TIME)->time(), QTime(23, 59, 59));
    // Both dates are still the same day, so the order of the times decides.
    platform::GetDlgItem<QTimeEdit>(&log, DLG_Find_SmsLog::IDC_START_TIME)->setTime(QTime(12, 0));
    platform::GetDlgItem<QTimeEdit>(&log, DLG_Find_SmsLog::IDC_END_TIME)->setTime(QTime(11, 0));
    log.OnOK();
    EXPECT_EQ(log.result(), 0);
    platform::GetDlgItem<QTimeEdit>(&log, DLG_Find_SmsLog::IDC_END_TIME)->setTime(QTime(12, 0));
    platform::GetDlgItem<QComboBox>(&log, DLG_Find_SmsLog::IDC_STATE)->setCurrentIndex(9);
    log.SetOptions(false, true);
    log.OnOK();
    EXPECT_EQ(log.result(), int(QDialog::Accepted));
    // The state is a code and not the position in the box: entry 9 stands for 13.
    EXPECT_EQ(log.State(), 13);
    // The date was never set, so it comes from the frozen clock; only the time was entered.
    EXPECT_EQ(log.Start(), QDateTime(kNow.date(), QTime(12, 0)));
    // The codes have gaps, 2 to 6 and 7 to 10 for example, so the position in the box cannot be
    // used in their place.
    const int codes[] = {-1, 0, 1, 2, 6, 7, 10, 11, 12, 13};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(DLG_Find_SmsLog::StateCode(i), codes[i]) << i;

    DLG_SmsLog_MO match;
    match.SetRange(kNow, kNow);
    match.OnOK();
    EXPECT_EQ(match.result(), int(QDialog::Accepted));
    DLG_SmsLog_MO late;
    // One second is enough to be refused, while equal ends passed just above.
    late.SetRange(kNow, kNow.addSecs(-1));
    late.OnOK();
    EXPECT_EQ(late.result(), 0);
    // One prompt for each refused range, in the order tried; the accepted ones add none. The third
    // dialog has its own wording.
    EXPECT_EQ(PromptTexts(), (QStringList{QStringLiteral("错误|查询起始时间不能小于结束时间，请检查！"),
                                          QStringLiteral("错误|查询起始时间不能小于结束时间，请检查！"),
                                          QStringLiteral("错误|起始时间不能大于结束时间，请检查")}));
}

TEST_F(InboxPage, CategoriesAreEditedInTheTableAtOnce)
{
    // Taken in this order by the main add, the sub add and the rename. A further request for a
    // name would find the list empty.
    QStringList names{QStringLiteral("客户"), QStringLiteral("老客户"), QStringLiteral("新名")};
    // Replaces the name dialog for the whole class and holds a reference to the local list, so it
    // must be taken out again before this test ends.
    DLG_TypeSetup::SetNameEditor([&](QWidget*, QString& name) {
        name = names.takeFirst();
        return true;
    });
    DLG_TypeSetup dialog;
    CAdoRecordSet rs(&t.db);
    dialog.SetRecordSet(&rs);
    // Nothing is selected yet, so this prompts and returns before asking for a name; otherwise it
    // would use up the first one.
    dialog.OnSubAdd();
    EXPECT_EQ(PromptTexts(), QStringList{QStringLiteral("错误|请先选中大类才能添加小类！")});
    dialog.OnMainAdd();
    ASSERT_EQ(dialog.MainList()->GetItemCount(), 1);
    EXPECT_EQ(dialog.SelectedMain(), -1);   // added, not selected
    dialog.MainList()->SelectItem(0);
    EXPECT_GT(dialog.SelectedMain(), 0);
    dialog.OnSubAdd();
    EXPECT_EQ(dialog.SubList()->GetItemText(0, 1), QStringLiteral("老客户"));
    dialog.MainList()->SelectItem(0);
    dialog.OnMainModify();
    EXPECT_EQ(dialog.MainList()->GetItemText(0, 1), QStringLiteral("新名"));
    dialog.OnMainDelete();
    EXPECT_EQ(dialog.MainList()->GetItemCount(), 0);
    // Zero rows also proves that the sub-category went with its main category.
    EXPECT_EQ(t.Column(QStringLiteral("select count(*) from RecvType")), QStringList{QStringLiteral("0")});
    DLG_TypeSetup::SetNameEditor({});

    DLG_TypeSetup_Add editor;
    editor.OnOK();
    EXPECT_EQ(editor.result(), 0);
    EXPECT_EQ(PromptTexts().last(), QStringLiteral("错误|类别名称不能为空，请输入！"));
}

TEST_F(InboxPage, AMissingTemplateLeavesThePageWithoutColumns)
{
    Prompts::ResetScript();
    // The path is shared by the class and is needed while the page is constructed. It is put back
    // right after, so later pages find the normal template.
    CFSmsJS::SetTemplateFile(testenv::Path(QStringLiteral("missing/SMSData.dat")));
    CFSmsJS broken;
    CFSmsJS::SetTemplateFile({});
    EXPECT_EQ(PromptTexts(), QStringList{QStringLiteral("致命错误|系统文件丢失6，请重新安装!")});
    // value(0) gives a default record when nothing was recorded, so the check fails without
    // reading past the list. The mask leaves only the icon bits of the type.
    EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING));
    EXPECT_FALSE(broken.IsInitialised());
    EXPECT_EQ(broken.List()->GetColumnCount(), 0);
}

// Pictures for a look by eye (only with PRAVLEN_SHOT_DIR set).
TEST_F(InboxPage, Screenshots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    t.Contact("paddress", QStringLiteral("张伟"), QStringLiteral("13800138001"));
    // The hour and the last digit of the minute are single digits, i % 10 and i % 6, to keep the
    // time text well formed: i = 11 gives 01:15. Every third row is stored as read.
    for (int i = 0; i < 12; ++i)
        t.Received(QStringLiteral("1380013800%1").arg(i % 10), QStringLiteral("您好，我想咨询一下新品发布会的时间和地点，谢谢！%1").arg(i),
                   QStringLiteral("2026-03-12 0%1:1%2:00").arg(i % 10).arg(i % 6), i % 3 == 0);
    page->SetTodayOnly(false);
    page->show();
    page->ShowPage(true);
    // Lets the event loop run so that the layout and painting are done before the picture is
    // taken.
    testlink::Pump(100);
    page->grab().save(dir + QStringLiteral("/inbox-page.png"));

    auto record = platform::ZeroRecord<inbox::PopupMessageRecord>();
    PRAVLEN_SET_WIDE(record, inbox::PopupMessageRecord, Line2, QStringLiteral("2026.03.12 09:15"));
    PRAVLEN_SET_WIDE(record, inbox::PopupMessageRecord, Line3, QStringLiteral("您好，我想咨询一下新品发布会的时间和地点，顺便问一下是否需要提前预约，谢谢！"));
    DLG_RecvSms* popup = DLG_RecvSms::Open(nullptr, record);
    testlink::Pump(50);
    popup->grab().save(dir + QStringLiteral("/inbox-popup.png"));

    auto view = platform::ZeroRecord<inbox::SmsViewRecord>();
    // Set so that the picture includes the reply button.
    view.ShowReply = 1;
    PRAVLEN_SET_WIDE(view, inbox::SmsViewRecord, Status, QStringLiteral("接 收"));
    PRAVLEN_SET_WIDE(view, inbox::SmsViewRecord, Sender, QStringLiteral("13800138001-张伟"));
    PRAVLEN_SET_WIDE(view, inbox::SmsViewRecord, Receiver, QStringLiteral("106570011"));
    PRAVLEN_SET_WIDE(view, inbox::SmsViewRecord, Msg, QStringLiteral("您好，我想咨询一下新品发布会的时间和地点，谢谢！"));
    DLG_SmsLogSee viewer;
    viewer.SetRecord(view);
    viewer.show();
    testlink::Pump(50);
    viewer.grab().save(dir + QStringLiteral("/inbox-viewer.png"));

    DLG_Find_RecvSms find;
    find.show();
    DLG_Find_SmsLog findLog;
    findLog.show();
    DLG_SmsLog_MO match;
    match.show();
    CAdoRecordSet rs(&t.db);
    // Gives the category dialog a row to show; it is added before the dialog gets its record set.
    inbox::AddType(t.db, 1, 0, QStringLiteral("客户"));
    DLG_TypeSetup types;
    types.SetRecordSet(&rs);
    types.show();
    testlink::Pump(50);
    find.grab().save(dir + QStringLiteral("/inbox-find.png"));
    findLog.grab().save(dir + QStringLiteral("/inbox-find-log.png"));
    match.grab().save(dir + QStringLiteral("/inbox-match.png"));
    types.grab().save(dir + QStringLiteral("/inbox-categories.png"));
}

}  // namespace
