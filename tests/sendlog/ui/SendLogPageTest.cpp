// The send-log page on a main frame that is not logged in, over a local database the tests
// fill, with the requests it sends caught: the load with its row limit, the states it shows
// and asks about, the replies 51 and 24, the failed-message search, and the commands.
#include "TestEnv.h"
#include "support/BodyFields.h"
#include "ui/NextModal.h"

#include "foundation/database/Schema.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"
#include "sms/inbox/ui/SearchDialogs.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/sendlog/ui/CFSmsLog.h"
#include "sms/sendlog/ui/DLG_Find_Fail.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest/QTest>

#include <cstring>

using platform::Prompts;

namespace {

// The tests drive the page through its commands, keys and menu and check the list, the table and
// the bytes of the requests it sends. SetUp gives each test its own database file and a new main
// frame, freezes the clock at this moment and routes requests into the sent vector. Replies are
// built by the test and handed to OnServerReply. Rows must be in the table before ShowPage or
// LoadList reads them. A modal dialog is answered by a callback that has to be registered before
// the command that opens it.
const QDateTime kNow(QDate(2026, 3, 12), QTime(12, 0, 0));

using testbody::Int;

// One request as the page handed it to the sender, kept in sending order so that a test can check
// both code and body.
struct Sent {
    uint32_t code;
    QByteArray body;
};

// Owns the database, the frame and the page. The page refers to the other two, so it is built last
// and released first.
class SendLogPage : public testing::Test {
protected:
    void SetUp() override
    {
        // The registrations belong to the class and not to a page object, so those of an earlier
        // test would still be there.
        CBaseView::ClearPageRegistrations();
        // Prompts are recorded for the tests to read through Recorded instead of waiting for a
        // click.
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        testenv::EnsureShippedTemplate();
        platform::Clock::Freeze(kNow, 1000000);
        // The counter outlives the single test, so every test in the process gets a new file name
        // and starts with empty tables.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("sendlog%1.dat").arg(++made));
        ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        // Both tables come from the program's own schema, so the inserts of the tests run against
        // its real columns.
        for (const char* table : {"smslog", "smsrecv"})
            ASSERT_TRUE(Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->Create(), 0);
        // Stops the frame's timer 1, so that its ticks cannot interfere while a test processes
        // events.
        frame->KillTimer(1);
        // This number comes back as the first integer of the status request, where a test checks
        // it.
        frame->m_nCorpID = 100000;
        frame->m_nRights = int(UserRights::RIGHT_SEND);
        // This is the row limit the load tests count against; a test that wants no limit sets it
        // to 0.
        frame->Settings().PreviewRows = 1000;
        page = std::make_unique<CFSmsLog>();
        page->Attach(frame.get());
        page->SetDatabase(&db);
        page->SetFlags(0u);
        // Returning true tells the page that the request went out. The lambda holds a pointer to
        // the fixture, so the page must not outlive it.
        page->SetRequestSender([this](uint32_t code, QByteArray body) {
            sent.push_back({code, body});
            return true;
        });
        page->resize(1000, 500);
    }
    void TearDown() override
    {
        // The page goes before the frame it is attached to. Left to the destructor, the vector its
        // sender writes to, declared last, would be destroyed before the page.
        page.reset();
        frame.reset();
        // The frozen time is shared by the whole process and would reach the tests that follow.
        platform::Clock::UseSystem();
        Prompts::ResetScript();
    }

    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    }
    // Rows of one SubTime, `n` of them, SendIDs from `firstSendId`.
    void Rows(int n, const QString& subTime, int status = 0, int firstSendId = 1, const QString& recver = {})
    {
        // The recursive query counts i from 0 to n-1, so one statement inserts all rows. With n of
        // 3 and a first SendID of 40 the SendIDs are 40, 41 and 42, and the numbers start at
        // 13900001000. The parameters are bound in the order of the question marks: count, first
        // SendID, receiver, status, time.
        ASSERT_TRUE(Run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<?-1) "
                                       "INSERT INTO smslog (SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime) "
                                       "SELECT ?+i, '106575', ?, '1390000' || (1000+i), 'msg ' || i, ?, ? FROM n"),
                        {CAdoVariant(int32_t(n)), CAdoVariant(int32_t(firstSendId)), CAdoVariant(recver),
                         CAdoVariant(int32_t(status)), CAdoVariant(subTime)}));
    }
    // Gives the first column of the first row as text. A failed query and an empty result both
    // come back as an empty string, so callers compare with a value that cannot be empty.
    QString Scalar(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        QString v;
        if (rs.OpenWith(sql, params) && !rs.IsEOF())
            rs.GetValueString(0, v);
        return v;
    }
    CReportCtrl* list() { return page->List(); }
    // Reads one column from top to bottom, which lets a single comparison check both the texts and
    // the order of the rows.
    QStringList Column(int c)
    {
        QStringList out;
        for (int r = 0; r < list()->GetItemCount(); ++r)
            out << list()->GetItemText(r, c);
        return out;
    }
    // Filters by command code, so a test can count one kind of request whatever else was sent.
    std::vector<Sent> Requests(uint32_t code) const
    {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.code == code)
                out.push_back(s);
        return out;
    }
    // Separators appear as "-" among the texts but add nothing to the enabled list, so the two
    // lists differ in length and index. States are appended, so a list that is used again must be
    // cleared first.
    QStringList MenuTexts(QMenu* menu, QList<bool>* enabled = nullptr)
    {
        QStringList out;
        for (QAction* a : menu->actions()) {
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (enabled && !a->isSeparator())
                enabled->append(a->isEnabled());
        }
        return out;
    }

    CAdoConnection db;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CFSmsLog> page;
    std::vector<Sent> sent;
};

}  // namespace

