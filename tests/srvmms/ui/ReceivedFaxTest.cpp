// The received-fax page in a logged-in client over a fixture smsrecv: the order and numbering of
// the rows, the location cell, request 99 by right, the blinking tray, reply and find; and the
// received-MMS page's empty list.
#include "ServerMmsFixture.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/WideField.h"
#include "shell/ui/ShellIcons.h"
#include "shell/ui/TrayIcon.h"
#include "sms/inbox/ui/InboxArt.h"
#include "sms/inbox/ui/SearchDialogs.h"
#include "ui/NextModal.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using platform::Prompts;

namespace srvmmstest {
namespace {

QImage Picture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

class ReceivedFax : public LoggedIn {
protected:
    void SetUp() override
    {
        LoggedIn::SetUp();
        platform::Clock::Freeze(sessiontest::kStart, 1000000);
    }
    void TearDown() override
    {
        // The client or its frame may be absent if the login failed, and the send list exists only
        // where a test opened it. Replying fills that list, and a modified list would otherwise
        // ask on closing.
        if (client && client->frame && SmsList())
            SmsList()->SetModified(false);   // closing asks nothing
        LoggedIn::TearDown();
    }
    void Row(const QString& sendNum, const QString& sender, const QString& msg, const QString& time, int reader,
             const QString& province = {}, const QString& city = {})
    {
        // The values are bound as parameters, so a text with a quote such as "it's here" goes in
        // unchanged. A failed ASSERT leaves just this helper; the calling test runs on.
        CAdoRecordSet rs(frame()->GetDatabase());
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into smsrecv (SendNum, Sender, RecvNum, Msg, RecvTime, Reader, Province, City) "
                                               "values (?,?,?,?,?,?,?,?)"),
                                {CAdoVariant(sendNum), CAdoVariant(sender), CAdoVariant(QStringLiteral("1065700")),
                                 CAdoVariant(msg), CAdoVariant(time), CAdoVariant(int32_t(reader)), CAdoVariant(province),
                                 CAdoVariant(city)}));
    }
    // The fixture: four rows, two of them today, one unread.
    void Fixture()
    {
        Row(QStringLiteral("13800000001"), QStringLiteral("张三"), QStringLiteral("早上好"), QStringLiteral("2026-03-10 08:00:00"), 1,
            QStringLiteral("广东"), QStringLiteral("深圳"));
        Row(QStringLiteral("13800000002"), {}, QStringLiteral("it's here"), QStringLiteral("2026-03-11 08:00:00"), 1,
            QStringLiteral("北京"));
        // The one unread row. It has no province or city, so its location cell stays empty.
        Row(QStringLiteral("13800000003"), QStringLiteral("李四"), QStringLiteral("会议"), QStringLiteral("2026-03-12 08:30:00"), 0);
        Row(QStringLiteral("13800000004"), {}, QStringLiteral("下午见"), QStringLiteral("2026-03-12 08:45:00"), 1);
    }
    CFFaxJS* Show(int number)
    {
        auto* page = Page<CFFaxJS>(number);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(frame()->GetBaseView()->ShowPage(number));
        return page;
    }
    // Counts the inbox requests received so far; tests compare it before and after an action to
    // see whether a load asked the server.
    int FetchCount() const { return int(Bodies(CMD_FETCH_INBOX).size()); }
};

TEST_F(ReceivedFax, RowsNewestOnTopWithTheHighestNumberAndTheLocation)
{
    Fixture();
    CFFaxJS* page = Show(44);
    // Nodes 44 and 43 lead to one page object: 44 lists all rows, and showing 43 below switches
    // this same pointer to today's.
    ASSERT_FALSE(page->TodayOnly());
    EXPECT_EQ(Column(page->List(), 0), (QStringList{"4", "3", "2", "1"}));
    EXPECT_EQ(Column(page->List(), 1), (QStringList{"13800000004", "13800000003", "13800000002", "13800000001"}));
    // A province without a city shows alone; the dash appears when both are there.
    EXPECT_EQ(Column(page->List(), 6), (QStringList{"", "", "北京", "广东-深圳"}));
    EXPECT_EQ(page->List()->GetItemText(3, 5), QStringLiteral("2026.03.10 08:00"));
    EXPECT_EQ(page->List()->GetItemImage(1), 0);   // unread
    EXPECT_EQ(page->List()->GetItemImage(0), 1);

    // Today's node shows today's rows only; choosing it again does not reload.
    Show(43);
    EXPECT_TRUE(page->TodayOnly());
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"下午见", "会议"}));
    const int fetches = FetchCount();
    // Go to another page and back. A load made with the right sends a request, so an unchanged
    // count tells that the rows weren't loaded again.
    frame()->GetBaseView()->ShowPage(38);
    Show(43);
    EXPECT_EQ(FetchCount(), fetches);
}

