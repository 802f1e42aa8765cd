#include "mail/MailPeers.h"
#include "ui/Shot.h"
#include "postlogin/ui/SessionFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Config.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/des/Des.h"
#include "services/mail/ui/CFSmsEmail.h"
#include "services/mail/ui/MailEditors.h"
#include "shell/session/ui/BaseView.h"
#include "standin/StandinMail.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include "ui/PageChecks.h"

#include <cstring>

using mail::EmailAccountRecord;
using platform::Prompts;

namespace {

constexpr int kCorp = 100000;
constexpr int kUser = 1001;

// Builds an account as a user would have it stored. The record starts zeroed, so EmailID, CorpID
// and UserID stay 0 here; corp and user are handed to the desk separately, and AddAccount returns
// the id the tests go on with.
EmailAccountRecord Account(const QString& name, int32_t seconds, int32_t status)
{
    auto r = platform::ZeroRecord<EmailAccountRecord>();
    shell::SetWide(r.Name, name);
    shell::SetWide(r.IP, QStringLiteral("pop3.example.com"));
    shell::SetWide(r.UserName, name + QStringLiteral("@example.com"));
    // The key text is the whole UserName, so the name set above and the key here have to stay the
    // same string. The add test decrypts the password the page sends by the same rule.
    shell::SetWide(r.Passwd, CDes::EncryptText(QStringLiteral("pw"), name + QStringLiteral("@example.com"), 8));
    r.Interval = seconds;
    r.Status = status;
    return r;
}

// Reads four bytes in the machine's own byte order. memcpy is used because the offset need not be
// aligned for an int. There is no range check: at + 4 must lie within the array.
int32_t IntAt(const QByteArray& b, int at)
{
    int32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

using testui::Shot;

}  // namespace

// The client owns the session and the page is reached through its frame, so page is valid between
// Open and the client's reset in TearDown.
class MailPage : public testing::Test {
protected:
    void SetUp() override
    {
        // Page registrations, scripted prompts and config overrides outlive a single test, so they
        // are reset around each one. The mail page is registered before the client exists, because
        // Open looks it up in the client's frame.
        CBaseView::ClearPageRegistrations();
        mail::RegisterMailPage();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        // The desk is shared with the handlers installed on the server, so a test can add records,
        // change the result or inspect what was stored while the server is answering.
        desk = std::make_shared<standin::MailDesk>();
        standin::InstallMail(client->server, desk);
    }
    void TearDown() override
    {
        // The client goes first, while the registrations, prompts and settings it ran with are
        // still in place.
        client.reset();
        CBaseView::ClearPageRegistrations();
        Prompts::ResetScript();
        platform::Config::ClearOverrides();
    }
    // Logs in and shows the page with the accounts the stand-in holds.
    void Open(const QString& user = QStringLiteral("Admin"), const QString& password = QStringLiteral("demo123"))
    {
        ASSERT_TRUE(client->LogInSettled(kCorp, user, password));
        ASSERT_TRUE(client->LoginRepliesTaken());
        // The page is fetched by its number, 4, and is null if nothing of this type is registered
        // there.
        page = client->frame->GetBaseView()->PageAs<CFSmsEmail>(4);
        ASSERT_NE(page, nullptr);
        page->resize(760, 520);
        client->frame->m_strOwnMobile = QStringLiteral("13900139000");   // the login data's number
        // Taken after the login and before ShowPage: the login's requests are left out of Bodies
        // and Codes, while the list request that follows the showing is counted.
        from = client->server.RequestCount();
        page->ShowPage(false);
    }
    // Waits until an account list was requested and the list has the given number of rows. With
    // rows = 0 the count already fits at the start, so then the wait proves that the request went
    // out, not that its reply was handled.
    void Loaded(int rows)
    {
        ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_LIST_MAIL_ACCOUNTS).size() >= 1 && accounts()->GetItemCount() == rows; }));
    }
    // Gives the bodies of the requests with this command since Open, in the order they were sent,
    // so index 0 is the page's first one. It works on a snapshot; call it again to see later
    // requests.
    QList<QByteArray> Bodies(uint32_t code) const
    {
        QList<QByteArray> out;
        const QList<standin::Request> requests = client->server.Requests();
        for (qsizetype i = from; i < requests.size(); ++i) {
            if (requests[i].head.Command == code)
                out << requests[i].body;
        }
        return out;
    }
    QList<uint32_t> Codes() const { return client->Codes(from); }
    CReportCtrl* accounts() const { return page->Accounts(); }
    CReportCtrl* conditions() const { return page->Conditions(); }
    // The item data of a row is the server's id of the account or condition. Comparing these ids
    // in row order checks both which rows are there and how they are ordered.
    QList<int> Ids(CReportCtrl* list) const
    {
        QList<int> ids;
        for (int r = 0; r < list->GetItemCount(); ++r)
            ids << int(list->GetItemData(r));
        return ids;
    }
    // Collects the first column of each row. A query that fails to open gives the same empty list
    // as one without rows, so compare the result with a non-empty list.
    QList<int> TableIds(const QString& sql)
    {
        QList<int> ids;
        CAdoRecordSet rs(client->frame->GetDatabase());
        if (rs.Open(sql)) {
            for (; !rs.IsEOF(); rs.MoveNext()) {
                int32_t id = 0;
                rs.GetCollect(0, id);
                ids << id;
            }
        }
        return ids;
    }
    // A check-box click of the user on a row.
    static void Toggle(CReportCtrl* list, int row, bool checked)
    {
        QAbstractItemModel* model = list->View()->model();
        // This is the call a Qt item delegate makes when the user clicks the box, so the page sees
        // it as an edit by the user and not as its own filling of the list.
        model->setData(model->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::MailDesk> desk;
    CFSmsEmail* page = nullptr;
    // Index of the first request that counts for the test; set in Open.
    int from = 0;
};

// Follows the list reply and two condition replies into the lists and the mirror tables, and
// checks that filling the rows does not itself send changes.
TEST_F(MailPage, RepliesFillBothListsAndTheMirror)
{
    const int a = desk->AddAccount(kCorp, kUser, Account(QStringLiteral("工作"), 300, 1));
    const int b = desk->AddAccount(kCorp, kUser, Account(QStringLiteral("私人"), 90, 0));
    // Belongs to user 1002. If the page asked for the wrong user or the whole corp, Loaded(2)
    // would not be met.
    desk->AddAccount(kCorp, 1002, Account(QStringLiteral("别人"), 60, 1));
    const int c1 = desk->AddCondition(kCorp, kUser, a, QStringLiteral("所有"), 1);
    const int c2 = desk->AddCondition(kCorp, kUser, a, QStringLiteral("boss"), 0);
    const int c3 = desk->AddCondition(kCorp, kUser, b, QStringLiteral("bank"), 1);
    Open();
    Loaded(2);
    ASSERT_EQ(Bodies(CMD_LIST_MAIL_ACCOUNTS)[0], mail::ListAccountsRequest(kCorp, kUser));
    EXPECT_EQ(platform::GetDlgItem<QLabel>(page, CFSmsEmail::IDC_MOBILE_NOTICE)->text(),
              QStringLiteral("<!!注意:你的手机号码是:13900139000，请核对，需要修改请联系管理员!!>"));
    EXPECT_EQ(accounts()->GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(accounts()->GetItemText(0, 1), QStringLiteral("工作"));
    EXPECT_EQ(accounts()->GetItemText(0, 2), QStringLiteral("pop3.example.com"));
    EXPECT_EQ(accounts()->GetItemText(0, 3), QStringLiteral("工作@example.com"));
    EXPECT_EQ(accounts()->GetItemText(0, 4), QStringLiteral("  5分钟"));
    // Intervals are kept in seconds and shown in whole minutes with the rest dropped: 300 gives 5,
    // and 90 gives 1.
    EXPECT_EQ(accounts()->GetItemText(1, 4), QStringLiteral("  1分钟"));
    EXPECT_TRUE(accounts()->GetCheck(0));
    EXPECT_FALSE(accounts()->GetCheck(1));
    EXPECT_EQ(Ids(accounts()), (QList<int>{a, b}));
    EXPECT_EQ(TableIds(QStringLiteral("select EmailID from email order by EmailID")), (QList<int>{a, b}));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from email where UserName='工作@example.com' and Status=1 and IP='pop3.example.com'")), 1);
    EXPECT_TRUE(Bodies(CMD_MODIFY_MAIL_ACCOUNT).isEmpty()) << "the rebuild's own check boxes send nothing";

    // Selecting a single account is what requests its conditions.
    accounts()->SelectItem(0);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_LIST_MAIL_RULES).size() == 1; }));
    EXPECT_EQ(Bodies(CMD_LIST_MAIL_RULES)[0], mail::ListConditionsRequest(kCorp, kUser, a));
    ASSERT_TRUE(testlink::WaitUntil([&] { return conditions()->GetItemCount() == 2; }));
    EXPECT_EQ(conditions()->GetItemText(0, 1), QStringLiteral("所有"));
    EXPECT_TRUE(conditions()->GetCheck(0));
    EXPECT_FALSE(conditions()->GetCheck(1));
    EXPECT_EQ(Ids(conditions()), (QList<int>{c1, c2}));
    // The mirror is checked as well as the list, since the reply has to fill both.
    EXPECT_EQ(TableIds(QStringLiteral("select EmailFiltID from emailfilt where EmailID=") + QString::number(a)),
              (QList<int>{c1, c2}));
    EXPECT_TRUE(Bodies(CMD_MODIFY_MAIL_RULE).isEmpty());

    // Another account: the conditions go at once and come back with its reply.
    accounts()->UnselectAll();
    accounts()->SelectItem(1);
    // Checked without a wait: the old account's conditions must be gone as soon as the selection
    // changes, so that they are not taken for those of the new account.
    EXPECT_EQ(conditions()->GetItemCount(), 0);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_LIST_MAIL_RULES).size() == 2; }));
    // The account id stands at byte 8 of the request, behind corp and user.
    EXPECT_EQ(IntAt(Bodies(CMD_LIST_MAIL_RULES)[1], 8), b);
    ASSERT_TRUE(testlink::WaitUntil([&] { return conditions()->GetItemCount() == 1; }));
    // The query has no account filter, so it also shows that c1 and c2 are gone: a condition reply
    // replaces the mirror's rows instead of adding to them.
    EXPECT_EQ(TableIds(QStringLiteral("select EmailFiltID from emailfilt")), QList<int>{c3});

    // With two rows selected neither a selection nor a check box sends anything.
    accounts()->SelectItem(0);
    // Row 1 is still selected from the step before, so the selection just made is the second one.
    Toggle(accounts(), 0, false);
    EXPECT_EQ(Bodies(CMD_LIST_MAIL_RULES).size(), 2);
    EXPECT_TRUE(Bodies(CMD_MODIFY_MAIL_ACCOUNT).isEmpty());

    page->resize(800, 600);
    page->show();
    Shot(page, QStringLiteral("mail-page.png"));
}