TEST_F(SendLogPage, TodayLoadStopsAtTheLimitAndShowAllLoadsEverythingOnce)
{
    Rows(1500, QStringLiteral("2026-03-12 09:00:00"));
    // Three rows of the day before show that the today page leaves them out; they count only once
    // the page shows all days.
    Rows(3, QStringLiteral("2026-03-11 09:00:00"), 0, 5000);
    page->ShowPage(false);
    ASSERT_EQ(list()->GetItemCount(), 1000);
    // Serials fall from the number of loaded rows to 1, so the top row reads 1000 here and not
    // 1500.
    EXPECT_EQ(list()->GetItemText(0, 0), QStringLiteral("1000"));
    EXPECT_EQ(list()->GetItemText(999, 0), QStringLiteral("1"));
    ASSERT_TRUE(page->ShowAllMenu());
    EXPECT_TRUE(page->ShowAllMenu()->isVisible());
    EXPECT_EQ(MenuTexts(page->ShowAllMenu()), (QStringList{QStringLiteral("-"), QStringLiteral(" 显示所有记录 "),
                                                         QStringLiteral("-")}));
    page->OnCommand(CFSmsLog::ID_SHOW_ALL);
    EXPECT_EQ(list()->GetItemCount(), 1500);
    EXPECT_EQ(list()->GetItemText(0, 0), QStringLiteral("1500"));
    // The menu may be gone or merely hidden; both count as not offered.
    EXPECT_FALSE(page->ShowAllMenu() && page->ShowAllMenu()->isVisible());
    // Showing all rows holds for one load only. A refresh applies the limit again.
    page->OnCommand(CFSmsLog::ID_REFRESH);
    EXPECT_EQ(list()->GetItemCount(), 1000);

    // the all-rows page has the same limit; without a limit no pop-up
    page->SetTodayOnly(false);
    page->ShowPage(false);
    EXPECT_EQ(list()->GetItemCount(), 1000);
    // A limit of 0 means no limit, so all 1500 rows of today and the 3 of yesterday are loaded.
    frame->Settings().PreviewRows = 0;
    page->LoadList();
    EXPECT_EQ(list()->GetItemCount(), 1503);
    EXPECT_EQ(list()->GetItemText(1502, 0), QStringLiteral("1"));
    EXPECT_FALSE(page->ShowAllMenu() && page->ShowAllMenu()->isVisible());
}

