/*
 * Drives two dialogs as a user would, by filling fields and clicking OK, and checks what they
 * accept, report and return. DLG_SmsEmail_Add checks its fields within the click and then tries
 * the account against a mail server, so that outcome comes later and the tests wait for it with
 * the event loop running. DLG_SmsEmailFilt_Add decides within the click. Messages to the user are
 * recorded by Prompts and read back. The server's port and time-out reach the dialog through
 * Config overrides, which have to be set before the click.
 */
#include "mail/MailPeers.h"
#include "ui/Shot.h"

#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "public/des/Des.h"
#include "services/mail/ui/MailEditors.h"
#include "shell/WideField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using platform::Prompts;

namespace {

// The id must name a line edit of the dialog: callers use the result without a null check.
QLineEdit* Edit(QDialog* d, int id)
{
    return platform::GetDlgItem<QLineEdit>(d, id);
}

// Goes after SetItem, which loads these fields from the record. The mobile number and the interval
// stay as SetItem left them.
void Fill(DLG_SmsEmail_Add& d, const QString& name, const QString& server, const QString& account, const QString& password)
{
    Edit(&d, DLG_SmsEmail_Add::IDC_NAME)->setText(name);
    Edit(&d, DLG_SmsEmail_Add::IDC_SERVER)->setText(server);
    Edit(&d, DLG_SmsEmail_Add::IDC_ACCOUNT)->setText(account);
    Edit(&d, DLG_SmsEmail_Add::IDC_PASSWORD)->setText(password);
}

// Gives an enabled account with a valid interval. Zeroing the record leaves its text fields empty,
// so no stored password comes into play.
mail::EmailAccountRecord NewItem()
{
    auto r = platform::ZeroRecord<mail::EmailAccountRecord>();
    r.Status = 1;
    r.Interval = 5;
    return r;
}

// Presses the button with id 1, which is OK. click() runs the handler before it returns, so a
// failed field check has been reported by then, while a login is still under way.
void ClickOk(QDialog* d)
{
    platform::GetDlgItem<QPushButton>(d, 1)->click();
}

// Saves a picture of the window when PRAVLEN_SHOT_DIR names a folder.
using testui::Shot;

}  // namespace

// Shares one mailbox between the tests, started once. SetUp points the dialog to its port anew for
// each test, since TearDown clears the overrides, and both empty the record of prompts.
class MailEditors : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dovecot = new mailtest::DovecotPeer;
        started = dovecot->Start(QStringLiteral("alice"), QStringLiteral("s3cret"), {"Subject: x\r\n\r\nx\r\n"});
    }
    static void TearDownTestSuite()
    {
        delete dovecot;
        dovecot = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(started) << dovecot->Error().toStdString();
        platform::Config::Set(QStringLiteral("MailPop3Port"), dovecot->Port());
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        platform::Config::ClearOverrides();
        Prompts::ResetScript();
        // Override cursors form a stack and each restore takes off one, so the loop empties it
        // even if a test stopped while the wait cursor was showing.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    static inline mailtest::DovecotPeer* dovecot = nullptr;
    static inline bool started = false;
};

TEST_F(MailEditors, TheRightPasswordEndsWithOkAndItsCipherText)
{
    DLG_SmsEmail_Add d;
    d.SetItem(QStringLiteral("13800138000"), NewItem());
    EXPECT_TRUE(platform::GetDlgItem<QCheckBox>(&d, DLG_SmsEmail_Add::IDC_ENABLED)->isChecked());
    EXPECT_EQ(Edit(&d, DLG_SmsEmail_Add::IDC_INTERVAL)->text(), QStringLiteral("5"));
    EXPECT_TRUE(Edit(&d, DLG_SmsEmail_Add::IDC_MOBILE)->isReadOnly());
    Fill(d, QStringLiteral("工作邮箱"), QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("s3cret"));
    d.show();
    Shot(&d, QStringLiteral("mail-account-editor.png"));
    ClickOk(&d);
    // The click has returned but the login is not finished; until then the dialog shows this title
    // and the wait cursor.
    EXPECT_EQ(d.windowTitle(), QStringLiteral("正在检测Email地址..."));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Waiting also runs the event loop, which the dialog needs to get the result and close.
    ASSERT_TRUE(testlink::WaitUntil([&] { return !d.isVisible(); }, 30000)) << dovecot->Log().toStdString();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    // The six bytes of "s3cret" take one DES block of eight, written as 16 hex digits. The account
    // name is the key.
    EXPECT_EQ(d.PasswordHex().size(), 16);
    EXPECT_EQ(CDes::DecryptText(d.PasswordHex(), QStringLiteral("alice"), 8), QStringLiteral("s3cret"));
    EXPECT_EQ(d.Interval(), 5);
}

