// The fax and MMS box pages on a logged-in client: rows with their counts newest on top,
// continue into the fax list, deleting the list the fax list holds, the sent pages' today
// view and search, the MMS columns.
#include "postlogin/ui/SessionFixture.h"
#include "ui/NextModal.h"
#include "ui/PageChecks.h"

#include "faxmms/logs/ui/CFFaxLog.h"
#include "faxmms/logs/ui/MediaBoxPages.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "sms/boxes/ui/DLG_Find_SmsBox.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinFaxMmsLogs.h"

#include <QApplication>
#include <QDateEdit>
#include <QMenu>
#include <QPainter>
#include <QtTest/QTest>
#include <QLineEdit>

using platform::Prompts;

namespace {

// Drives the pages inside a whole main window: a test fills the client's database, opens a page by
// its number, acts on it by key or method, and then checks the list columns, the send lists and
// the tables. Rows go in before the page opens or reloads, since that is when it reads them.
// Questions are answered from a script: an answer is queued before the action that asks, and what
// was asked stays recorded until ResetScript. The registrations, the script and the clock outlive
// a test, so the fixture resets them.
class MediaBoxes : public testing::Test {
protected:
    void SetUp() override
    {
        // Old registrations go first, so that nothing from an earlier test remains. The new ones
        // are in place before the client is made and logs in.
        sendlist::ClearSendListRegistrations();
        CBaseView::ClearPageRegistrations();
        faxmms::RegisterFaxSendList();
        faxmms::RegisterMmsSendList();
        sms::RegisterSmsSendList();
        faxmms::logs::RegisterFaxMmsPages();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        // Reset a second time, so that prompts from the login do not appear in the tests'
        // comparisons with Prompted().
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        // The client goes first, while the registrations its window was built with still exist.
        client.reset();
        sendlist::ClearSendListRegistrations();
        CBaseView::ClearPageRegistrations();
        Prompts::ResetScript();
        // Undoes the Freeze of the sent MMS test, which would otherwise hold the time still for
        // the tests after it.
        platform::Clock::UseSystem();
    }
    CMainFrame* frame() const { return client->frame; }
    // Opens a page and returns it as its own class. EXPECT is used because GoogleTest's ASSERT
    // macros return without a value and do not compile in a function that has to return one.
    template <typename T>
    T* Show(int number)
    {
        EXPECT_TRUE(frame()->GetBaseView()->ShowPage(number));
        return frame()->GetBaseView()->PageAs<T>(number);
    }
    DLG_SendFax* FaxList() const { return dynamic_cast<DLG_SendFax*>(frame()->GetFuncView()->SendList(ISendList::FAX)); }
    // Adds a list with `items` recipients to the client's database and returns its BoxID.
    // Recipient 0 is 客户0 with number 07558000000, and the numbers count up from there.
    int Box(bool fax, const char* type, const QString& title, const QString& created, int items)
    {
        CAdoRecordSet rs(frame()->GetDatabase());
        EXPECT_TRUE(rs.OpenWith(fax ? QStringLiteral("insert into faxbox (BoxType, Title, CreateTime, FileName1) values (?, ?, ?, 'D:\\传真\\报价.doc')")
                                    : QStringLiteral("insert into mmsbox (BoxType, Title, CreateTime, mmSize) values (?, ?, ?, 1536)"),
                                {CAdoVariant(QLatin1String(type)), CAdoVariant(title), CAdoVariant(created)}));
        // Count returns the number a query yields, so it can read an id as well as a count.
        const int id = client->Count(fax ? QStringLiteral("select max(BoxID) from faxbox") : QStringLiteral("select max(BoxID) from mmsbox"));
        for (int i = 0; i < items; ++i)
            EXPECT_TRUE(rs.OpenWith(fax ? QStringLiteral("insert into faxitem (BoxID, Name, FaxNum, Status) values (?, ?, ?, '0')")
                                        : QStringLiteral("insert into mmsitem (BoxID, Name, mmsNum, Status) values (?, ?, ?, '0')"),
                                    {CAdoVariant(int32_t(id)), CAdoVariant(QStringLiteral("客户%1").arg(i)),
                                     CAdoVariant(QStringLiteral("0755%1").arg(8000000 + i))}));
        return id;
    }
    static QStringList Column(const CReportCtrl* list, int c) { return testui::Column(list, c); }

