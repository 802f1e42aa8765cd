// The send-log page in a logged-in client against the platform stand-in: the delivery-state
// chain one window per reply, the failed-message query, and backups from selection to the
// file, the tree node, the backup page and the node's delete.
#include "postlogin/ui/SessionFixture.h"
#include "support/BodyFields.h"
#include "sendlog/SqlcipherShell.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/sendlog/ui/CFSmsLog.h"
#include "sms/sendlog/ui/DLG_Find_Fail.h"
#include "foundation/localdata/ui/DLG_BAK.h"
#include "standin/StandinSendLog.h"

#include <QDir>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>

using platform::Prompts;
using sessiontest::Client;

namespace {

using testbody::Int;

// Taken from the platform clock, which tests can freeze, so the rows written here and the texts
// expected of them share one notion of today.
QDate Today()
{
    return platform::Clock::Now().date();
}

// Seconds are zero: At(9, 1) is stored and read back below as 09:01:00 of today.
SYSTEMTIME At(int h, int m)
{
    return platform::ToSystemTime(QDateTime(Today(), QTime(h, m)));
}

class SendLogSession : public testing::Test {
protected:
    void SetUp() override
    {
        // Page registrations are static and outlast a test, so those of an earlier one go before
        // the send-log page is registered.
        CBaseView::ClearPageRegistrations();
        sendlog::RegisterSendLogPage();
        Prompts::SetScripted(true);
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        // The client goes first, so that a prompt raised while it shuts down still meets the
        // script, and the reset then clears it.
        c.reset();
        Prompts::ResetScript();
    }

    void LogIn(const QByteArray& data = sessiontest::kData)
    {
        c = std::make_unique<Client>(data);
        standin::InstallSendLog(c->server, desk);
        ASSERT_TRUE(c->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(c->LoginRepliesTaken());
    }
    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(c->frame->GetDatabase());
        return rs.OpenWith(sql, params);
    }
    // `n` rows of today, SendIDs from `first`, submitted at 09:00.
    void Rows(int n, int first, int status = 0)
    {
        // The recursive part counts i from 0 to n-1, and the six parameters bind in the order they
        // appear, which is why `first` is passed three times. Rows(2, 500) gives SendIDs 500 and
        // 501, RecvNum 13900001500 and 13900001501, and the texts "msg 500" and "msg 501". SmsID
        // is left to the database, so rows with equal SendIDs still differ.
        ASSERT_TRUE(Run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<?-1) "
                                       "INSERT INTO smslog (SendID, SendNum, RecvNum, Msg, Status, SubTime, KF) "
                                       "SELECT ?+i, '106575', '1390000' || (1000+?+i), 'msg ' || (?+i), ?, ?, 1 FROM n"),
                        {CAdoVariant(int32_t(n)), CAdoVariant(int32_t(first)), CAdoVariant(int32_t(first)),
                         CAdoVariant(int32_t(first)), CAdoVariant(int32_t(status)),
                         CAdoVariant(Today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00"))}));
    }
    // Gives the first column of each row as text. A query that fails yields "<failed>" instead of
    // an empty list, so it can't pass for a query that found nothing.
    QStringList Column(const QString& sql)
    {
        QStringList out;
        CAdoRecordSet rs(c->frame->GetDatabase());
        if (!rs.Open(sql))
            return {QStringLiteral("<failed>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString v;
            rs.GetValueString(0, v);
            out << v;
        }
        return out;
    }
    QList<QByteArray> Bodies(uint32_t code) const
    {
        QList<QByteArray> out;
        for (const standin::Request& r : c->server.Requests())
            if (r.head.Command == code)
                out << r.body;
        return out;
    }
    // One page object serves several page numbers: it is fetched as 19 here, and the tests also
    // use it while page 20 or page 10 is shown.
    CFSmsLog* Page() const { return c->frame->GetBaseView()->PageAs<CFSmsLog>(19); }
    CFuncView* Tree() const { return c->frame->GetFuncView(); }
    // The folder name is made of the number and user name that LogIn uses; change them together.
    QString BackupFolder() const { return testenv::Path(QStringLiteral("Bak_100000_Admin")); }

    std::shared_ptr<standin::SendLogDesk> desk = std::make_shared<standin::SendLogDesk>();
    std::unique_ptr<Client> c;
};

}  // namespace

TEST_F(SendLogSession, StatesAreAskedOneWindowPerReplyUntilAWindowHoldsNothing)
{
    // The stand-in keeps its answers until the test lets them go.
    LogIn();
    QList<QByteArray> held;
    // Set after LogIn, so that it takes the place of any handler installed there for this command.
    // It returns no reply, which leaves the client waiting until the test pushes one.
    c->server.SetHandler(CMD_QUERY_SEND_STATUS, [&held](standin::StandIn&, const standin::Request& r) {
        held << r.body;
        return QList<standin::Reply>{};
    });
    Rows(450, 1);
    // The list shows the highest SendID first, so SendID s is on row 450 - s: 450 is on row 0, in
    // the first window, and 100 on row 350, in the second.
    desk->SetState(450, 12, At(9, 1), At(9, 2));   // row 0
    desk->SetState(100, 11, At(9, 3));             // row 350

    c->frame->GetBaseView()->ShowPage(19);
    CFSmsLog* page = Page();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->List()->GetItemCount(), 450);
    // A request is 8 bytes of head and 44 bytes a row. 450 rows make windows of 200, 200 and 50,
    // that is 8808, 8808 and 2208 bytes.
    const int sizes[] = {8 + 44 * 200, 8 + 44 * 200, 8 + 44 * 50};
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(testlink::WaitUntil([&] { return held.size() == k + 1; })) << "request " << k + 1;
        // The wait above ends as soon as the request is there; only this pause gives a premature
        // next one the time to show up.
        QTest::qWait(200);
        ASSERT_EQ(held.size(), k + 1) << "a window went out before the previous reply";
        EXPECT_EQ(held[k].size(), sizes[k]);
        EXPECT_EQ(Int(held[k], 8 + 4), 200 * k);   // the window's first row
        c->server.Push(standin::Reply::Packet(CMD_QUERY_SEND_STATUS, desk->AnswerStatus(held[k])));
    }
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(350, 1) == QStringLiteral("发送失败"); }));
    // Row 350 changes with the second reply, so the third may still be on its way; the pause lets
    // it be handled and would let a fourth request appear.
    QTest::qWait(200);
    EXPECT_EQ(held.size(), 3);
    EXPECT_EQ(page->List()->GetItemText(0, 1), QStringLiteral("接收成功"));
    EXPECT_EQ(page->List()->GetItemImage(0), 2);
    // The quoted parts of the date format are literal text, so one format builds the whole value,
    // for example 12|2026-06-01 09:01:00|2026-06-01 09:02:00.
    EXPECT_EQ(Column(QStringLiteral("select Status || '|' || SendTime || '|' || RecvTime from smslog where SendID=450")),
              QStringList{Today().toString(QStringLiteral("'12|'yyyy-MM-dd' 09:01:00|'yyyy-MM-dd' 09:02:00'"))});
    // Joining a null with || makes the whole text null, hence ifnull for the RecvTime that was
    // never set.
    EXPECT_EQ(Column(QStringLiteral("select Status || '|' || ifnull(RecvTime, '-') from smslog where SendID=100")),
              QStringList{QStringLiteral("11|-")});
    // 450 rows less the two given a state: an answer must not touch the others.
    EXPECT_EQ(Column(QStringLiteral("select count(*) from smslog where Status=0")), QStringList{QStringLiteral("448")});
}