TEST_F(MailEditors, AWrongPasswordKeepsTheDialogOpen)
{
    DLG_SmsEmail_Add d;
    d.SetItem(QStringLiteral("13800138000"), NewItem());
    Fill(d, QStringLiteral("n"), QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("wrong"));
    d.show();
    ClickOk(&d);
    // Asserted, because the next lines read the first recorded prompt.
    ASSERT_TRUE(testlink::WaitUntil([&] { return !Prompts::Recorded().isEmpty(); }, 30000));
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("输入的Email地址有误或登录帐号密码有误，请检查!"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
    // A failed login must leave the dialog ready for another try: the title and cursor go back,
    // the typed password stays, and the focus moves to the account.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("编辑邮件短信通知项目"));
    EXPECT_EQ(d.focusWidget(), Edit(&d, DLG_SmsEmail_Add::IDC_ACCOUNT));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Edit(&d, DLG_SmsEmail_Add::IDC_PASSWORD)->text(), QStringLiteral("wrong"));
    d.reject();
}

TEST_F(MailEditors, ASilentServerFailsAfterTheTimeOutWhileTheWindowRuns)
{
    mailtest::ScriptedPop3Peer silent;
    // The peer takes the connection but sends no greeting, so the wait for it has to run out.
    silent.greeting = {};
    ASSERT_TRUE(silent.Listen());
    platform::Config::Set(QStringLiteral("MailPop3Port"), silent.Port());
    platform::Config::Set(QStringLiteral("MailReplyTimeoutMs"), 1500);
    DLG_SmsEmail_Add d;
    d.SetItem(QStringLiteral("13800138000"), NewItem());
    Fill(d, QStringLiteral("n"), QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("pw"));
    int ticks = 0;
    platform::WindowTimers timers(&d, [&](unsigned) { ++ticks; });
    // In 1.5 s a timer of 50 ms can tick up to 30 times, so asking for ten leaves room for a slow
    // machine. A login that blocked the window's thread would hold the ticks back.
    timers.SetTimer(1, 50);
    d.show();
    ClickOk(&d);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !Prompts::Recorded().isEmpty(); }, 30000));
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("输入的Email地址有误或登录帐号密码有误，请检查!"));
    // The greeting was awaited for 1.5 s; the window timer ticked all the while.
    EXPECT_GE(ticks, 10);
    EXPECT_TRUE(d.isVisible());
    // The time-out must not be followed by a second attempt.
    EXPECT_EQ(silent.Connections(), 1);
    d.reject();
}