TEST_F(SendLogPage, RowsShowTheirStateNumbersAndTimeAndOnlyRecentChangeableOnesAreAsked)
{
    // Two of the rows are from earlier days and would not be listed on the today page.
    page->SetTodayOnly(false);
    ASSERT_TRUE(Run(QStringLiteral(
        "insert into smslog (SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime) values "
        "(11, '106575', '', '13912345678', 'old sent', 10, '2026-03-01 08:00:00'),"
        "(12, '106575', '张三', '13912345679', 'sent yesterday', 10, '2026-03-11 08:00:00'),"
        "(13, '106575', '', '13912345670', 'unknown', 8, '2026-03-12 08:00:00'),"
        "(14, '106575', '', '13912345671', 'received', 12, '2026-03-12 09:00:00'),"
        "(15, '106575', '', '13912345672', 'submitted', 1, '2026-03-12 10:00:00')")));
    page->ShowPage(false);
    // The list is newest first, so it shows the inserted rows in reverse: SendID 15 is row 0 and
    // SendID 11 is row 4.
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("提交成功"), QStringLiteral("接收成功"), QStringLiteral("未知状态"),
                                      QStringLiteral("发送成功"), QStringLiteral("发送成功")}));
    EXPECT_EQ(list()->GetItemImage(2), 0);
    EXPECT_EQ(list()->GetItemImage(1), 2);
    // A receiver with a name shows as number and name joined by a hyphen.
    EXPECT_EQ(list()->GetItemText(3, 3), QStringLiteral("13912345679-张三"));
    EXPECT_EQ(list()->GetItemText(3, 5), QStringLiteral("2026.03.11 08:00"));
    EXPECT_EQ(page->SendIdOf(3), 12);

    const auto asked = Requests(CMD_QUERY_SEND_STATUS);
    ASSERT_EQ(asked.size(), 1u);
    const QByteArray& b = asked[0].body;
    // Two of five rows are asked about. The row of 1 March is too old, the unknown one has no
    // state to follow and the received one is final.
    ASSERT_EQ(b.size(), 8 + 44 * 2);
    EXPECT_EQ(Int(b, 0), 100000);
    // the submitted row (row 0, code 0) and yesterday's sent row (row 3, code 10)
    EXPECT_EQ(Int(b, 8), 15);
    EXPECT_EQ(Int(b, 12), 0);
    // The table holds status 1 for this row, but the request carries code 0, the code for the
    // state text that the list shows.
    EXPECT_EQ(Int(b, 16), 0);
    EXPECT_EQ(Int(b, 8 + 44), 12);
    EXPECT_EQ(Int(b, 8 + 44 + 4), 3);
    EXPECT_EQ(Int(b, 8 + 44 + 8), 10);

    // numbers hidden: characters 5 to 8 masked
    frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_RESTRICT_VIEW);
    // Masking is applied while the list is filled, so the change of rights shows only after
    // another load.
    page->LoadList();
    EXPECT_EQ(list()->GetItemText(3, 3), QStringLiteral("1391****679-张三"));

    // an enterprise without state refresh: every row sent, nothing asked
    sent.clear();
    page->SetFlags(CompanyFlags::COMPANY_NO_STATUS_REFRESH);
    page->LoadList();
    // Without state refresh the stored status is not shown at all: even the row with the unknown
    // status 8 reads as sent.
    EXPECT_EQ(Column(1), QStringList(5, QStringLiteral("发送成功")));
    EXPECT_EQ(list()->GetItemImage(2), 1);
    // The explicit command is held back as well, not just the request that follows a load.
    page->OnCommand(CFSmsLog::ID_REFRESH_STATUS);
    EXPECT_TRUE(sent.empty());
}

TEST_F(SendLogPage, AStatusReplyUpdatesTheTableAndOnlyTheRowThatStillHoldsItsSendId)
{
    // The three rows share one time, so the later insert comes first: SendIDs 42, 41 and 40 in
    // rows 0, 1 and 2.
    Rows(3, QStringLiteral("2026-03-12 09:00:00"), 0, 40);
    page->ShowPage(false);
    ASSERT_EQ(Requests(CMD_QUERY_SEND_STATUS).size(), 1u);
    const SYSTEMTIME at = platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, 1, 2)));
    // row 0 holds SendID 42: its news lands in the list; SendID 40 claims row 1, which holds 41
    const std::vector<sendlog::StatusNews> news = {{42, 0, 12, at, at}, {40, 1, 11, at, {}}, {41, 2, -1, {}, {}}};
    // The page answers 1 for a reply it has handled.
    EXPECT_EQ(page->OnServerReply(CMD_QUERY_SEND_STATUS, sendlog::MakeStatusReply(news)), 1);
    // Only row 0 changes. The news for SendID 40 names row 1, which holds 41, so the list leaves
    // that row alone although the table takes the new status.
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("接收成功"), QStringLiteral("提交成功"), QStringLiteral("提交成功")}));
    EXPECT_EQ(list()->GetItemImage(0), 2);
    // The table is updated by SendID whatever row the reply names, so 40 now has status 11. Status
    // -1 changes nothing, which leaves 41 at 0. The missing receive time of 40 is null and prints
    // as a hyphen.
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(SendID || ':' || Status || ':' || ifnull(RecvTime, '-'), ',') "
                                    "from (select * from smslog order by SendID)")),
              QStringLiteral("40:11:-,41:0:-,42:12:2026-03-12 09:01:02"));
    // the next window (rows 200 on) holds nothing: the chain ends
    EXPECT_EQ(Requests(CMD_QUERY_SEND_STATUS).size(), 1u);
    // A command code the page does not handle gives 0, even with a well-sized body.
    EXPECT_EQ(page->OnServerReply(CMD_NEW_MESSAGES, QByteArray(8, '\0')), 0);
}

