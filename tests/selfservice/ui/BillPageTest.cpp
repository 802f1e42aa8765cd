// The bills page against the stand-in: the query of the chosen month, each reply replacing the
// text, the export in the ANSI code page, the refusals of the month and of the user picker.
#include "selfservice/ui/BillSessionFixture.h"

#include "platform/CodePage.h"
#include "accounts/ui/DLG_UserSelect.h"
#include "platform/ControlId.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/BaseView.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using billtest::Boxes;
using billtest::OnModalOf;

namespace {

SYSTEMTIME Day(int y, int m, int d)
{
    return platform::ToSystemTime(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

// The balances all differ, so a mixed-up field would show in the text. The -100 in userMms is the
// value the page shows as unlimited.
selfservice::CorpBill SampleCorpBill()
{
    selfservice::CorpBill b;
    b.detail = 1;
    b.userSms = 150;
    b.corpSms = 10000;
    b.userMms = -100;
    b.corpMms = 300;
    b.validity = Day(2027, 6, 30);
    b.queryTime = Day(2026, 3, 12);
    b.corpName = QStringLiteral("演示企业");
    b.rows = {{QStringLiteral("短信"), 120, 1000, 500, 1380}};
    return b;
}

class BillSession : public billtest::Session {
protected:
    // The base set-up has to run first: it registers the pages and logs in, and page 11 can be
    // shown only after that.
    void SetUp() override
    {
        billtest::Session::SetUp();
        ASSERT_TRUE(Frame()->GetBaseView()->ShowPage(11));
        bills = Page<CFBill>(11);
        ASSERT_TRUE(bills);
    }
    // Reads the control itself, which gives bare LF line ends, whereas BillText keeps CR LF.
    QString Shown() const { return platform::GetDlgItem<QPlainTextEdit>(bills, CFBill::IDC_BILL)->toPlainText(); }
    QComboBox* Months() const { return platform::GetDlgItem<QComboBox>(bills, CFBill::IDC_MONTH); }
    // Presses 立即查询 and waits for the answer.
    bool Query()
    {
        // Counting the requests before the click keeps an earlier query with the same code from
        // satisfying the wait.
        const int before = client->server.RequestCount();
        platform::GetDlgItem<QPushButton>(bills, CFBill::IDC_QUERY)->click();
        // The request code alone only proves that the query left, so the wait also asks for the
        // client to have settled before a test reads the text.
        return testlink::WaitUntil([&] { return client->Codes(before).contains(CMD_GET_CORP_BILL) && client->Settled(); });
    }

    // Picks the tree node whose text contains `text` in the user picker.
    void Choose(const QString& text)
    {
        bool ran = false;
        // The handler is armed before the click below, because the click opens a modal picker. A
        // failed assertion leaves the lambda early, so `ran` stays false and the check at the end
        // reports it.
        OnModalOf<DLG_UserSelect>([&](DLG_UserSelect* d) {
            // The search is recursive because the wanted node may lie below the top level of the
            // tree.
            const auto found = d->Tree()->findItems(text, Qt::MatchContains | Qt::MatchRecursive);
            ASSERT_FALSE(found.isEmpty());
            d->Tree()->setCurrentItem(found.first());
            d->accept();
            ran = true;
        });
        platform::GetDlgItem<QPushButton>(bills, CFBill::IDC_CHOOSE_USER)->click();
        EXPECT_TRUE(ran);
    }

    CFBill* bills = nullptr;
};

TEST_F(BillSession, QueriesTheChosenMonthAndShowsTheBusinessBill)
{
    desk->SetBill(100000, 1001, {CMD_GET_CORP_BILL, standin::CorpBillBody(SampleCorpBill())});
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(bills, CFBill::IDC_USER)->text(), QStringLiteral("Admin"));
    ASSERT_EQ(Months()->count(), 13);
    EXPECT_EQ(Months()->itemText(0), QStringLiteral("2026年03月份"));
    // Index 0 is March 2026, the month of the frozen clock, so index 1 is February.
    Months()->setCurrentIndex(1);
    ASSERT_TRUE(Query());
    const QByteArray request = Sent(CMD_GET_CORP_BILL).value(0);
    ASSERT_EQ(request.size(), 172);
    EXPECT_EQ(testbody::Int(request, 4), 1001);
    EXPECT_EQ(testbody::Word(request, 12), 2026);
    EXPECT_EQ(testbody::Word(request, 14), 2);
    // The period is two SYSTEMTIMEs, at offsets 12 and 28. The day is the fourth word, so 28 + 6 =
    // 34 holds the end of the period, the last day of February 2026.
    EXPECT_EQ(testbody::Word(request, 34), 28);

    const QString bill = bills->BillText();
    EXPECT_TRUE(bill.contains(QStringLiteral("    帐单日期:2026年02月份\r\n    帐单用户:Admin\r\n")));
    // These lines come from userSms 150 and userMms -100 in the sample.
    EXPECT_TRUE(bill.contains(QStringLiteral("\r\n           当前用户短信余额:150条\r\n           当前用户彩信余额:无限制\r\n")));
    EXPECT_EQ(Shown(), QString(bill).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Frame()->resize(900, 640);
    billtest::Shot(Frame(), "bills-page.png");

    // 导出帐单: the shown text with CR LF in the ANSI code page, no byte-order mark.
    QTemporaryDir dir;
    // The queued path has no extension; the export is expected under the same name with .txt
    // added.
    platform::Prompts::QueuePath(dir.filePath(QStringLiteral("三月帐单")));
    platform::GetDlgItem<QPushButton>(bills, CFBill::IDC_EXPORT)->click();
    const QList<platform::PromptRecord> asked = platform::Prompts::Recorded();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, QStringLiteral("选择导出帐单的文件"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Bill.txt"));
    QFile file(dir.filePath(QStringLiteral("三月帐单.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, platform::ToAnsi(QString(Shown()).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("\xC6\xF3\xD2\xB5ID:100000\r\n"));   // 企业ID in GBK

    // A file that cannot be made is reported with its path and cause.
    platform::Prompts::ResetScript();
    // The folder `none` does not exist in the fresh temporary directory, so the file cannot be
    // created.
    const QString bad = dir.filePath(QStringLiteral("none/Bill.txt"));
    platform::Prompts::QueuePath(bad);
    platform::GetDlgItem<QPushButton>(bills, CFBill::IDC_EXPORT)->click();
    EXPECT_EQ(Boxes().value(1), QStringLiteral("错误|创建文件:%1\n产生错误!\n错误原因：文件夹不存在").arg(bad));
}

TEST_F(BillSession, UserBillsReplaceTheTextAndReplyFiftyTwoIsIgnored)
{
    selfservice::UserBill shortBill;
    shortBill.userBalance = 150;
    shortBill.corpBalance = 9876;
    shortBill.rows = {{0, 30, 31}};
    // The page sends the same query as before; the code of the reply decides that it is read as a
    // user bill.
    desk->SetBill(100000, 1001, {CMD_REPLY_90, standin::ShortUserBillBody(shortBill)});
    ASSERT_TRUE(Query());
    EXPECT_TRUE(bills->BillText().startsWith(QStringLiteral("\r\n\r\n                Selvary用户帐单\r\n")));
    // User bills name the enterprise as the login reply did.
    EXPECT_TRUE(bills->BillText().contains(QStringLiteral("    企业名称:演示管理员\r\n")));
    EXPECT_TRUE(bills->BillText().endsWith(QStringLiteral("用户可用余额:     150\r\n                  企业可用余额:9876\r\n")));

    const QString before = bills->BillText();
    dispatch::Reply reply;
    reply.code = CMD_USER_BILL;
    reply.body = standin::ShortUserBillBody(shortBill);
    // The same body that was shown under the other code is handed straight to this handler, which
    // must return 0 and leave the text alone.
    EXPECT_EQ(bills->OnUserBillReply(reply), 0);
    EXPECT_EQ(bills->BillText(), before);
}

TEST_F(BillSession, WholeEnterpriseShowsTheDepositsAndAGroupChoiceOutlivesAPageSwitch)
{
    selfservice::UserBill bill;
    bill.userBalance = 80;
    bill.corpBalance = 9876;
    bill.previous = 800;
    bill.deposited = 1000;
    bill.given = 50;
    bill.current = 1524;
    bill.rows = {{0, 300, 310}};
    desk->SetBill(100000, -1, {CMD_REPLY_136, standin::UserBillBody(bill)});
    // Accounts -1 and 1002 get the same figures, so the differences between the two texts below
    // come from the choice in the picker, not from the data.
    desk->SetBill(100000, 1002, {CMD_REPLY_136, standin::UserBillBody(bill)});
    selfservice::UserBill own;
    own.userBalance = 150;
    // One's own bill has a balance of 150, so the balance line missing at the end of the test is
    // not for want of a reply.
    desk->SetBill(100000, 1001, {CMD_REPLY_90, standin::ShortUserBillBody(own)});

    Choose(QStringLiteral("所有人员"));
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(bills, CFBill::IDC_USER)->text(), QStringLiteral("所有人员"));
    EXPECT_EQ(bills->QueriedUser(), -1);
    EXPECT_TRUE(bills->IsGroup());
    ASSERT_TRUE(Query());
    // Choosing everyone sends -1 in place of an account id.
    EXPECT_EQ(testbody::Int(Sent(CMD_GET_CORP_BILL).value(0), 4), -1);
    const QString all = bills->BillText();
    EXPECT_TRUE(all.contains(QStringLiteral("    帐单用户:所有人员\r\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("        上期结存:     800            本期存入:    1000\r\n"
                                           "        本期赠送:      50            本期结存:    1524\r\n")));
    EXPECT_FALSE(all.contains(QStringLiteral("用户可用余额")));

    // One account: no deposit lines, its balance shown.
    Choose(QStringLiteral("[staff]"));
    EXPECT_EQ(bills->QueriedUser(), 1002);
    EXPECT_FALSE(bills->IsGroup());
    ASSERT_TRUE(Query());
    EXPECT_FALSE(bills->BillText().contains(QStringLiteral("上期结存")));
    EXPECT_TRUE(bills->BillText().contains(QStringLiteral("用户可用余额:80\r\n")));

    // Another page and back: the user is oneself again, the group choice stays.
    Choose(QStringLiteral("所有人员"));
    ASSERT_TRUE(Frame()->GetBaseView()->ShowPage(14));
    ASSERT_TRUE(Frame()->GetBaseView()->ShowPage(11));
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(bills, CFBill::IDC_USER)->text(), QStringLiteral("Admin"));
    EXPECT_EQ(bills->QueriedUser(), 1001);
    EXPECT_TRUE(bills->IsGroup());
    ASSERT_TRUE(Query());
    EXPECT_TRUE(bills->BillText().contains(QStringLiteral("    帐单用户:Admin\r\n")));
    // The group flag decides the layout, not the account queried: the request is for 1001, yet the
    // balance line stays out because the flag is still set.
    EXPECT_FALSE(bills->BillText().contains(QStringLiteral("用户可用余额")));
}

TEST_F(BillSession, RefusesAMissingMonthAndThePickerWithoutRights)
{
    // Index -1 leaves no month selected; the page must refuse before anything is sent.
    Months()->setCurrentIndex(-1);
    platform::GetDlgItem<QPushButton>(bills, CFBill::IDC_QUERY)->click();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|查询月份有误，请改正!")});
    EXPECT_TRUE(Sent(CMD_GET_CORP_BILL).isEmpty());

    struct Case {
        int rights;
        QString box;
    };
    const Case cases[] = {
        {UserRights::RIGHT_ACCOUNTS, QStringLiteral("错误|对不起，由于你没有查询帐单的权限，不能查询其它用户帐单!")},
        {UserRights::RIGHT_BILLS, QStringLiteral("错误|对不起，由于你没有帐号管理权限，不能查询其它用户帐单!")},
    };
    // No modal handler is armed here, because the picker must not open. Each case grants one of
    // the two rights needed, and the message names the other.
    for (const Case& c : cases) {
        platform::Prompts::ResetScript();
        // The rights are set directly on the frame, so one login serves both cases.
        Frame()->m_nRights = c.rights;
        platform::GetDlgItem<QPushButton>(bills, CFBill::IDC_CHOOSE_USER)->click();
        EXPECT_EQ(Boxes(), QStringList{c.box});
    }
}

}  // namespace
