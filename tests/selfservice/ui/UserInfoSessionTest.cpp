// The self-service dialogs in a logged-in client against the stand-in: the account
// information (37 → 38), the personal settings the platform pushes (102 → 103) and the
// password change (2), with what the platform receives and what the client keeps.
#include "ui/Shot.h"
#include "support/BodyFields.h"
#include "lib/LinkHelpers.h"
#include "postlogin/ui/SessionFixture.h"
#include "ui/NextModal.h"

#include "accounts/AccountRequests.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "selfservice/ui/DLG_MsgSetup.h"
#include "selfservice/ui/DLG_MsgSetup2.h"
#include "selfservice/ui/DLG_Passwd.h"
#include "selfservice/ui/UserInfoHooks.h"
#include "shell/SettingsFile.h"
#include "shell/ShellCommands.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "shell/replies/FrameReplies.h"
#include "standin/StandinSelfService.h"

#include <QDir>
#include <QLineEdit>


using platform::Prompts;
using namespace selfservice;

namespace {

constexpr int kCorp = 100000;

class SelfServiceSession : public testing::Test {
protected:
    void LogIn(const QString& user, const QString& password)
    {
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        // The desk is shared between the server's handlers and the test, so the test can change
        // accounts and see what the client's requests did to them.
        desk = std::make_shared<standin::SelfServiceDesk>(
            std::make_shared<const standin::LoginDirectory>(*standin::LoginDirectory::FromJson(sessiontest::kData)));
        // The handlers are installed before the login, so the server can answer self-service
        // requests from the moment the client connects.
        standin::InstallSelfService(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(kCorp, user, password));
        ASSERT_TRUE(client->LoginRepliesTaken());
        RegisterSelfServiceDialogs(client->frame);
        // Marks the end of the login traffic. Passing `from` to Bodies() leaves out the earlier
        // requests, so the counts below concern only what the test set off.
        from = int(client->server.Requests().size());
    }
    void TearDown() override
    {
        // The client goes first, so that a prompt recorded while it closes is cleared too and does
        // not reach the next test.
        client.reset();
        Prompts::ResetScript();
    }
    // Runs `act` on the next modal dialog of type T; true once it ran.
    template <typename T>
    std::shared_ptr<bool> OnDialog(std::function<void(T*)> act)
    {
        // The handler runs after OnDialog has returned, so the flag lives on the heap and is
        // shared by the handler and the caller.
        auto ran = std::make_shared<bool>(false);
        testui::OnNextModal([ran, act](QDialog* modal) {
            auto* dialog = qobject_cast<T*>(modal);
            // A dialog of another type makes the cast null. The handler then fails the test and
            // returns without running `act`, and the flag stays false.
            ASSERT_TRUE(dialog);
            *ran = true;
            act(dialog);
        }, 15000);
        return ran;
    }
    // An account of the desk with two enterprise and one personal forwarding entry.
    void GiveForwarding(int32_t userId)
    {
        // Works on a copy and puts it back whole with SetAccount. It needs the desk that LogIn
        // creates, and must run before the dialog asks for the account.
        standin::SelfServiceDesk::Account a = *desk->Find(userId);
        a.corpEntries = {MakeForwardUser(QStringLiteral("张伟"), QStringLiteral("13800138001")),
                         MakeForwardUser(QStringLiteral("王芳"), QStringLiteral("13800138002"))};
        a.personalEntries = {MakeForwardUser(QStringLiteral("赵磊"), QStringLiteral("13600136006"))};
        // Month 13 is no date, so the dialog has to show the account as having no expiry.
        a.expiry = SYSTEMTIME{2026, 13, 0, 1, 0, 0, 0, 0};
        a.userSmsBalance = -100;
        a.corpSmsBalance = 9000;
        desk->SetAccount(a);
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::SelfServiceDesk> desk;
    // Number of requests the server had received when the login was complete.
    int from = 0;
};

}  // namespace

TEST_F(SelfServiceSession, UserInformationIsAskedShownAndStored)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    GiveForwarding(1001);
    // Registered before the command is sent, because the dialog opens on its own when the reply
    // arrives.
    const auto ran = OnDialog<DLG_MsgSetup>([](DLG_MsgSetup* dialog) {
        const auto text = [dialog](int id) { return platform::GetDlgItem<QLineEdit>(dialog, id)->text(); };
        EXPECT_EQ(text(DLG_MsgSetup::IDC_EXPIRY), QStringLiteral("无期限"));
        EXPECT_EQ(text(DLG_MsgSetup::IDC_CORP_SMS), QStringLiteral("9000条"));
        EXPECT_EQ(text(DLG_MsgSetup::IDC_USER_SMS), QStringLiteral("无限制"));
        EXPECT_EQ(dialog->CorpList()->GetItemCount(), 2);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_MsgSetup::IDC_SIGNATURE)->setText(QStringLiteral("【新签名】"));
        dialog->OnOK();
    });
    client->frame->OnCommand(shell::cmd::ID_USER_INFO);
    // The request to store appears only after the question, the reply and the OK in the dialog, so
    // this one wait covers the whole exchange.
    ASSERT_TRUE(testlink::WaitUntil([&] { return !client->Bodies(CMD_SET_USER_INFO, from).isEmpty(); }, 20000));
    EXPECT_TRUE(*ran);

    const QList<QByteArray> asked = client->Bodies(CMD_GET_USER_INFO, from);
    ASSERT_EQ(asked.size(), 1);
    // The question is just the enterprise and the user, 4 bytes each.
    ASSERT_EQ(asked[0].size(), 8);
    EXPECT_EQ(testbody::Int(asked[0], 0), kCorp);
    EXPECT_EQ(testbody::Int(asked[0], 4), 1001);
    const QByteArray stored = client->Bodies(CMD_SET_USER_INFO, from)[0];
    // 88 bytes of head and three entries of 64, two of the enterprise and one personal.
    ASSERT_EQ(stored.size(), 88 + 64 * 3);
    EXPECT_EQ(testbody::Int(stored, 80), 2);
    EXPECT_EQ(testbody::Int(stored, 84), 1);

    // Reply 38 gives new send lists the stored signature.
    EXPECT_TRUE(testlink::WaitUntil([&] {
        // The client keeps the login reply as raw bytes and takes the default text for new send
        // lists from it. The stored signature therefore has to be written into those bytes, at
        // kDefaultTextAt.
        return platform::ReadWide(client->frame->m_loginReply.data() + replies::kDefaultTextAt, 30)
            == QStringLiteral("【新签名】");
    }));
    EXPECT_EQ(desk->Find(1001)->signature, QStringLiteral("【新签名】"));
}