TEST_F(SendLogPage, FailedMessagesAreAskedForAndListedWithoutASendId)
{
    // offered only with the failed-message feature and with state refresh
    const auto offered = [&] {
        // Each call builds a new menu from the current flags, and the pointer frees it when the
        // check is done.
        std::unique_ptr<QMenu> menu(page->BuildContextMenu());
        return MenuTexts(menu.get()).contains(QStringLiteral(" 查失败短信 "));
    };
    EXPECT_FALSE(offered());
    page->SetFlags(CompanyFlags::COMPANY_FAILED_SMS_QUERY | CompanyFlags::COMPANY_NO_STATUS_REFRESH);
    EXPECT_FALSE(offered());
    // Hiding the menu entry is not the only barrier: a direct call sends nothing either while
    // state refresh is off.
    page->QueryFailedSms();
    EXPECT_TRUE(sent.empty());
    page->SetFlags(CompanyFlags::COMPANY_FAILED_SMS_QUERY);
    EXPECT_TRUE(offered());

    // These two rows are listed before the search, so the test can see that the search empties the
    // list and that the later delete leaves the log alone.
    Rows(2, QStringLiteral("2026-03-12 09:00:00"));
    page->ShowPage(false);
    // Drops the status request that the load has just sent, so that sent[0] is the failed-message
    // query.
    sent.clear();
    // The callback is set before the command, because the command does not return until the dialog
    // has closed.
    testui::OnNextModal([](QDialog* d) {
        platform::GetDlgItem<QCheckBox>(d, DLG_Find_Fail::IDC_NO_REPORT)->setChecked(true);
        platform::GetDlgItem<QPushButton>(d, DLG_Find_Fail::IDC_FIND)->click();
    });
    page->OnCommand(CFSmsLog::ID_FAILED_SMS);
    // The old rows leave the list as soon as the query goes out, before any reply has come.
    EXPECT_EQ(list()->GetItemCount(), 0);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].code, CMD_QUERY_FAILED_SMS);
    const QByteArray& q = sent[0].body;
    ASSERT_EQ(q.size(), 184);
    // Without a number the flag stays 0 although the box is ticked. The tick is carried by the 10
    // at offset 176, and the number field holds FAIL.
    EXPECT_EQ(Int(q, 44), 0);
    EXPECT_EQ(platform::ReadWide(q.constData() + 56, 60), QStringLiteral("FAIL"));
    EXPECT_EQ(Int(q, 176), 10);
    SYSTEMTIME start{};
    std::memcpy(&start, q.constData() + 4, 16);
    // The dialog proposes a start five minutes back, so the query begins at 11:55 when the clock
    // stands at 12:00.
    EXPECT_EQ(platform::FromSystemTime(start), kNow.addSecs(-300));

    sendlog::FailedSms f;
    f.status = 11;
    f.sendNum = QStringLiteral("106575");
    f.recvNum = QStringLiteral("13900000009");
    f.msg = QStringLiteral("明天开会");
    f.sendTime = platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(11, 58)));
    QByteArray reply = sendlog::MakeFailedReply({f, f, f});
    // One missing byte is enough to make the third entry incomplete, so it is not listed.
    reply.chop(1);   // the count claims three; two whole entries are there
    EXPECT_EQ(page->OnServerReply(CMD_QUERY_FAILED_SMS, reply), 1);
    ASSERT_EQ(list()->GetItemCount(), 2);
    // These rows are numbered upwards from 1 in the order of the reply, unlike log rows, whose
    // numbers fall.
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(list()->GetItemText(1, 1), QStringLiteral("发送失败"));
    EXPECT_EQ(list()->GetItemText(1, 3), QStringLiteral("13900000009"));
    EXPECT_EQ(list()->GetItemText(1, 4), QStringLiteral("明天开会"));
    EXPECT_EQ(list()->GetItemText(1, 5), QStringLiteral("2026.03.12 11:58"));
    // The item data is 0 because a failed-message entry brings no SendID. That is what lets delete
    // tell these rows from log rows.
    EXPECT_EQ(list()->GetItemData(0), 0u);
    EXPECT_EQ(list()->GetItemData(1), 0u);

    // they are no log rows: delete passes them over and the log keeps its rows
    list()->SelectAll();
    page->OnCommand(CFSmsLog::ID_DELETE);
    EXPECT_EQ(list()->GetItemCount(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from smslog")), QStringLiteral("2"));
}

TEST_F(SendLogPage, TheFailedSearchKeepsToFortyEightHoursUnlessANumberIsGiven)
{
    // The clock stands at 12 March 12:00. A start seven days back is 168 hours and needs a number,
    // while yesterday 11:55 is only 24 hours and 5 minutes back and passes without one.
    const struct {
        const char* name;
        int startDaysBack;
        QString number;
        bool accepted;
        int focus;
    } cases[] = {
        {"a week back without a number", 7, {}, false, DLG_Find_Fail::IDC_START},
        {"a week back with a number", 7, QStringLiteral("13900000001"), true, 0},
        {"yesterday without a number", 1, {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty record, so the count of one prompt belongs to this case
        // alone.
        Prompts::ResetScript();
        DLG_Find_Fail dialog;
        dialog.show();
        EXPECT_EQ(platform::GetDlgItem<QTimeEdit>(&dialog, DLG_Find_Fail::IDC_START_TIME)->time(), QTime(11, 55));
        platform::GetDlgItem<QDateEdit>(&dialog, DLG_Find_Fail::IDC_START)->setDate(kNow.date().addDays(-c.startDaysBack));
        platform::GetDlgItem<QLineEdit>(&dialog, DLG_Find_Fail::IDC_NUMBER)->setText(c.number);
        // OnOK is called directly and the dialog is only shown, not run modally, so it can be
        // examined afterwards without a callback.
        dialog.OnOK();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(Prompts::Recorded().size(), 1);
            EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("只能查询48小时内的短信状态，请检查！"));
            EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
        }
    }
    // the end before the start is refused whatever the number
    Prompts::ResetScript();
    DLG_Find_Fail dialog;
    dialog.show();
    // The number lifts the 48-hour limit, so the refusal below can only come from the order of the
    // two times.
    platform::GetDlgItem<QLineEdit>(&dialog, DLG_Find_Fail::IDC_NUMBER)->setText(QStringLiteral("139"));
    // The end moves to 11 March while the start stays at 12 March 11:55.
    platform::GetDlgItem<QDateEdit>(&dialog, DLG_Find_Fail::IDC_END)->setDate(kNow.date().addDays(-1));
    dialog.OnOK();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("结束时间不能大于起始时间，请检查！"));
}