TEST_F(SendLogSession, FailedMessagesOfANumberComeFromTheServer)
{
    QByteArray data = sessiontest::kData;
    // 0x204 keeps 0x4 and adds 0x200. The replacement needs this exact text in kData: if the
    // spelling there changes, nothing is replaced and no error is raised.
    data.replace("\"companyFlags\": \"0x4\"", "\"companyFlags\": \"0x204\"");
    LogIn(data);
    sendlog::FailedSms f;
    f.status = 13;
    f.sendNum = QStringLiteral("106575");
    f.recvNum = QStringLiteral("13900000001");
    f.msg = QStringLiteral("取件通知");
    f.sendTime = At(8, 30);
    desk->SetFailed({f, f});
    c->frame->GetBaseView()->ShowPage(20);
    CFSmsLog* page = Page();
    // Must be set before the command, which opens a modal dialog: the hook fills it in and clicks
    // while it is up.
    testui::OnNextModal([](QDialog* d) {
        platform::GetDlgItem<QCheckBox>(d, DLG_Find_Fail::IDC_NO_REPORT)->setChecked(true);
        platform::GetDlgItem<QLineEdit>(d, DLG_Find_Fail::IDC_NUMBER)->setText(QStringLiteral("13900000001"));
        platform::GetDlgItem<QPushButton>(d, DLG_Find_Fail::IDC_FIND)->click();
    });
    page->OnCommand(CFSmsLog::ID_FAILED_SMS);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 2; }));
    const QList<QByteArray> asked = Bodies(CMD_QUERY_FAILED_SMS);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(Int(asked[0], 0), 100000);
    EXPECT_EQ(Int(asked[0], 44), 1);
    // 60 two-byte characters from offset 56 end at 176, where the next value checked begins.
    EXPECT_EQ(platform::ReadWide(asked[0].constData() + 56, 60), QStringLiteral("13900000001"));
    EXPECT_EQ(Int(asked[0], 176), -1);
    EXPECT_EQ(page->List()->GetItemText(1, 1), QStringLiteral("接收失败"));
    EXPECT_EQ(page->List()->GetItemText(1, 5), Today().toString(QStringLiteral("yyyy.MM.dd 08:30")));
    EXPECT_EQ(page->List()->GetItemData(1), 0u);
}