TEST_F(SelfServiceSession, AUserWithoutTheEnterpriseRightsSendsItsListBackUnchanged)
{
    LogIn(QStringLiteral("pub"), QStringLiteral("p1"));   // RIGHT_SEND without RIGHT_SEND_ACCOUNTS
    GiveForwarding(1004);
    // Taken before the dialog opens, so the comparison is with what the desk held before the
    // client stored anything.
    const QByteArray reply = desk->UserInfo(1004);
    OnDialog<DLG_MsgSetup>([](DLG_MsgSetup* dialog) {
        EXPECT_EQ(dialog->CorpList()->GetItemCount(), 0);
        dialog->OnOK();
    });
    client->frame->OnCommand(shell::cmd::ID_USER_INFO);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !client->Bodies(CMD_SET_USER_INFO, from).isEmpty(); }, 20000));
    const QByteArray stored = client->Bodies(CMD_SET_USER_INFO, from)[0];
    ASSERT_EQ(stored.size(), 88 + 64 * 3);
    EXPECT_EQ(testbody::Int(stored, 80), 2);
    // The two enterprise entries are compared byte for byte, from 332 in the reply and from 88 in
    // the request.
    EXPECT_EQ(stored.mid(88, 128), reply.mid(332, 128));
    // The request has arrived at this point, but the exchange may still be running. The desk is
    // read only after the client has settled.
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(desk->Find(1004)->corpEntries.size(), 2u);
}

TEST_F(SelfServiceSession, PushedPersonalSettingsAreReviewedAndStored)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    // This dialog is opened by the platform's push and not by a command, so its handler must be
    // waiting before the push goes out.
    OnDialog<DLG_MsgSetup2>([](DLG_MsgSetup2* dialog) {
        EXPECT_EQ(dialog->List()->GetItemCount(), 0);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_MsgSetup2::IDC_MOBILE)->setText(QStringLiteral("13912345678"));
        dialog->OnOK();
    });
    standin::PushPersonalSettings(client->server, *desk, 1001);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !client->Bodies(CMD_SET_PERSONAL_SETTINGS, from).isEmpty(); }, 20000));
    const QByteArray stored = client->Bodies(CMD_SET_PERSONAL_SETTINGS, from)[0];
    // The account has no forwarding entries, so the request is the 272-byte head alone.
    ASSERT_EQ(stored.size(), 272);
    EXPECT_EQ(testbody::Int(stored, 4), 1001);
    // Reply 103 with a new mobile: the client keeps it.
    EXPECT_TRUE(testlink::WaitUntil([&] { return client->frame->m_strOwnMobile == QStringLiteral("13912345678"); }));
}

