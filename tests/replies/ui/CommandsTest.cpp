// The main frame's menu, toolbar and tray commands: what they send and when they are offered.
#include "postlogin/ui/SessionFixture.h"

#include "lib/ProgramOutput.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/des/Des.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/ShellCommands.h"
#include "shell/SettingsFile.h"
#include "shell/net/CommandCodes.h"
#include "shell/replies/FrameReplies.h"
#include "standin/StandinReplies.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace shell::cmd;
using platform::Prompts;
using sessiontest::Client;

TEST(FrameCommands, ThePasswordChangeSendsTheNewPasswordEncipheredWithTheUserName)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    // Requests of the login itself lie before this index, so Codes(from) lists only what the
    // commands below send.
    const int from = c.server.RequestCount();
    // Without its dialog the command sends nothing.
    c.frame->OnCommand(ID_CHANGE_PASSWORD);
    // The frame hands over the account with the user name filled in. The callback stores the new
    // password in it, and returning true lets the frame send the request.
    c.frame->Services().changePassword = [](_SM_User& account) {
        EXPECT_EQ(shell::GetWide(account.UserName), QStringLiteral("Admin"));
        shell::SetWide(account.Password, QStringLiteral("Xin-mima9"));
        return true;
    };
    c.frame->OnCommand(ID_CHANGE_PASSWORD);
    ASSERT_TRUE(c.server.WaitForRequests(from + 1));
    // Exactly one code is expected for two commands, which also proves that the first one, given
    // before the callback was set, sent nothing.
    EXPECT_EQ(c.Codes(from), QList<uint32_t>{CMD_CHANGE_PASSWORD});
    const QByteArray body = c.server.Requests().last().body;
    // 165 bytes are 1 + 4 + 16 * 2 + 64 * 2: the leading byte, the user ID, the name and the
    // cipher text in wide characters.
    ASSERT_EQ(body.size(), 165);
    EXPECT_EQ(body.left(5), QByteArray::fromHex("01e9030000"));
    EXPECT_EQ(platform::ReadWide(body.data() + 5, 16), QStringLiteral("Admin"));
    // The user name is the key, so decrypting with it must give back what the callback typed.
    EXPECT_EQ(CDes::DecryptText(platform::ReadWide(body.data() + 37, 64), QStringLiteral("Admin"), 8),
              QStringLiteral("Xin-mima9"));
}

TEST(FrameCommands, DialogRepliesSendWhatTheirDialogsReturn)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    CMainFrame& f = *c.frame;
    int from = c.server.RequestCount();
    // No dialog registered: logged, nothing sent.
    f.OnServerReply({CMD_GET_USER_INFO, nullptr, QByteArray(332, '\0')});
    f.OnServerReply({CMD_CHANNEL, nullptr, QByteArray(296, '\0')});
    // A request sent by mistake needs time to reach the server; without the wait the unchanged
    // count would prove little.
    QTest::qWait(100);
    EXPECT_EQ(c.server.RequestCount(), from);

    // A dialog callback answers with the body to send, or with nullopt when the user cancels. All
    // three are set here, so the replies below differ only in what their dialogs return.
    f.Services().userInfoDialog = [](QByteArrayView reply) -> std::optional<QByteArray> {
        EXPECT_EQ(reply.size(), 332);
        return QByteArray(88, 'h');
    };
    f.Services().channelDialog = [](QByteArrayView) -> std::optional<QByteArray> { return QByteArray(294, '\x7'); };
    f.Services().personalSettingsDialog = [](QByteArrayView) -> std::optional<QByteArray> { return std::nullopt; };
    f.OnServerReply({CMD_GET_USER_INFO, nullptr, QByteArray(332, '\0')});
    f.OnServerReply({CMD_PERSONAL_SETTINGS, nullptr, QByteArray(316, '\0')});   // cancelled
    f.OnServerReply({CMD_CHANNEL, nullptr, QByteArray(296, '\0')});
    ASSERT_TRUE(c.server.WaitForRequests(from + 2));
    // Two requests have arrived by now. The extra wait gives a third one, from the cancelled
    // dialog, the chance to show up.
    QTest::qWait(100);
    // The user info dialog's answer goes out under a code of its own, CMD_SET_USER_INFO, while the
    // channel's goes out under the code of the reply that opened it.
    EXPECT_EQ(c.Codes(from), (QList<uint32_t>{CMD_SET_USER_INFO, CMD_CHANNEL}));
    const QList<standin::Request> requests = c.server.Requests();
    EXPECT_EQ(requests[from].body, QByteArray(88, 'h'));
    const QByteArray channel = requests[from + 1].body;
    ASSERT_EQ(channel.size(), 294);
    // The dialog filled the whole body with 07, so these four bytes were written by the frame: a0
    // 86 01 00 is 100000, the enterprise number of the login. The next four still hold the
    // dialog's bytes, so nothing beyond the field is touched.
    EXPECT_EQ(channel.mid(20, 4), QByteArray::fromHex("a0860100"));
    EXPECT_EQ(channel.mid(24, 4), QByteArray(4, '\x7'));
}