TEST_F(SendLogPage, DeleteTakesOnlyTheChosenRowOfASharedSendId)
{
    // Each call adds one row at its own minute. The list then holds SendID 0 in rows 0 and 1 and
    // SendID 77 in rows 2 and 3, newest first.
    Rows(1, QStringLiteral("2026-03-12 09:00:00"), 10, 77);
    Rows(1, QStringLiteral("2026-03-12 09:01:00"), 10, 77);
    Rows(1, QStringLiteral("2026-03-12 09:02:00"), 3, 0);
    Rows(1, QStringLiteral("2026-03-12 09:03:00"), 3, 0);
    page->ShowPage(false);
    ASSERT_EQ(list()->GetItemCount(), 4);
    list()->SelectItem(0);   // SendID 0, newest
    // Selecting a second item adds to the selection, so the delete covers one row of each pair.
    list()->SelectItem(2);   // SendID 77, newer
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(Column(5), (QStringList{QStringLiteral("2026.03.12 09:02"), QStringLiteral("2026.03.12 09:00")}));
    // A delete by SendID would have emptied the table. One row of each SendID is left, the one
    // that was not selected.
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(SendID || '@' || SubTime, ',') from "
                                    "(select * from smslog order by SmsID)")),
              QStringLiteral("77@2026-03-12 09:00:00,0@2026-03-12 09:02:00"));
}