TEST_F(SelfServiceSession, AChangedPasswordIsSentEncipheredAndRemembered)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    // Decides whether a new password also goes into the settings file. The test turns it off later
    // to see the other case.
    client->frame->Settings().SavePassword = 1;
    const auto change = [&](const QString& old, const QString& fresh) {
        // The handler copies `old` and `fresh`, as it may run after the call that passed them has
        // returned.
        OnDialog<DLG_Passwd>([=](DLG_Passwd* dialog) {
            platform::GetDlgItem<QLineEdit>(dialog, DLG_Passwd::IDC_OLD)->setText(old);
            platform::GetDlgItem<QLineEdit>(dialog, DLG_Passwd::IDC_NEW)->setText(fresh);
            platform::GetDlgItem<QLineEdit>(dialog, DLG_Passwd::IDC_REPEAT)->setText(fresh);
            if (fresh == QStringLiteral("Abcdef12")) {
                testui::Shot(dialog, QStringLiteral("password.png"));
            }
            dialog->OnOK();
            // A refused change leaves the dialog open. Rejecting it ends the modal dialog, which
            // would otherwise keep the test waiting.
            if (dialog->isVisible())
                dialog->reject();
        });
        client->frame->OnCommand(shell::cmd::ID_CHANGE_PASSWORD);
    };

    change(QStringLiteral("demo123"), QStringLiteral("Abcdef12"));
    ASSERT_TRUE(testlink::WaitUntil([&] { return client->Bodies(CMD_CHANGE_PASSWORD, from).size() == 1; }, 20000));
    const QByteArray body = client->Bodies(CMD_CHANGE_PASSWORD, from)[0];
    // One byte, the user as 4 bytes, the login name as 16 wide characters and the password as 64:
    // 1 + 4 + 32 + 128 = 165. The fields are packed, so the user starts at offset 1.
    ASSERT_EQ(body.size(), 165);
    EXPECT_EQ(body[0], 1);
    EXPECT_EQ(testbody::Int(body, 1), 1001);
    EXPECT_EQ(platform::ReadWide(body.constData() + 5, 16), QStringLiteral("Admin"));
    // The enciphered text depends on the login name as well, so the same name is needed to read it
    // back.
    EXPECT_EQ(accounts::DecipherPassword(platform::ReadWide(body.constData() + 37, 64), QStringLiteral("Admin")),
              QStringLiteral("Abcdef12"));
    ASSERT_TRUE(testlink::WaitUntil([&] {
        const auto shown = Prompts::Recorded();
        return !shown.isEmpty() && shown.last().text == QStringLiteral("修改密码成功，请记住新的密码!");
    }, 20000));
    EXPECT_EQ(desk->Find(1001)->password, QStringLiteral("Abcdef12"));

    // The file remembers the new password ("save password" is on).
    ConnectionSettings settings{};
    AccountList remembered;
    // Reads the file again from disk instead of asking the client, so the check covers what the
    // next start would find.
    shell::LoadSettingsFile(client->frame->SettingsPath(), settings, remembered);
    ASSERT_FALSE(remembered.empty());
    EXPECT_EQ(shell::GetWide(remembered.front()->Password), QStringLiteral("Abcdef12"));

    // A second change checks against the new password: the old one is refused, the new one taken.
    const int before = int(Prompts::Recorded().size());
    change(QStringLiteral("demo123"), QStringLiteral("Bcdefg23"));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Prompts::Recorded().size() > before; }, 20000));
    EXPECT_EQ(Prompts::Recorded().last().text, QStringLiteral("原密码输入不正确，请检查!"));
    // With "save password" off the file keeps no password, the session still the new one.
    client->frame->Settings().SavePassword = 0;
    change(QStringLiteral("Abcdef12"), QStringLiteral("Bcdefg23"));
    // The total is 2 after three attempts. The attempt with the wrong old password was therefore
    // stopped in the client and sent nothing.
    ASSERT_TRUE(testlink::WaitUntil([&] { return client->Bodies(CMD_CHANGE_PASSWORD, from).size() == 2; }, 20000));
    // The password in memory is changed only once the platform has answered, so it has to be
    // waited for even though the request has been seen.
    ASSERT_TRUE(testlink::WaitUntil([&] {
        return shell::GetWide(client->frame->m_pCurrentAccount->Password) == QStringLiteral("Bcdefg23");
    }, 20000));
    EXPECT_EQ(desk->Find(1001)->password, QStringLiteral("Bcdefg23"));
    // Emptied so that front() below can only be an account from the second load.
    remembered.clear();
    shell::LoadSettingsFile(client->frame->SettingsPath(), settings, remembered);
    // The account itself stays in the file; only its password is left out.
    ASSERT_FALSE(remembered.empty());
    EXPECT_TRUE(shell::GetWide(remembered.front()->Password).isEmpty());
}

TEST_F(SelfServiceSession, ARefusedPasswordChangeKeepsTheRememberedPassword)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    // Makes the desk answer the next change with a failure. The entries below are the ones
    // accepted in the test above, so only the platform's answer differs.
    desk->SetPasswordResult(1);
    OnDialog<DLG_Passwd>([](DLG_Passwd* dialog) {
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Passwd::IDC_OLD)->setText(QStringLiteral("demo123"));
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Passwd::IDC_NEW)->setText(QStringLiteral("Abcdef12"));
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Passwd::IDC_REPEAT)->setText(QStringLiteral("Abcdef12"));
        dialog->OnOK();
    });
    client->frame->OnCommand(shell::cmd::ID_CHANGE_PASSWORD);
    ASSERT_TRUE(testlink::WaitUntil([&] {
        const auto shown = Prompts::Recorded();
        return !shown.isEmpty() && shown.last().text == QStringLiteral("修改密码失败，请检测!");
    }, 20000));
    // The old password has to stay in memory, since the platform still expects it and the next
    // change is checked against it.
    EXPECT_EQ(shell::GetWide(client->frame->m_pCurrentAccount->Password), QStringLiteral("demo123"));
}