TEST(FrameCommands, SendButtonsBeforeLoginAndTheWhiteListBySwitch)
{
    CMainFrame* f = new CMainFrame;
    ASSERT_EQ(f->Create(), 0);
    // Timer 1 is stopped so that its handler cannot act on the frame while the test sets rights
    // and user ID by hand.
    f->KillTimer(1);
    // Before login (user ID 0) the send buttons are offered whatever the rights.
    f->m_nRights = 0;
    f->UpdateCommandUI();
    EXPECT_TRUE(f->FindCommand(ID_TB_SEND_SMS)->isEnabled());
    EXPECT_TRUE(f->FindCommand(ID_TB_SEND_MMS)->isEnabled());
    EXPECT_TRUE(f->IsCommandEnabled(ID_TRAY_SEND_SMS));
    // After it, a send right is needed.
    f->m_nUserID = 1001;
    // The command states are worked out only on this call; changing m_nUserID or m_nRights
    // directly does not refresh them.
    f->UpdateCommandUI();
    EXPECT_FALSE(f->FindCommand(ID_TB_SEND_SMS)->isEnabled());
    EXPECT_FALSE(f->FindCommand(ID_TB_SEND_MMS)->isEnabled());
    f->m_nRights = 0x100;
    f->UpdateCommandUI();
    EXPECT_TRUE(f->FindCommand(ID_TB_SEND_MMS)->isEnabled());

    // The white list needs the accounts right and the extension's switch.
    f->m_nRights = 0x1BF7FF;
    f->m_nRole = 0;
    f->UpdateCommandUI();
    // The rights include 0x20, yet the command stays off because the extension's switch has not
    // arrived.
    EXPECT_FALSE(f->FindCommand(ID_WHITELIST)->isEnabled());
    EXPECT_FALSE(f->FindCommand(ID_CALL_TYPES)->isEnabled());   // no phone box
    // 70 is a length the frame accepts, so the extension is taken with its switch set to 1. The
    // test makes no UpdateCommandUI call here: handling the reply must refresh the commands.
    f->OnServerReply({CMD_LOGIN_EXTENSION, nullptr, standin::LoginExtensionBody(70, 1)});
    EXPECT_TRUE(f->FindCommand(ID_WHITELIST)->isEnabled());
    // Only bit 0x20 is taken away, giving 0x1BF7DF. The switch is still on, so this bit alone
    // turns the command off.
    f->m_nRights = 0x1BF7FF & ~0x20;
    f->UpdateCommandUI();
    EXPECT_FALSE(f->FindCommand(ID_WHITELIST)->isEnabled());
    f->OnClose();
    // No event loop runs here, so a deferred deletion must be delivered by hand for the frame to
    // go within this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(FrameCommands, DataMaintenanceEmptiesTheLogsSavesCompactionAndCloses)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    CAdoConnection* db = c.frame->GetDatabase();
    // One row goes into each log table, so a table that the command left out would still count 1
    // afterwards.
    for (const char* table : {"smslog", "mmslog", "faxlog"})
        ASSERT_TRUE(db->Execute(QStringLiteral("insert into %1 (SendID, SubTime) values (7, '2026-03-01 10:00:00')")
                                    .arg(QLatin1String(table))))
            << table;
    ASSERT_EQ(c.Count(QStringLiteral("select count(*) from faxlog")), 1);
    // Prompts recorded during the login are dropped, so that the one expected below can be counted
    // exactly.
    Prompts::ResetScript();

    // The handler must be set before the command: OnCommand does not return while its modal dialog
    // is open.
    testui::OnNextModal([](QDialog* dialog) { dialog->accept(); });
    c.frame->OnCommand(ID_DATA_MAINTENANCE);
    // The window is on its way out; the database is still the frame's until then.
    ASSERT_TRUE(c.frame);
    for (const char* table : {"smslog", "mmslog", "faxlog"})
        EXPECT_EQ(c.Count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0) << table;
    ConnectionSettings saved{};
    AccountList accounts;
    // The settings are read back from the file into fresh objects, which shows that the mark was
    // written to disk and not just changed in the frame's memory.
    shell::LoadSettingsFile(c.frame->SettingsPath(), saved, accounts);
    EXPECT_EQ(saved.CompactPending, 1);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("数据维护成功完成，现将退出本软件，请手工重新启动！"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("信息"));
    // Each round delivers pending deletions itself and then looks at c.frame, which turns null
    // once the window is destroyed.
    EXPECT_TRUE(testlink::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !c.frame;
    }));
}