    // Held by pointer so that SetUp can make it after the registrations and TearDown can destroy
    // it before they are cleared.
    std::unique_ptr<sessiontest::Client> client;
};

TEST_F(MediaBoxes, PendingFaxListsShowTheirCountsAndContinueIntoTheFaxList)
{
    const int a = Box(true, "0", QStringLiteral("报价一"), QStringLiteral("2026-03-10 08:00:00"), 3);
    // A sent list (type 1), which must not turn up on the page of pending lists.
    Box(true, "1", QStringLiteral("已发"), QStringLiteral("2026-03-10 08:00:00"), 2);
    const int c = Box(true, "0", QStringLiteral("报价二"), QStringLiteral("2026-03-11 09:15:00"), 12);
    auto* page = Show<CFFaxDF>(37);
    ASSERT_NE(page, nullptr);
    // Serials count down, so the newest list on top has the highest number.
    EXPECT_EQ(Column(page->List(), 0), (QStringList{"2", "1"}));
    EXPECT_EQ(Column(page->List(), 1), (QStringList{"2026.03.11 09:15", "2026.03.10 08:00"}));
    EXPECT_EQ(Column(page->List(), 2), (QStringList{"12", "3"}));
    EXPECT_EQ(Column(page->List(), 3), (QStringList{"报价二", "报价一"}));
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"报价.doc", "报价.doc"}));
    EXPECT_EQ(page->BoxIdAt(0), c);
    // No row is selected yet, so the entries that work on a list are off.
    EXPECT_EQ(testui::Entries(page->BuildContextMenu()),
              (QStringList{" 新建列表 ", " 继续发送 (off)", " 重新发送 (off)", " 删 除 (off)", "-", " 导出... ", " 查找... ", "-",
                           " 刷 新 "}));

    // continue: the question, then the list in the fax list; No leaves the fax list alone
    page->List()->SelectItem(1);
    // Space asks the same question as "继续发送" in the menu. After No the loaded id is still 0: the
    // fax list holds no box.
    Prompts::QueueAnswer(platform::IDNO);
    page->OnListKey(Qt::Key_Space);
    EXPECT_EQ(testui::Prompted(),
              QStringList{QStringLiteral("你选择的是\"继续发送\"，本任务中所有未发的传真将被继续发送！\r\n是否继续？")});
    EXPECT_EQ(FaxList()->GetLoadedBoxId(), 0);
    Prompts::ResetScript();
    // Row 1 is still selected; with the newest on top that is `a`, the older list.
    Prompts::QueueAnswer(platform::IDYES);
    page->OnContinueSend();
    EXPECT_EQ(FaxList()->GetLoadedBoxId(), a);
}

TEST_F(MediaBoxes, DeletingTheListTheFaxListHoldsAsksAndNoKeepsIt)
{
    const int a = Box(true, "0", QStringLiteral("a"), QStringLiteral("2026-03-10 08:00:00"), 2);
    const int b = Box(true, "0", QStringLiteral("b"), QStringLiteral("2026-03-10 09:00:00"), 3);
    // `b` has to be in the fax list before the deletion, since the question is only about a list
    // that is loaded there.
    ASSERT_EQ(frame()->GetFuncView()->OpenFaxBox(b), 1);
    ASSERT_EQ(FaxList()->GetLoadedBoxId(), b);
    auto* page = Show<CFFaxDF>(37);
    page->LoadList();
    Prompts::ResetScript();
    page->List()->SelectAll();
    // One answer for two selected lists: `a` is deleted without a question, and No saves `b`
    // alone.
    Prompts::QueueAnswer(platform::IDNO);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(testui::Prompted(), QStringList{QStringLiteral("要删除的列表正中编辑，是否确实删除？")});
    // The mask cuts the default button out of the message box flags. It is the second button, so a
    // hasty Enter does not delete.
    EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_DEFMASK, unsigned(platform::MB_DEFBUTTON2));
    EXPECT_EQ(Column(page->List(), 3), QStringList{"b"});
    // The recipients of `a` are gone together with their list.
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from faxitem where BoxID=%1").arg(a)), 0);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from faxbox")), 1);
    EXPECT_EQ(FaxList()->GetLoadedBoxId(), b);

    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    // Selected anew, because the first deletion changed the rows.
    page->List()->SelectAll();
    page->DeleteSelected();
    EXPECT_EQ(testui::Prompted(), QStringList{QStringLiteral("要删除的列表正中编辑，是否确实删除？")});
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    // Yes also empties the fax list: the id returns to 0, so it no longer refers to a deleted box.
    EXPECT_EQ(FaxList()->GetLoadedBoxId(), 0);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from faxbox")), 0);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from faxitem")), 0);
}