TEST_F(SendLogSession, ABackupMovesExactlyTheChosenRowsIntoItsFileAndNode)
{
    LogIn();
    Rows(2, 500);        // SendIDs 500, 501
    Rows(2, 500);        // 500, 501 again
    Rows(2, 0, 3);       // two refused submits, SendID 0 each
    Rows(1, 700);
    c->frame->GetBaseView()->ShowPage(19);
    CFSmsLog* page = Page();
    CReportCtrl* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 7);
    // Five rows: both of SendID 500, one of 501, one refused, and 700.
    QList<int32_t> chosen;
    bool took501 = false, tookRefused = false;
    for (int row = 0; row < 7; ++row) {
        // Takes both 500s, 700, and only the first row met with 501 and with 0, so five of the
        // seven. SendIDs repeat, so the choice is remembered by SmsID.
        const int32_t sendId = page->SendIdOf(row);
        bool take = sendId == 500 || sendId == 700;
        if (sendId == 501 && !took501)
            take = took501 = true;
        if (sendId == 0 && !tookRefused)
            take = tookRefused = true;
        if (take) {
            list->SelectItem(row);
            chosen << page->SmsIdOf(row);
        }
    }
    ASSERT_EQ(chosen.size(), 5);
    std::sort(chosen.begin(), chosen.end());

    // The hook is set before the key, because the key opens the dialog and returns only once it is
    // closed; the callers can check the outcome straight away.
    const auto backup = [&](const QString& description) {
        testui::OnNextModal([description](QDialog* d) {
            platform::GetDlgItem<QLineEdit>(d, DLG_BAK::IDC_DESCRIPTION)->setText(description);
            platform::GetDlgItem<QPushButton>(d, platform::IDOK)->click();
        });
        page->OnListKey(Qt::Key_B);
    };
    backup(QStringLiteral("五条"));
    const QString file = BackupFolder() + QStringLiteral("/SmsLog_五条.bak");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(Column(QStringLiteral("select count(*) from smslog")), QStringList{QStringLiteral("2")});

    QStringList expected;
    for (int32_t id : chosen)
        expected << QString::number(id);
    // The ids were noted before the backup and sorted as numbers to match the query. Equality
    // shows that no row was lost, added or renumbered on the way into the file.
    EXPECT_EQ(sendlogtest::ShellRows(file, "select SmsID from smslog order by SmsID;"), expected);

    QTreeWidgetItem* backups = Tree()->NodeItem(session::Node::LogBackups);
    ASSERT_TRUE(backups);
    ASSERT_EQ(backups->childCount(), 1);
    EXPECT_EQ(backups->child(0)->text(0), QStringLiteral("备份_五条"));

    // The same description again: our question; No keeps the earlier backup and the rows.
    list->SelectAll();
    // Clears the earlier records too, so that the count below covers this backup alone.
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDNO);
    backup(QStringLiteral("五条"));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("提问"));
    EXPECT_EQ(list->GetItemCount(), 2);
    // A description that would leave the folder is refused.
    Prompts::ResetScript();
    backup(QStringLiteral("../x"));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_FALSE(QFile::exists(testenv::Path(QStringLiteral("SmsLog_x.bak"))));

    // The node shows the backup's rows on page 10.
    Tree()->OpenLogBackup(backups->child(0));
    EXPECT_EQ(c->frame->GetBaseView()->CurrentPage(), 10);
    EXPECT_TRUE(page->OnBackup());
    EXPECT_EQ(list->GetItemCount(), 5);

    // Its delete asks, goes back to today's log, removes the file and then the node.
    Tree()->setCurrentItem(backups->child(0));
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(Tree()->RunCommand(6525));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("确实要删除选中的日志备份吗？"));
    EXPECT_EQ(c->frame->GetBaseView()->CurrentPage(), 19);
    EXPECT_FALSE(page->OnBackup());
    // Still the two rows left by the backup: deleting it doesn't put its five rows back into the
    // log.
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(backups->childCount(), 0);
}