TEST(FrameCommands, DataMaintenanceCancelledChangesNothing)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    ASSERT_TRUE(c.frame->GetDatabase()->Execute(QStringLiteral("insert into smslog (SendID, SubTime) values (7, '2026-03-01 10:00:00')")));
    Prompts::ResetScript();
    // Rejecting the dialog has to leave everything the accepted one changes: the log rows, the
    // compaction mark, the window and the prompts.
    testui::OnNextModal([](QDialog* dialog) { dialog->reject(); });
    c.frame->OnCommand(ID_DATA_MAINTENANCE);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from smslog")), 1);
    EXPECT_EQ(c.frame->Settings().CompactPending, 0);
    EXPECT_TRUE(c.frame && c.frame->isVisible());
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST(FrameCommands, TrayExitBeforeLoginQuitsWithoutAQuestion)
{
    CMainFrame* f = new CMainFrame;
    ASSERT_EQ(f->Create(), 0);
    f->KillTimer(1);
    // The command is given before exec() starts, so its request to quit must still take effect
    // once the loop runs.
    f->OnCommand(ID_TRAY_EXIT);
    // The program's loop ends at once (a stuck one would end with 7 after the time-out). The
    // guard goes with the test: left running, it would end a later test's event loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    delete f;
}

TEST(FrameCommands, TheWebPlatformOpensTheSignedAddressOnlyForAWebLink)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    QList<QUrl> opened;
    // The opener stands in for the desktop: it records the address and reports success, so no
    // browser is started.
    c.frame->SetUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    c.frame->m_strWebPlatform.clear();
    c.frame->OnCommand(ID_TB_WEB_PLATFORM);
    c.frame->m_strWebPlatform = QStringLiteral("file:///etc/passwd");
    c.frame->OnCommand(ID_TB_WEB_PLATFORM);
    // One check covers both attempts, the empty address and the file one: neither may reach the
    // opener.
    EXPECT_TRUE(opened.isEmpty());
    c.frame->m_strWebPlatform = QStringLiteral("http://work.example/in.asp");
    c.frame->OnCommand(ID_TB_WEB_PLATFORM);
    ASSERT_EQ(opened.size(), 1);
    // Just the parts up to the first two parameters are compared; the time stamp and the digest
    // after them change with the clock.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded).section(QLatin1Char('&'), 0, 1),
              QStringLiteral("http://work.example/in.asp?CorpID=100000&LoginName=Admin"));
    // The help file opens only when the installation has one.
    c.frame->OnCommand(ID_HELP_DOCUMENT);
    EXPECT_EQ(opened.size(), 1);
}