TEST_F(MediaBoxes, SentMmsListsShowTodayOrAllAndSearchByTitle)
{
    // Makes 12 March 2026 "today" for the page. It has to come before Show, because the page picks
    // its rows by that day when it opens.
    platform::Clock::Freeze(QDateTime(QDate(2026, 3, 12), QTime(12, 0)), 1000000);
    Box(false, "1", QStringLiteral("O'Brien 彩信"), QStringLiteral("2026-03-11 08:00:00"), 1);
    const int today = Box(false, "1", QStringLiteral("今日彩信"), QStringLiteral("2026-03-12 08:00:00"), 2);
    auto* page = Show<CFMmsYF>(54);
    ASSERT_NE(page, nullptr);
    // Number 54 shows today's lists only, so the one from the 11th is missing.
    EXPECT_EQ(Column(page->List(), 5), QStringList{"今日彩信"});
    EXPECT_EQ(Column(page->List(), 3), QStringList{"   1.5k"});
    EXPECT_EQ(Column(page->List(), 4), QStringList{""});
    EXPECT_EQ(page->BoxIdAt(0), today);
    // Number 55 shows the lists of all days. The rows are then read through the pointer obtained
    // for 54: one page object serves both numbers.
    Show<CFMmsYF>(55);
    EXPECT_EQ(Column(page->List(), 5), (QStringList{"今日彩信", "O'Brien 彩信"}));

    // Set up before OnFind, which opens a modal dialog and does not return until it is closed.
    testui::OnNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<DLG_Find_SmsBox*>(d);
        ASSERT_NE(dialog, nullptr);
        // Both lists are later than 1 March, so the start date excludes neither and the title
        // decides.
        platform::GetDlgItem<QDateEdit>(dialog, DLG_Find_SmsBox::IDC_START)->setDate(QDate(2026, 3, 1));
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Find_SmsBox::IDC_TEXT)->setText(QStringLiteral("O'B"));
        dialog->accept();
    });
    page->OnFind();
    EXPECT_EQ(Column(page->List(), 5), QStringList{"O'Brien 彩信"});
    // R drops the search as well as reloading: both lists are back.
    page->OnListKey(Qt::Key_R);
    EXPECT_EQ(page->List()->GetItemCount(), 2);
    // view opens the sent list in the MMS list without a question
    page->List()->SelectItem(0);
    page->OnViewBox();
    EXPECT_TRUE(testui::Prompted().isEmpty());
    auto* mmsList = dynamic_cast<DLG_SendMms*>(frame()->GetFuncView()->SendList(ISendList::MMS));
    ASSERT_NE(mmsList, nullptr);
    EXPECT_EQ(mmsList->GetLoadedBoxId(), today);
}

TEST_F(MediaBoxes, TheListKeepsTheKeyboardFocusThroughARefresh)
{
    Box(true, "0", QStringLiteral("a"), QStringLiteral("2026-03-10 08:00:00"), 1);
    Box(true, "0", QStringLiteral("b"), QStringLiteral("2026-03-10 09:00:00"), 1);
    auto* page = Show<CFFaxDF>(37);
    ASSERT_NE(page, nullptr);
    // Keyboard focus exists only in an active window, so the test shows the frame and waits for it
    // before it sets the focus.
    frame()->show();
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
    page->List()->setFocus();
    // The focus ends up on a widget inside the list; the keys go to that widget, as they would
    // from a real keyboard.
    QWidget* view = QApplication::focusWidget();
    ASSERT_TRUE(view && page->List()->isAncestorOf(view));
    // R reloads the list; A and Delete pressed next still reach it.
    QTest::keyClick(view, Qt::Key_R);
    // The same widget must still hold the focus, so a reload may neither replace it nor let the
    // focus move on.
    EXPECT_EQ(QApplication::focusWidget(), view);
    // Sent to whatever holds the focus now, not to the remembered `view`, so a lost focus would
    // make the selection fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_EQ(page->List()->GetSelectedCount(), 2);
    // No answer is queued: neither list is loaded in the fax list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from faxbox")), 0);
    EXPECT_EQ(QApplication::focusWidget(), view);
}