// A click on a check box sends a record in which just the ids and the new state are filled. The
// server has to keep the other fields, which the last check confirms by the name.
TEST_F(MailPage, ACheckBoxClickSendsTheStateOnly)
{
    const int a = desk->AddAccount(kCorp, kUser, Account(QStringLiteral("one"), 300, 0));
    const int b = desk->AddAccount(kCorp, kUser, Account(QStringLiteral("two"), 300, 0));
    Open();
    Loaded(2);
    Toggle(accounts(), 1, true);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_MODIFY_MAIL_ACCOUNT).size() == 1; }));
    const QByteArray body = Bodies(CMD_MODIFY_MAIL_ACCOUNT)[0];
    // 532 is the 524-byte account record, the size the add request has on its own, plus 8 bytes
    // for the two numbers in front of it.
    ASSERT_EQ(body.size(), 532);
    // Everything not set below stays zero, so the comparison fails if the page sends the name,
    // server or password along.
    auto expected = platform::ZeroRecord<EmailAccountRecord>();
    expected.EmailID = b;
    expected.CorpID = kCorp;
    expected.UserID = kUser;
    expected.Status = 1;
    // The row key goes with the request so that the reply can be matched to its row. The first
    // number is 1 for a change of state; the pushed reply in the delete test uses 0 and carries a
    // full record.
    EXPECT_EQ(body, mail::ModifyAccountRequest(1, int32_t(accounts()->GetRowKey(1)), expected));
    ASSERT_TRUE(testlink::WaitUntil([&] {
        return client->Count(QStringLiteral("select Status from email where EmailID=") + QString::number(b)) == 1;
    }));
    // The neighbouring account must keep its state, in case the update is written without its id
    // condition.
    EXPECT_EQ(client->Count(QStringLiteral("select Status from email where EmailID=") + QString::number(a)), 0);
    EXPECT_EQ(desk->Accounts(kCorp, kUser)[1].Status, 1);
    EXPECT_EQ(shell::GetWide(desk->Accounts(kCorp, kUser)[1].Name), QStringLiteral("two"));
}