// With no browser to start, 工作平台 tells the user, and never shows the signed address.
TEST(FrameCommands, AWebPageThatCannotBeOpenedIsTold)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    int tried = 0;
    // Returning false reports that the page could not be opened, and the counter shows that the
    // frame tries once and does not repeat it.
    c.frame->SetUrlOpener([&](const QUrl&) {
        ++tried;
        return false;
    });
    c.frame->m_strWebPlatform = QStringLiteral("http://work.example/in.asp");
    Prompts::ResetScript();
    c.frame->OnCommand(ID_TB_WEB_PLATFORM);
    EXPECT_EQ(tried, 1);
    const QList<platform::PromptRecord> told = Prompts::Recorded();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(told[0].text, QStringLiteral("无法打开网页，请确认已安装浏览器。"));
    // The type combines button and icon flags, so the icon bits are masked out before the
    // comparison.
    EXPECT_EQ(told[0].type & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING));
}

// With no browser installed, 工作平台 and 电话助理 tell the user, and no form of the signed
// address reaches the program's output (Qt's messages, its standard output and error), neither
// when no opener is found nor when the desktop's opener finds no browser and says so.
TEST(FrameCommands, AWebPageWithoutABrowserIsToldAndItsAddressWrittenNowhere)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    // The clock stands still so that the stamp and digest computed here, with the stamp
    // 1212080509, are the very ones the frame puts into its link.
    platform::Clock::Freeze(QDateTime(QDate(2026, 12, 12), QTime(8, 5, 9)), 0);
    c.frame->m_strWebPlatform = QStringLiteral("http://work.example/in.asp");
    const QString stamp = replies::WebPlatformTimeStamp(platform::Clock::Now());
    const QString digest = replies::WebPlatformDigest(QStringLiteral("Admin"), stamp, c.frame->m_strLoginPasswordHex);
    const QUrl platformPage(replies::WebPlatformUrl(c.frame->m_strWebPlatform, 100000, QStringLiteral("Admin"), stamp, digest));
    const QUrl assistantPage(QStringLiteral("http://assist.example/p.aspx?u=55&sign=9F86D081884C7D659A2FEAA0C55AD015"));
    // The address starts after 8 bytes and has room for 128 wide characters, 264 bytes in all; the
    // rest stays zero.
    QByteArray assistantReply(8 + 128 * 2, '\0');
    platform::WriteWide(assistantReply.data() + 8, 128, assistantPage.toString());
    const struct {
        const char* name;
        std::function<void()> open;
        QStringList secrets;
    } commands[] = {
        {"工作平台", [&] { c.frame->OnCommand(ID_TB_WEB_PLATFORM); },
         {platformPage.toString(), QString::fromLatin1(platformPage.toEncoded()), digest}},
        {"电话助理",
         [&] {
             dispatch::ReplyBlock block;
             block.Code = int32_t(CMD_PHONE_ASSISTANT_LINK);
             block.BodyLength = int32_t(assistantReply.size());
             c.frame->OnServiceReply(block, assistantReply);
         },
         {assistantPage.toString(), QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015")}},
    };
    for (const auto& command : commands) {
        for (const bool opener : {false, true}) {
            SCOPED_TRACE(std::string(command.name) + (opener ? ", xdg-open finds no browser" : ", no opener"));
            testenv::NoBrowser none;
            // This substitute prints the address it was given to standard error and exits with 3,
            // so the test fails if the opener's own messages get through to the program's output.
            if (opener)
                none.AddProgram(QStringLiteral("xdg-open"), "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
            Prompts::ResetScript();
            testenv::ProgramOutput output;
            command.open();
            // The failure may be known only after a started program has ended, so the prompt is
            // waited for, up to 10 seconds.
            const bool told = QTest::qWaitFor([] { return !Prompts::Recorded().isEmpty(); }, 10000);
            // Capturing ends before the checks, so that their own failure messages are not caught
            // with the output under test.
            output.Stop();

            ASSERT_TRUE(told);
            const QList<platform::PromptRecord> shown = Prompts::Recorded();
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].caption, QStringLiteral("错误"));
            EXPECT_EQ(shown[0].text, QStringLiteral("无法打开网页，请确认已安装浏览器。"));
            for (const QString& secret : command.secrets)
                EXPECT_FALSE(output.Holds(secret)) << output.Dump();
        }
    }
}