TEST_F(MediaBoxes, TheFaxLogAsksTheStandInWindowByWindowOverTheLink)
{
    auto desk = std::make_shared<standin::FaxMmsLogDesk>();
    standin::InstallFaxMmsLogs(client->server, desk);
    // The clock is not frozen in this test, so the rows get the real date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:01");
    CAdoRecordSet rs(frame()->GetDatabase());
    // i runs from 0 to 449, which gives 450 rows with the SendIDs 1 to 450, all in state 0.
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<449) "
                                           "INSERT INTO faxlog (SendID, RecvNum, Status, SubTime) SELECT 1+i, '0755', 0, ? FROM n"),
                            {CAdoVariant(today)}));
    // Only SendID 450 gets an answer: state 10, 35 times. With equal times it is the top row, the
    // one read below.
    desk->SetState(faxmms::logs::LogKind::Fax, {450, 0, 10, 35, QStringLiteral("ok"), {}, {}});
    // Set before the page opens; with 0 the log lists all 450 rows at once.
    frame()->Settings().PreviewRows = 0;
    auto* page = Show<CFFaxLog>(46);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->List()->GetItemCount(), 450);
    // The number of entries in each state query the server has received so far, counted afresh at
    // each call.
    const auto asked = [&] {
        QList<int> counts;
        for (const QByteArray& body : testui::Bodies(client->server, CMD_FAX_STATUS))
            counts << int(faxmms::logs::ParseStatusQuery(faxmms::logs::LogKind::Fax, body).size());
        return counts;
    };
    // 450 rows at no more than 200 per query make three: 200, 200 and 50. They travel over the
    // link, so the test waits for them instead of reading at once.
    ASSERT_TRUE(testlink::WaitUntil([&] { return asked().size() == 3; }, 30000));
    // A query that has arrived is not yet answered; this waits until the reply has reached the
    // row.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(0, 3) == QStringLiteral(" 35"); }, 30000));
    EXPECT_EQ(asked(), (QList<int>{200, 200, 50}));
    EXPECT_EQ(page->List()->GetItemText(0, 1), QStringLiteral("发送成功"));
    // The answer is also written to the database, not only shown.
    EXPECT_EQ(client->Count(QStringLiteral("select times from faxlog where SendID=450")), 35);
}

TEST_F(MediaBoxes, SendAgainPutsTheFaxReceiversIntoTheSmsListWithoutMemos)
{
    CAdoRecordSet rs(frame()->GetDatabase());
    // One row with a name and SendID 0, one without a name and in state 10: neither difference
    // keeps a receiver out of the SMS list.
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into faxlog (SendID, Recver, RecvNum, Title, Status, SubTime) values "
                                           "(0, '张三', '13800138000', '报价', 2, '2026-03-10 08:00:00'), "
                                           "(31, '', '13900139000', '报价', 10, '2026-03-10 09:00:00')"),
                            {}));
    auto* page = Show<CFFaxLog>(46);
    ASSERT_EQ(page->List()->GetItemCount(), 2);
    page->List()->SelectAll();
    page->OnListKey(Qt::Key_S);
    auto* list = dynamic_cast<DLG_Send*>(frame()->GetFuncView()->SendList(ISendList::SMS));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->MessageText(), QStringLiteral("\"%Memo%\""));
    ASSERT_EQ(list->RowCount(), 2);
    QStringList rows;
    // Each row becomes "name|number|memo"; the last part has to stay empty.
    for (int r = 0; r < 2; ++r)
        rows << list->List()->GetItemText(r, 0) + QLatin1Char('|') + list->List()->GetItemText(r, 2) + QLatin1Char('|')
                    + list->List()->GetItemText(r, 5);
    // Sorted, because the order in which the receivers arrive is not what is tested.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"|13900139000|", "张三|13800138000|"}));
}