// Ten accounts are the limit for a user: with ten rows the add command ends in a prompt, with nine
// it opens the editor.
TEST_F(MailPage, TheTenthAccountIsTheLast)
{
    for (int i = 0; i < 10; ++i)
        desk->AddAccount(kCorp, kUser, Account(QStringLiteral("m%1").arg(i), 300, 1));
    Open();
    Loaded(10);
    page->OnCommand(CFSmsEmail::ID_ADD_ACCOUNT);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("每位用户最多只能设置10条短信邮差！"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));

    // Nine: the editor opens (and is cancelled: nothing is sent).
    accounts()->DeleteItem(9);
    // The desk still holds ten accounts and just the list has lost a row, so the editor opening
    // shows that the limit is counted from the rows in the list.
    bool opened = false;
    // The handler must be set before the command, because OnCommand does not return until the
    // modal dialog is closed.
    testui::OnNextModal([&](QDialog* d) {
        opened = qobject_cast<DLG_SmsEmail_Add*>(d) != nullptr;
        d->reject();
    });
    page->OnCommand(CFSmsEmail::ID_ADD_ACCOUNT);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(Bodies(CMD_ADD_MAIL_ACCOUNT).isEmpty());
}

// Deletes two rows that are not adjacent. Removing row 1 moves the later ones up, so a reply
// handled by plain row numbers would take the wrong second row.
TEST_F(MailPage, DeletingRowsTwoAndFourRemovesExactlyThose)
{
    QList<int> ids;
    for (int i = 0; i < 5; ++i)
        ids << desk->AddAccount(kCorp, kUser, Account(QStringLiteral("m%1").arg(i), 300, 1));
    Open();
    Loaded(5);
    accounts()->SelectItem(1);
    accounts()->SelectItem(3);
    // The keys are read now because the rows are gone once the reply is handled.
    const auto key1 = int32_t(accounts()->GetRowKey(1)), key3 = int32_t(accounts()->GetRowKey(3));
    page->OnCommand(CFSmsEmail::ID_DELETE_ACCOUNTS);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_DELETE_MAIL_ACCOUNTS).size() == 1; }));
    EXPECT_EQ(Bodies(CMD_DELETE_MAIL_ACCOUNTS)[0], mail::DeleteRequest({{key1, ids[1]}, {key3, ids[3]}}));
    ASSERT_TRUE(testlink::WaitUntil([&] { return accounts()->GetItemCount() == 3; }));
    EXPECT_EQ(Ids(accounts()), (QList<int>{ids[0], ids[2], ids[4]}));
    EXPECT_EQ(TableIds(QStringLiteral("select EmailID from email order by EmailID")), (QList<int>{ids[0], ids[2], ids[4]}));

    // An entry whose row no longer holds its id leaves the row alone; none selected sends n = 0.
    accounts()->UnselectAll();
    page->OnCommand(CFSmsEmail::ID_DELETE_ACCOUNTS);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_DELETE_MAIL_ACCOUNTS).size() == 2; }));
    EXPECT_EQ(Bodies(CMD_DELETE_MAIL_ACCOUNTS)[1], mail::DeleteRequest({}));
    // The reply is made from a request: its first 8 bytes are cut off and four zero bytes go in
    // front of the entries. The entry pairs the id of the last account with a row key that is not
    // its own.
    client->server.Push(standin::Reply::Packet(CMD_DELETE_MAIL_ACCOUNTS, QByteArray(4, '\0') + mail::DeleteRequest({{0, ids[4]}}).mid(8)));
    // Replies are handled in order: once this change shows, the stale delete has been handled.
    EmailAccountRecord marked = Account(QStringLiteral("marker"), 300, 1);
    marked.EmailID = ids[2];
    QByteArray modified(4, '\0');
    // These four bytes read as 1, least significant first. A delete reply takes effect with 0 in
    // that place, as the pushed reply in the sort test shows.
    modified[0] = 1;
    client->server.Push(standin::Reply::Packet(CMD_MODIFY_MAIL_ACCOUNT,
                                               modified + mail::ModifyAccountRequest(0, int32_t(accounts()->GetRowKey(1)), marked)));
    // The marker goes to row 1, which holds ids[2] since the first delete.
    ASSERT_TRUE(testlink::WaitUntil([&] { return accounts()->GetItemText(1, 1) == QStringLiteral("marker"); }));
    EXPECT_EQ(Ids(accounts()), (QList<int>{ids[0], ids[2], ids[4]}));
    EXPECT_EQ(TableIds(QStringLiteral("select EmailID from email order by EmailID")), (QList<int>{ids[0], ids[2], ids[4]}));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from email where Name='marker'")), 1);
}