TEST_F(SendLogPage, TheMenuGreysByRowsAndMaskingWhileKeysRunTheirCommandsAnyway)
{
    Rows(1, QStringLiteral("2026-03-12 09:00:00"), 10, 5, QStringLiteral("李四"));
    page->ShowPage(false);
    QList<bool> enabled;
    std::unique_ptr<QMenu> menu(page->BuildContextMenu());
    // The page has no flags set, so the entry for failed messages is not in this menu.
    EXPECT_EQ(MenuTexts(menu.get(), &enabled),
              (QStringList{QStringLiteral(" 查 看 "), QStringLiteral(" 再次发送 "), QStringLiteral(" 删 除 "),
                           QStringLiteral("-"), QStringLiteral(" 匹配上行... "), QStringLiteral(" 导出... "),
                           QStringLiteral(" 查找... "), QStringLiteral("-"), QStringLiteral(" 备份... "),
                           QStringLiteral("-"), QStringLiteral(" 刷 新 "), QStringLiteral(" 刷新状态 ")}));
    // The nine states skip the separators. With no row selected view, resend, delete and backup
    // are grey; matching stays enabled and asks for a selection when it is run.
    EXPECT_EQ(enabled, (QList<bool>{false, false, false, true, true, true, false, true, true}));

    frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_RESTRICT_VIEW);
    list()->SelectItem(0);
    // MenuTexts appends to the list, so the nine states of the first menu must go.
    enabled.clear();
    menu.reset(page->BuildContextMenu());
    MenuTexts(menu.get(), &enabled);
    // With a row selected and numbers masked, view, matching and export are grey, while resend,
    // delete and backup are now enabled.
    EXPECT_EQ(enabled, (QList<bool>{false, true, true, false, false, true, true, true, true}));

    // Space still opens the viewer, with the receiver masked
    QString receiver, status;
    testui::OnNextModal([&](QDialog* d) {
        // The text is read as a widget property, so the check does not depend on which widget
        // class shows it.
        receiver = platform::GetDlgItem<QWidget>(d, DLG_SmsLogSee::IDC_RECEIVER)->property("text").toString();
        status = platform::GetDlgItem<QWidget>(d, DLG_SmsLogSee::IDC_STATUS)->property("text").toString();
        // The dialog must be closed here, or the key handler below would never return.
        d->reject();
    });
    page->OnListKey(Qt::Key_Space);
    // The stored number is 13900001000; its characters 5 to 8 are replaced and the name after the
    // hyphen stays readable.
    EXPECT_EQ(receiver, QStringLiteral("1390****000-李四"));
    EXPECT_EQ(status, QStringLiteral("发送成功"));
}

TEST_F(SendLogPage, TheFindSearchesOneLoadWithBoundTexts)
{
    page->SetTodayOnly(false);
    ASSERT_TRUE(Run(QStringLiteral(
        "insert into smslog (SendID, SendNum, RecvNum, Msg, Status, SubTime) values "
        "(1, '106575', '13900000001', 'it''s 50% off', 10, '2026-03-10 08:00:00'),"
        "(2, '106575', '13900000002', '500 off', 10, '2026-03-11 08:00:00'),"
        "(3, '106575', '13900000003', 'it''s over', 11, '2026-03-12 08:00:00')")));
    page->ShowPage(false);
    testui::OnNextModal([](QDialog* d) {
        // The start is moved back to 1 March so that the row of 10 March lies inside the searched
        // window.
        platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsLog::IDC_START)->setDate(QDate(2026, 3, 1));
        // A quote pasted into the statement would break it. Bound as a value it finds both texts
        // that contain it.
        platform::GetDlgItem<QLineEdit>(d, DLG_Find_SmsLog::IDC_MSG)->setText(QStringLiteral("'s"));
        platform::GetDlgItem<QPushButton>(d, DLG_Find_SmsLog::IDC_FIND)->click();
    });
    page->OnListKey(Qt::Key_F);
    EXPECT_EQ(Column(4), (QStringList{QStringLiteral("it's over"), QStringLiteral("it's 50% off")}));
    testui::OnNextModal([](QDialog* d) {
        platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsLog::IDC_START)->setDate(QDate(2026, 3, 1));
        // As a wildcard this would also find "500 off"; taken literally it fits only the text with
        // "50%".
        platform::GetDlgItem<QLineEdit>(d, DLG_Find_SmsLog::IDC_MSG)->setText(QStringLiteral("0%"));
        platform::GetDlgItem<QPushButton>(d, DLG_Find_SmsLog::IDC_FIND)->click();
    });
    page->OnCommand(CFSmsLog::ID_FIND);
    EXPECT_EQ(Column(4), QStringList{QStringLiteral("it's 50% off")});
    // The key R loads the list again without the search, so all three rows are back.
    page->OnListKey(Qt::Key_R);
    EXPECT_EQ(list()->GetItemCount(), 3);
}