// Pictures of both logs (with the " 显示所有记录 " offer) and the four box pages, only when
// PRAVLEN_SHOT_DIR names a folder.
TEST_F(MediaBoxes, Pictures)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    frame()->resize(1200, 600);
    frame()->show();
    // A window that is not yet on the screen may not have its final layout, so the pictures wait
    // for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
    CAdoRecordSet rs(frame()->GetDatabase());
    // Six rounds for two types give each box page six lists, each ten minutes older than the one
    // before. Only odd rounds set a timer, so the MMS pages show rows with and without one.
    for (int i = 0; i < 6; ++i) {
        for (const char* type : {"0", "1"}) {
            ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into faxbox (BoxType, Title, CreateTime, FileName1, FileName2) values (?, ?, ?, "
                                                   "'D:\\资料\\季度报价单.doc', '/home/用户/产品目录.pdf')"),
                                    {CAdoVariant(QLatin1String(type)), CAdoVariant(QStringLiteral("第%1季度产品报价").arg(i + 1)),
                                     CAdoVariant(QDateTime::currentDateTime().addSecs(-600 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))}));
            ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into mmsbox (BoxType, Title, CreateTime, mmSize, Timer) values (?, ?, ?, ?, ?)"),
                                    {CAdoVariant(QLatin1String(type)), CAdoVariant(QStringLiteral("新春促销彩信第%1期").arg(i + 1)),
                                     CAdoVariant(QDateTime::currentDateTime().addSecs(-600 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                     CAdoVariant(int32_t(20000 + 1536 * i)),
                                     i % 2 ? CAdoVariant(QStringLiteral("2026-12-20 08:00:00")) : CAdoVariant(nullptr)}));
        }
    }
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // 1500 rows with a varied look: i % 14 runs through the states 0 to 13, every third row has a
    // name and every second a status text.
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<1499) "
                                           "INSERT INTO faxlog (SendID, SendNum, Recver, RecvNum, Title, Status, StatusMsg, times, SubTime, RecvTime) "
                                           "SELECT 0, '075588886666', CASE i%3 WHEN 0 THEN '张伟' ELSE '' END, '0755' || (81230000+i), "
                                           "'季度产品报价', (i % 14), CASE i%2 WHEN 0 THEN '对方已接收' ELSE '' END, i%40, ?, ? FROM n"),
                            {CAdoVariant(now), CAdoVariant(now)}));
    // 8000 + i stays at four digits up to 9499, so each number has the eleven digits of a mobile
    // number.
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<1499) "
                                           "INSERT INTO mmslog (SendID, SendNum, Recver, RecvNum, Title, mmSize, Status, SubTime) "
                                           "SELECT 0, '10657', CASE i%3 WHEN 0 THEN '李娜' ELSE '' END, '1380013' || (8000+i), "
                                           "'新春促销彩信', 1536*i, (i % 14), ? FROM n"),
                            {CAdoVariant(now)}));
    // Fewer than the 1500 rows of each log, so both logs open shortened and offer to show the
    // rest. It has to be set before the pages open.
    frame()->Settings().PreviewRows = 1000;
    const std::pair<int, const char*> shots[] = {{45, "fax-log.png"}, {58, "mms-log.png"}, {37, "fax-pending.png"},
                                                 {42, "fax-sent.png"}, {50, "mms-pending.png"}, {55, "mms-sent.png"}};
    for (const auto& [number, name] : shots) {
        ASSERT_TRUE(frame()->GetBaseView()->ShowPage(number));
        // Runs the event loop for a moment, so that pending layout, painting and the pop-up are
        // done before the grab.
        QTest::qWait(50);
        QPixmap shot = frame()->grab();
        // The cast gives null for the four box pages, which have no such offer.
        if (auto* log = dynamic_cast<CMediaLogPage*>(frame()->GetBaseView()->Page(number)); log && log->ShowAllMenu()) {
            // the offer is a pop-up of its own: drawn over the window where it opened
            QPainter p(&shot);
            // The position of a pop-up is in screen coordinates; the picture starts at the corner
            // of the frame, so it is converted.
            const QPoint at = frame()->mapFromGlobal(log->ShowAllMenu()->pos());
            p.drawPixmap(at, log->ShowAllMenu()->grab());
        }
        // EXPECT rather than ASSERT: if one picture cannot be saved, the others are still taken.
        EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + QLatin1String(name)));
    }
}

}  // namespace