// After a sort of the accounts (two clicks on 名称), a click on another account at the row the
// last one stood at shows that account's conditions, and 删除 of one deletes that account's
// condition; 添加条件 while a delete reply moves the rows adds to the account chosen.
TEST_F(MailPage, AfterASortTheConditionsShownDeletedAndAddedAreTheChosenAccounts)
{
    // By code point the names sort as 工作, 私人, 附加, the order they are added in. Two clicks on the
    // heading therefore end in the reverse order, with the account from row 0 at row 2.
    const int a = desk->AddAccount(kCorp, kUser, Account(QStringLiteral("工作"), 300, 1));
    const int b = desk->AddAccount(kCorp, kUser, Account(QStringLiteral("私人"), 300, 1));
    const int z = desk->AddAccount(kCorp, kUser, Account(QStringLiteral("附加"), 300, 1));
    desk->AddCondition(kCorp, kUser, a, QStringLiteral("所有"), 1);
    desk->AddCondition(kCorp, kUser, b, QStringLiteral("bank"), 1);
    const int extra = desk->AddCondition(kCorp, kUser, z, QStringLiteral("附加条件"), 1);
    Open();
    Loaded(3);
    // The clicks below go to places on the visible table, so the page has to be shown.
    page->show();
    testui::ClickRow(accounts(), 0);   // 工作
    ASSERT_TRUE(testlink::WaitUntil([&] { return testui::Column(conditions(), 1) == QStringList{"所有"}; }));
    testui::ClickHeading(accounts(), 1);
    testui::ClickHeading(accounts(), 1);
    ASSERT_EQ(testui::Column(accounts(), 1), (QStringList{"附加", "私人", "工作"}));

    // 附加 now stands at the row 工作 stood at.
    testui::ClickRow(accounts(), 0);
    ASSERT_TRUE(testlink::WaitUntil([&] { return testui::Column(conditions(), 1) == QStringList{"附加条件"}; }));
    // The list showing the right text could come from old data; the request itself must name the
    // account that now stands at row 0.
    EXPECT_EQ(IntAt(Bodies(CMD_LIST_MAIL_RULES).last(), 8), z);
    conditions()->SelectItem(0);
    page->OnCommand(CFSmsEmail::ID_DELETE_CONDITIONS);
    ASSERT_TRUE(testlink::WaitUntil([&] { return conditions()->GetItemCount() == 0; }));
    // The id of the condition stands at byte 16 of the delete request.
    EXPECT_EQ(IntAt(Bodies(CMD_DELETE_MAIL_RULES).value(0), 16), extra);
    // 工作 stood at row 0 before the sort, so its condition is the one a remembered row number would
    // have hit.
    EXPECT_EQ(desk->Conditions(kCorp, kUser, a).size(), 1);

    testui::ClickRow(accounts(), 1);   // 私人
    ASSERT_TRUE(testlink::WaitUntil([&] { return testui::Column(conditions(), 1) == QStringList{"bank"}; }));
    // The editor of a condition for 私人 is open when the delete of 附加 (the row above) lands.
    testui::OnNextModal([&](QDialog* d) {
        const QByteArray reply = QByteArray(4, '\0') + mail::DeleteRequest({{int32_t(accounts()->GetRowKey(0)), z}}).mid(8);
        client->server.Push(standin::Reply::Packet(CMD_DELETE_MAIL_ACCOUNTS, reply));
        // Waits inside the open dialog until 附加 is gone. 私人 has then moved from row 1 to row 0,
        // and 工作 stands at row 1. Accepting earlier would not test the move.
        ASSERT_TRUE(testlink::WaitUntil([&] { return accounts()->GetItemCount() == 2; }));
        d->findChild<QLineEdit*>()->setText(QStringLiteral("工资"));
        d->accept();
    });
    page->OnCommand(CFSmsEmail::ID_ADD_CONDITION);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_ADD_MAIL_RULE).size() == 1; }));
    // The account id opens the add request. Looking up row 1 again after the dialog would give a,
    // so b shows that the account was fixed when the editor opened.
    EXPECT_EQ(IntAt(Bodies(CMD_ADD_MAIL_RULE)[0], 0), b);
    ASSERT_TRUE(testlink::WaitUntil([&] { return desk->Conditions(kCorp, kUser, b).size() == 2; }));
    EXPECT_EQ(desk->Conditions(kCorp, kUser, a).size(), 1);
}