TEST_F(SendLogPage, MatchingProposesTwoHoursFromTheEarliestRowAndCopiesWhatItFound)
{
    // In the list the newest row comes first: 10:40 is row 0, 10:30 is row 1 and 09:00 is row 2.
    ASSERT_TRUE(Run(QStringLiteral(
        "insert into smslog (SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime) values "
        "(1, '106575', '王五', '13900000001', '九点的', 10, '2026-03-12 09:00:00'),"
        "(2, '106575', '', '13900000002', '十点半的', 10, '2026-03-12 10:30:00'),"
        "(3, '106575', '', '13900000003', '没选的', 10, '2026-03-12 10:40:00')")));
    // The three replies cover three outcomes: one inside the window, one after its end at 11:30,
    // and one in time but for a row that is not selected.
    ASSERT_TRUE(Run(QStringLiteral(
        "insert into smsrecv (SendNum, Msg, RecvTime) values ('13900000001', '收到', '2026-03-12 10:45:00'),"
        "('13900000002', '太晚了', '2026-03-12 11:30:00'), ('13900000003', '没选', '2026-03-12 10:41:00')")));
    page->ShowPage(false);

    Prompts::ResetScript();
    // Without a selection the command only prompts and opens no dialog, so no callback is
    // registered here.
    page->OnCommand(CFSmsLog::ID_MATCH_REPLIES);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("请先选择需要匹配上行的记录，可多选."));

    list()->SelectItem(1);
    list()->SelectItem(2);
    QDateTime from, to;
    // Both lambdas capture by reference. That works because the dialog opens and closes inside
    // OnCommand, while the captured variables still exist.
    const auto match = [&] {
        testui::OnNextModal([&](QDialog* d) {
            from = QDateTime(platform::GetDlgItem<QDateEdit>(d, DLG_SmsLog_MO::IDC_START)->date(),
                             platform::GetDlgItem<QTimeEdit>(d, DLG_SmsLog_MO::IDC_START_TIME)->time());
            to = QDateTime(platform::GetDlgItem<QDateEdit>(d, DLG_SmsLog_MO::IDC_END)->date(),
                           platform::GetDlgItem<QTimeEdit>(d, DLG_SmsLog_MO::IDC_END_TIME)->time());
            platform::GetDlgItem<QPushButton>(d, DLG_SmsLog_MO::IDC_MATCH)->click();
        });
        Prompts::ResetScript();
        page->OnCommand(CFSmsLog::ID_MATCH_REPLIES);
    };
    match();
    // The window starts at the earliest selected row, 09:00, and not at the first one in the list,
    // 10:30; two hours later is 11:00.
    EXPECT_EQ(from, QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
    EXPECT_EQ(to, QDateTime(QDate(2026, 3, 12), QTime(11, 0)));
    ASSERT_EQ(list()->GetColumnCount(), 8);
    EXPECT_EQ(list()->GetColumnTitle(6), QStringLiteral("回复时间"));
    EXPECT_EQ(list()->GetColumnTitle(7), QStringLiteral("回复内容"));
    // Row 0 was not selected and stays empty although its reply came at 10:41. Row 1 stays empty
    // because its reply came after 11:00.
    EXPECT_EQ(Column(6), (QStringList{QString(), QString(), QStringLiteral("2026.03.12 10:45")}));
    EXPECT_EQ(Column(7), (QStringList{QString(), QString(), QStringLiteral("收到")}));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text,
              QStringLiteral("匹配记录成功，共选择2条记录，成功匹配上行1条。\r\n匹配数据已拷贝至粘贴板！"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("信息"));
    const QString clip = QApplication::clipboard()->text();
    // Skipping empty parts removes what follows a last line break. The heading and the two
    // selected rows remain.
    const QStringList lines = clip.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("序号\t  状态\t发信号码\t收信号码\t      短信内容\t发信时间\t回复时间\t回复内容\t"));
    // The copied rows keep the order of the list, so the 09:00 row is the last line.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("13900000001-王五")));
    // Every cell is followed by a tab, the last one too, as the heading line also shows.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("2026.03.12 10:45\t收到\t")));

    match();
    // A second match uses the two reply columns that are already there and adds no more.
    EXPECT_EQ(list()->GetColumnCount(), 8);
    // A fresh load takes the reply columns away again and returns the list to its six own columns.
    page->LoadList();
    EXPECT_EQ(list()->GetColumnCount(), 6);
}