TEST_F(ReceivedFax, EveryLoadAsksForNewMessagesOnlyWithTheRight)
{
    CFFaxJS* page = Show(44);
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    ASSERT_TRUE(testlink::WaitUntil([&] { return FetchCount() == 1; }));
    const QByteArray request = Bodies(CMD_FETCH_INBOX).value(0);
    ASSERT_EQ(request.size(), 8);
    EXPECT_EQ(Int(request, 0), 100000);
    EXPECT_EQ(Int(request, 4), 1001);
    EXPECT_EQ(page->BlinkCounter(), -1);   // nothing unread: no blink

    // Both receive rights go, so the reload by R must send nothing. Then the forward right alone
    // comes back and the refresh sends again: that one is enough.
    frame()->m_nRights &= ~int(UserRights::RIGHT_RECEIVE | UserRights::RIGHT_RECEIVE_FORWARD);
    page->OnListKey(Qt::Key_R);
    frame()->m_nRights |= int(UserRights::RIGHT_RECEIVE_FORWARD);
    page->OnCommand(CFFaxJS::ID_REFRESH);
    ASSERT_TRUE(testlink::WaitUntil([&] { return FetchCount() == 2; }));
    // A wrongly sent request from the R reload could arrive first and satisfy the wait at two.
    // Letting the client settle would bring the other in as a third.
    client->Settled();
    EXPECT_EQ(FetchCount(), 2);
}

TEST_F(ReceivedFax, UnreadRowsBlinkTheTrayEveryHalfSecond)
{
    Fixture();
    CFFaxJS* page = Show(44);
    CTrayIcon* tray = frame()->Tray();
    ASSERT_TRUE(tray->IsAdded());
    ASSERT_GT(page->BlinkCounter(), 0);
    EXPECT_EQ(page->Timers().Interval(CFFaxJS::TIMER_BLINK), 500);
    const QImage blink = Picture(inbox::BlinkTrayIcon());
    const QImage plain = Picture(shell::TrayIcon());
    // If the two pictures were equal, the sequence compared below would prove nothing.
    ASSERT_NE(blink, plain);
    QList<QImage> seen;
    for (int i = 0; i < 4; ++i) {
        // Nothing is due at 499 ms and exactly the blink timer at 500, so the interval is checked
        // on each of the four rounds.
        platform::Clock::Advance(499);
        EXPECT_TRUE(page->Timers().FireDue().empty());
        platform::Clock::Advance(1);
        EXPECT_EQ(page->Timers().FireDue(), std::vector<unsigned>{CFFaxJS::TIMER_BLINK});
        seen << Picture(tray->Icon());
        // The tip keeps the new-message text through both halves of the blink; only the picture
        // alternates.
        EXPECT_EQ(tray->Tip(), frame()->GetAppTitle() + QStringLiteral("-收到新消息"));
    }
    // The counter starts at 1: the first tick makes it 2 (plain), the next 3 (blink).
    EXPECT_EQ(seen, (QList<QImage>{plain, blink, plain, blink}));

    // Once nothing is unread the next tick puts the plain picture and the title back and ends.
    CAdoRecordSet rs(frame()->GetDatabase());
    // The table is changed behind the page's back, so the page learns of it only through the
    // reload that follows.
    ASSERT_TRUE(rs.Open(QStringLiteral("update smsrecv set Reader=1")));
    page->LoadList();
    EXPECT_EQ(page->BlinkCounter(), -1);
    // The reload sets the counter to -1 but the tray is put back by the timer, so one more tick is
    // needed before the checks.
    platform::Clock::Advance(500);
    page->Timers().FireDue();
    EXPECT_EQ(Picture(tray->Icon()), plain);
    EXPECT_EQ(tray->Tip(), frame()->GetAppTitle());
    EXPECT_FALSE(page->Timers().IsArmed(CFFaxJS::TIMER_BLINK));
}

TEST_F(ReceivedFax, ReplyOnThreeRowsHandsThreeRecipientsAndMarksOnlyTheFirstRead)
{
    // Inserted oldest first and all unread, so list row 0 is 13800000003 and row 2 is 13800000001.
    Row(QStringLiteral("13800000001"), QStringLiteral("张三"), QStringLiteral("一"), QStringLiteral("2026-03-11 08:00:00"), 0);
    Row(QStringLiteral("13800000002"), {}, QStringLiteral("二"), QStringLiteral("2026-03-11 09:00:00"), 0);
    Row(QStringLiteral("13800000003"), {}, QStringLiteral("三"), QStringLiteral("2026-03-11 10:00:00"), 0);
    CFFaxJS* page = Show(44);
    page->List()->SelectAll();
    page->OnListKey(Qt::Key_S);
    DLG_Send* send = SmsList();
    ASSERT_NE(send, nullptr);
    ASSERT_EQ(send->RowCount(), 3);
    QStringList numbers, names;
    for (int r = 0; r < 3; ++r) {
        numbers << shell::GetWide(send->GetRecipientAt(r).Mobile);
        names << shell::GetWide(send->GetRecipientAt(r).Name);
    }
    // Sorted because the order in which the recipients are handed over isn't part of what is
    // checked.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"13800000001", "13800000002", "13800000003"}));
    EXPECT_TRUE(names.contains(QStringLiteral("张三")));
    // Image 1 is read. The first selected row from the top, the newest, is marked and the other
    // two stay unread; the queries below check the same in the table.
    EXPECT_EQ((QList<int>{page->List()->GetItemImage(0), page->List()->GetItemImage(1), page->List()->GetItemImage(2)}),
              (QList<int>{1, 0, 0}));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv where Reader=1 and SendNum='13800000003'")), 1);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv where Reader=0")), 2);

    // Delete removes the selected rows without a question.
    page->List()->UnselectAll();
    // Rows 0 and 2 are picked with a gap between them, so deleting one mustn't shift the index of
    // the other. The middle message 二 has to be what remains.
    page->List()->SelectItem(0);
    page->List()->SelectItem(2);
    const size_t asked = Prompts::Recorded().size();
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(Prompts::Recorded().size(), asked);
    EXPECT_EQ(Column(page->List(), 4), QStringList{QStringLiteral("二")});
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv")), 1);
}