// Adds an account through the real editor, with a running Dovecot server as the mailbox: first
// with the platform refusing it, then accepting it.
TEST_F(MailPage, AnAccountAddedAgainstARealMailbox)
{
    mailtest::DovecotPeer dovecot;
    ASSERT_TRUE(dovecot.Start(QStringLiteral("alice"), QStringLiteral("s3cret"), {"Subject: x\r\n\r\nx\r\n"})) << dovecot.Error().toStdString();
    platform::Config::Set(QStringLiteral("MailPop3Port"), dovecot.Port());
    platform::Config::Set(QStringLiteral("MailHotline"), QStringLiteral("95000"));
    Open();
    Loaded(0);
    // Sets up the handler that fills in the editor and presses its button 1, then issues the
    // command that opens it. It returns after the dialog has closed; the reply of the platform may
    // still be on its way.
    auto add = [&](const QString& name) {
        testui::OnNextModal([&, name](QDialog* d) {
            auto* editor = qobject_cast<DLG_SmsEmail_Add*>(d);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(platform::GetDlgItem<QLineEdit>(d, DLG_SmsEmail_Add::IDC_MOBILE)->text(), QStringLiteral("13900139000"));
            platform::GetDlgItem<QLineEdit>(d, DLG_SmsEmail_Add::IDC_NAME)->setText(name);
            platform::GetDlgItem<QLineEdit>(d, DLG_SmsEmail_Add::IDC_SERVER)->setText(QStringLiteral("127.0.0.1"));
            platform::GetDlgItem<QLineEdit>(d, DLG_SmsEmail_Add::IDC_ACCOUNT)->setText(QStringLiteral("alice"));
            platform::GetDlgItem<QLineEdit>(d, DLG_SmsEmail_Add::IDC_PASSWORD)->setText(QStringLiteral("s3cret"));
            platform::GetDlgItem<QLineEdit>(d, DLG_SmsEmail_Add::IDC_INTERVAL)->setText(QStringLiteral("7"));
            platform::GetDlgItem<QPushButton>(d, 1)->click();
        }, 30000);
        page->OnCommand(CFSmsEmail::ID_ADD_ACCOUNT);
    };

    // The platform refuses: no row, no welcome.
    desk->SetResult(0);
    add(QStringLiteral("被拒"));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_ADD_MAIL_ACCOUNT).size() == 1; }));
    page->RequestList();   // answered after the refusal: once it is in, the refusal was handled
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_LIST_MAIL_ACCOUNTS).size() == 2; }));
    ASSERT_TRUE(client->Settled());
    // No rows and no welcome is also the state before any reply, so these checks mean something
    // just because of the waits above.
    EXPECT_EQ(accounts()->GetItemCount(), 0);
    EXPECT_TRUE(Bodies(CMD_MAIL_WELCOME).isEmpty());

    desk->SetResult(1);
    add(QStringLiteral("工作邮箱"));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_ADD_MAIL_ACCOUNT).size() == 2; }));
    // Index 1, since the refused attempt was sent too and stands at index 0.
    const QByteArray body = Bodies(CMD_ADD_MAIL_ACCOUNT)[1];
    ASSERT_EQ(body.size(), 524);
    const EmailAccountRecord sent = *platform::ReadRecord<EmailAccountRecord>(body);
    // The id is left at 0 for the server to assign.
    EXPECT_EQ(sent.EmailID, 0);
    EXPECT_EQ(sent.CorpID, kCorp);
    EXPECT_EQ(sent.UserID, kUser);
    // The editor takes minutes and the record holds seconds: 7 becomes 420.
    EXPECT_EQ(sent.Interval, 7 * 60);
    EXPECT_EQ(sent.Status, 1);
    EXPECT_EQ(shell::GetWide(sent.Name), QStringLiteral("工作邮箱"));
    EXPECT_EQ(shell::GetWide(sent.UserName), QStringLiteral("alice"));
    EXPECT_EQ(CDes::DecryptText(shell::GetWide(sent.Passwd), QStringLiteral("alice"), 8), QStringLiteral("s3cret"));

    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_MAIL_WELCOME).size() == 1; }));
    const QList<uint32_t> codes = Codes();
    // The welcome message must follow the accepted add, so the last add is compared with the first
    // welcome.
    EXPECT_LT(codes.lastIndexOf(CMD_ADD_MAIL_ACCOUNT), codes.indexOf(CMD_MAIL_WELCOME));
    const QByteArray welcome = Bodies(CMD_MAIL_WELCOME)[0];
    // 8 bytes in front, a number field of 32 characters and a text field of 512, at 2 bytes each:
    // 8 + 64 + 1024 = 1096. The text therefore starts at byte 72.
    ASSERT_EQ(welcome.size(), 1096);
    EXPECT_EQ(platform::ReadWide(welcome.constData() + 8, 32), QStringLiteral("13900139000"));
    EXPECT_EQ(platform::ReadWide(welcome.constData() + 72, 512),
              QStringLiteral("欢迎使用短信邮差服务，您已成功设置名称为“工作邮箱”的短信邮件提醒功能，需要帮助请咨询：95000！"));
    // Read without a wait: by the time the welcome is sent, the new row has to be in the list.
    ASSERT_EQ(accounts()->GetItemCount(), 1);
    EXPECT_EQ(accounts()->GetItemText(0, 4), QStringLiteral("  7分钟"));
    EXPECT_EQ(Prompts::Recorded().last().text,
              QStringLiteral("添加邮件短信通知Email地址成功！\r\n如果你要启用通知，请在先设置好通知条件。"));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from email where Name='工作邮箱'")), 1);
}