TEST_F(SendLogPage, ABackupThatDoesNotOpenFallsBackToTheAccountLog)
{
    Rows(2, QStringLiteral("2026-03-12 09:00:00"));
    QFile junk(testenv::Path(QStringLiteral("SmsLog_坏.bak")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Plain text is no readable database, so opening the file as a backup has to fail.
    junk.write("not a database at all");
    junk.close();
    // The backup is chosen and the page set to all days before it is shown, so the failure comes
    // up in the first load.
    page->SetBackupFile(junk.fileName());
    page->SetTodayOnly(false);
    Prompts::ResetScript();
    page->ShowPage(false);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("打开备份文件错误，请检查!"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
    EXPECT_FALSE(page->OnBackup());
    // The page gives up both choices: it leaves the backup and returns to the today view, though
    // the test had switched that off.
    EXPECT_TRUE(page->TodayOnly());
    EXPECT_EQ(list()->GetItemCount(), 2);
}

// Pictures for a look by eye (only with PRAVLEN_SHOT_DIR set): the page with matched replies
// and the failed-message search.
TEST_F(SendLogPage, Screenshots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    // The test is reported as skipped rather than passed when no folder is named.
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    ASSERT_TRUE(Run(QStringLiteral(
        "insert into smslog (SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime) values "
        "(1, '106575', '王五', '13900000001', '周五下午三点在三楼会议室开会，请准时参加。', 12, '2026-03-12 09:00:00'),"
        "(2, '106575', '', '13900000002', '您的快递已到，请到前台领取。', 11, '2026-03-12 10:30:00'),"
        "(3, '106575', '赵六', '13900000003', '明天放假一天。', 10, '2026-03-12 10:40:00'),"
        "(4, '106575', '', '13900000004', '验证码 4821，五分钟内有效。', 0, '2026-03-12 11:00:00'),"
        "(5, '106575', '', '13900000005', '号码有误', 6, '2026-03-12 11:10:00')")));
    ASSERT_TRUE(Run(QStringLiteral("insert into smsrecv (SendNum, Msg, RecvTime) values "
                                   "('13900000001', '收到，准时到。', '2026-03-12 10:45:00')")));
    page->show();
    page->ShowPage(false);
    list()->SelectAll();
    // Matching is accepted with the proposed window, 09:00 to 11:00, so the reply of 10:45 fills
    // the first message's row.
    testui::OnNextModal([](QDialog* d) { platform::GetDlgItem<QPushButton>(d, DLG_SmsLog_MO::IDC_MATCH)->click(); });
    page->OnCommand(CFSmsLog::ID_MATCH_REPLIES);
    // Clears the full selection that matching needed, so the picture shows one highlighted row,
    // the message with SendID 2.
    list()->UnselectAll();
    list()->SelectItem(3);
    // Pending events are worked off first, so layout and painting are done before the page is
    // grabbed.
    QApplication::processEvents();
    ASSERT_TRUE(page->grab().save(dir + QStringLiteral("/sendlog-page-matched.png")));

    DLG_Find_Fail find;
    find.show();
    QApplication::processEvents();
    ASSERT_TRUE(find.grab().save(dir + QStringLiteral("/sendlog-find-fail.png")));
}