TEST_F(ReceivedFax, AFindTextWithAQuoteListsTheRowHoldingIt)
{
    Fixture();
    CFFaxJS* page = Show(44);
    // Registered before the key is sent, because the key handler runs the dialog modally and
    // returns only once it is closed.
    testui::OnNextModal([](QDialog* d) {
        // All records: the dates count.
        auto* from = platform::GetDlgItem<QDateEdit>(d, DLG_Find_RecvSms::IDC_START);
        ASSERT_TRUE(from->isEnabled());
        // From the 11th to the 12th leaves out the row of the 10th; the text then narrows the
        // remaining three to one.
        from->setDate(QDate(2026, 3, 11));
        platform::GetDlgItem<QDateEdit>(d, DLG_Find_RecvSms::IDC_END)->setDate(QDate(2026, 3, 12));
        // Unescaped, the apostrophe would end an SQL string literal early and the search would
        // fail instead of finding its row.
        platform::GetDlgItem<QLineEdit>(d, DLG_Find_RecvSms::IDC_MSG)->setText(QStringLiteral("it's"));
        platform::GetDlgItem<QPushButton>(d, DLG_Find_RecvSms::IDC_FIND)->click();
    });
    page->OnListKey(Qt::Key_F);
    EXPECT_EQ(Column(page->List(), 4), QStringList{QStringLiteral("it's here")});
    // Numbering follows the rows listed, so the single hit is 1 although it is number 2 in the
    // full list.
    EXPECT_EQ(page->List()->GetItemText(0, 0), QStringLiteral("1"));
    // The condition held for that one reload.
    page->OnListKey(Qt::Key_R);
    // A plain reload brings back all four rows.
    EXPECT_EQ(page->List()->GetItemCount(), 4);

    // Today's view ignores the dates.
    Show(43);
    testui::OnNextModal([](QDialog* d) {
        // The date field is disabled here, while it was enabled in the view of all records.
        EXPECT_FALSE(platform::GetDlgItem<QDateEdit>(d, DLG_Find_RecvSms::IDC_START)->isEnabled());
        platform::GetDlgItem<QLineEdit>(d, DLG_Find_RecvSms::IDC_MSG)->setText(QStringLiteral("会"));
        platform::GetDlgItem<QPushButton>(d, DLG_Find_RecvSms::IDC_FIND)->click();
    });
    page->OnListKey(Qt::Key_F);
    EXPECT_EQ(Column(page->List(), 4), QStringList{QStringLiteral("会议")});
}

TEST_F(ReceivedFax, TheMmsPageStaysEmptyWithoutAMenu)
{
    Fixture();
    auto* page = Page<CFMmsJS>(56);
    ASSERT_NE(page, nullptr);
    // Taken before the page is shown, so that a request caused by showing it would be noticed.
    const int fetches = FetchCount();
    ASSERT_TRUE(frame()->GetBaseView()->ShowPage(56));
    // The fixture's four rows are in the table, yet none of them appear here; the columns are
    // still set up.
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    EXPECT_EQ(page->List()->GetColumnCount(), 8);
    EXPECT_EQ(page->BuildContextMenu(), nullptr);
    client->Settled();
    EXPECT_EQ(FetchCount(), fetches);
}

TEST(ReceivedFaxTemplate, AMissingTemplateIsAFatalMessageAndThePageGoesOnWithoutColumns)
{
    // The recorded prompts are shared state, so those of earlier tests are dropped before
    // counting.
    Prompts::ResetScript();
    // The path is static and is used while the page is constructed. It is set just before and
    // reset right after, so that later pages don't get the missing file.
    CFFaxJS::SetTemplateFile(testenv::Path(QStringLiteral("no-such-template.dat")));
    CFFaxJS page;
    CFFaxJS::SetTemplateFile({});
    ASSERT_EQ(Prompts::Recorded().size(), 1u);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("系统文件丢失6，请重新安装!"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("致命错误"));
    EXPECT_FALSE(page.IsInitialised());
    EXPECT_EQ(page.List()->GetColumnCount(), 0);
    // Its commands still run.
    page.OnListKey(Qt::Key_R);
    // The reload runs on a page that has neither columns nor a logged-in client and has to end
    // with an empty list.
    EXPECT_EQ(page.List()->GetItemCount(), 0);
}

}  // namespace
}  // namespace srvmmstest