// A user without the right for this page gets no prompt and causes no mail request, whichever
// command is issued.
TEST_F(MailPage, WithoutTheRightNothingHappens)
{
    // The user does have an account on the server, so an empty list at the end means it was not
    // fetched, not that there was nothing to show. Loaded is not called, as it would wait for a
    // list request.
    desk->AddAccount(kCorp, 1004, Account(QStringLiteral("x"), 300, 1));
    Open(QStringLiteral("pub"), QStringLiteral("p1"));
    page->OnCommand(CFSmsEmail::ID_ADD_ACCOUNT);
    page->OnCommand(CFSmsEmail::ID_DELETE_ACCOUNTS);
    page->OnCommand(CFSmsEmail::ID_ADD_CONDITION);
    page->OnCommand(CFSmsEmail::ID_REFRESH_ACCOUNTS);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    // Lets outstanding traffic finish first; a request sent late would otherwise be missed by the
    // loop below.
    ASSERT_TRUE(client->Settled());
    const QList<uint32_t> mailCodes = {CMD_LIST_MAIL_ACCOUNTS, CMD_ADD_MAIL_ACCOUNT, CMD_MODIFY_MAIL_ACCOUNT,
                                       CMD_DELETE_MAIL_ACCOUNTS, CMD_ADD_MAIL_RULE, CMD_MODIFY_MAIL_RULE,
                                       CMD_DELETE_MAIL_RULES, CMD_LIST_MAIL_RULES, CMD_MAIL_WELCOME};
    for (uint32_t code : Codes())
        EXPECT_FALSE(mailCodes.contains(code)) << code;
    EXPECT_EQ(accounts()->GetItemCount(), 0);
}