TEST_F(MailEditors, ChecksComeInOrderBeforeAnyConnection)
{
    mailtest::ScriptedPop3Peer peer;
    ASSERT_TRUE(peer.Listen());
    platform::Config::Set(QStringLiteral("MailPop3Port"), peer.Port());
    struct Case {
        QString mobile, interval, name, server, account, password;
        QString message;
        int focus;
    };
    const QString m = QStringLiteral("13800138000"), h = QStringLiteral("127.0.0.1"), a = QStringLiteral("alice");
    // In the third case name, server and account are missing too, yet the mobile number is
    // reported first. The last password has 23 characters but, at two bytes for each Chinese one
    // as in GBK, 4 + 21 = 25 bytes, one above the limit. A focus of 0 skips that check, as the
    // mobile field is read-only.
    const Case cases[] = {
        {m, QStringLiteral("0"), QStringLiteral("n"), h, a, QString(), QStringLiteral("请输入 1 到 1000 之间的整数。"), DLG_SmsEmail_Add::IDC_INTERVAL},
        {m, QStringLiteral("1001"), QStringLiteral("n"), h, a, QString(), QStringLiteral("请输入 1 到 1000 之间的整数。"), DLG_SmsEmail_Add::IDC_INTERVAL},
        {QString(), QStringLiteral("5"), QString(), QString(), QString(), QString(), QStringLiteral("手机号码有误，请联系管理员修改你的资料！"), 0},
        {m, QStringLiteral("5"), QString(), h, a, QString(), QStringLiteral("名称不能为空，请输入！"), DLG_SmsEmail_Add::IDC_NAME},
        {m, QStringLiteral("5"), QStringLiteral("n"), QString(), a, QString(), QStringLiteral("邮件服务器不能为空，请输入！"), DLG_SmsEmail_Add::IDC_SERVER},
        {m, QStringLiteral("5"), QStringLiteral("n"), h, QString(), QString(), QStringLiteral("邮件帐号不能为空，请输入！"), DLG_SmsEmail_Add::IDC_ACCOUNT},
        {m, QStringLiteral("5"), QStringLiteral("n"), h, a, QStringLiteral("密码") + QString(21, u'x'),
         QStringLiteral("邮箱密码不能超过24个字节，请重新输入！"), DLG_SmsEmail_Add::IDC_PASSWORD},
    };
    for (const Case& c : cases) {
        // Without this the single prompt expected below would be counted together with those of
        // earlier cases.
        Prompts::ResetScript();
        DLG_SmsEmail_Add d;
        d.SetItem(c.mobile, NewItem());
        Fill(d, c.name, c.server, c.account, c.password);
        Edit(&d, DLG_SmsEmail_Add::IDC_INTERVAL)->setText(c.interval);
        d.show();
        ClickOk(&d);
        // No wait is needed, since these checks finish inside the click.
        ASSERT_EQ(Prompts::Recorded().size(), 1) << c.message.toStdString();
        EXPECT_EQ(Prompts::Recorded()[0].text, c.message);
        EXPECT_EQ(Prompts::Recorded()[0].type & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING));
        if (c.focus) {
            EXPECT_EQ(d.focusWidget(), Edit(&d, c.focus)) << c.message.toStdString();
        }
        EXPECT_FALSE(d.IsTesting());
        EXPECT_TRUE(d.isVisible());
        d.reject();
    }
    // Lets the peer report a connection that is still pending; otherwise a count of 0 would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.Connections(), 0);
}

TEST_F(MailEditors, AStoredPasswordIsNeverShownAndKeptWhenUntouched)
{
    // Encrypted with the account name as the key, in the form the dialog itself returns, so the
    // login with the stored password can succeed.
    const QString hex = CDes::EncryptText(QStringLiteral("s3cret"), QStringLiteral("alice"), 8);
    auto stored = NewItem();
    shell::SetWide(stored.Name, QStringLiteral("旧邮箱"));
    shell::SetWide(stored.IP, QStringLiteral("127.0.0.1"));
    shell::SetWide(stored.UserName, QStringLiteral("alice"));
    shell::SetWide(stored.Passwd, hex);
    DLG_SmsEmail_Add d;
    d.SetItem(QStringLiteral("13800138000"), stored);
    QLineEdit* password = Edit(&d, DLG_SmsEmail_Add::IDC_PASSWORD);
    // The password field stays empty, and a placeholder stands in it instead.
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_FALSE(password->placeholderText().isEmpty());
    // Goes through each line edit, since neither the password nor its cipher text may turn up in
    // another field.
    for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
        EXPECT_FALSE(e->text().contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(e->text().contains(hex));
    }
    d.show();
    ClickOk(&d);   // the mailbox accepts the stored password
    ASSERT_TRUE(testlink::WaitUntil([&] { return !d.isVisible(); }, 30000));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // An untouched field must hand back the stored cipher text, not an encrypted empty password.
    EXPECT_EQ(d.PasswordHex(), hex);
    EXPECT_EQ(d.Name(), QStringLiteral("旧邮箱"));
}

TEST_F(MailEditors, ConditionEditor)
{
    DLG_SmsEmailFilt_Add d;
    d.SetCondition(QString(), true);
    auto* combo = platform::GetDlgItem<QComboBox>(&d, DLG_SmsEmailFilt_Add::IDC_CONDITION);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("所有"));
    d.show();
    Shot(&d, QStringLiteral("mail-condition-editor.png"));
    // No condition is chosen at first, although the list has entries, so OK must report it and
    // keep the dialog open.
    ClickOk(&d);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("通知条件不能为空，请输入！"));
    EXPECT_TRUE(d.isVisible());
    // Choosing the first entry is enough to pass. No server is asked here, so the result stands as
    // soon as the click returns.
    combo->setCurrentIndex(0);
    ClickOk(&d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Condition(), QStringLiteral("所有"));
    EXPECT_TRUE(d.Enabled());
}
