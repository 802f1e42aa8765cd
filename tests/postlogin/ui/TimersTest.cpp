// The session's timers on the program clock: keep-alive, the reply watchdog with its
// reconnect, the after-login checks, the notice scroller and the upload pump.
#include "SessionFixture.h"
#include "standin/StandinReplies.h"

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"

#include <QtEndian>

namespace Clock = platform::Clock;
using platform::Prompts;
using sessiontest::Client;
using sessiontest::kStart;
using testlink::WaitUntil;

namespace {

// Logs in on the frozen clock and waits until the sequence's requests are answered.
void LogInAt(Client& c, const char* user = "Admin", const char* password = "demo123")
{
    // A notice without text: its scroller (timer 10) would run beside the timers here.
    c.server.SetHandler(CMD_GET_NOTICE, [](standin::StandIn&, const standin::Request&) {
        return QList<standin::Reply>{
            standin::Reply::Packet(CMD_GET_NOTICE, standin::NoticeBody({}, QStringLiteral("http://127.0.0.1/")))};
    });
    Clock::Freeze(kStart, 5000);
    ASSERT_TRUE(c.LogInSettled(100000, QString::fromUtf8(user), QString::fromUtf8(password)));
}

}  // namespace

TEST(PostLoginTimers, KeepAliveOnlyAfterAHundredSecondsWithoutRequests)
{
    Client c;
    LogInAt(c);
    c.frame->KillTimer(4);
    const int after = c.server.RequestCount();

    EXPECT_TRUE(c.Pass(99999).empty());
    EXPECT_EQ(c.server.RequestCount(), after);
    EXPECT_EQ(c.Pass(1), std::vector<unsigned>{2});
    ASSERT_TRUE(c.server.WaitForRequests(after + 1));
    const standin::Request keepAlive = c.server.Requests()[after];
    EXPECT_EQ(keepAlive.head.Command, CMD_KEEPALIVE);
    EXPECT_EQ(keepAlive.head.UserId, 1001u);
    EXPECT_EQ(keepAlive.body, QByteArray::fromHex("289a0100"));   // 5000 + 100000 ms
    ASSERT_TRUE(c.Settled());

    // Every request starts the hundred seconds again.
    c.Pass(60000);
    c.frame->RequestNotice();
    ASSERT_TRUE(c.Settled());
    EXPECT_TRUE(c.Pass(60000).empty());
    EXPECT_EQ(c.Codes(after + 1), QList<uint32_t>{CMD_GET_NOTICE});
    EXPECT_EQ(c.Pass(40000), std::vector<unsigned>{2});
    ASSERT_TRUE(c.server.WaitForRequests(after + 3));
    EXPECT_EQ(c.Codes(after + 1), (QList<uint32_t>{CMD_GET_NOTICE, CMD_KEEPALIVE}));
}

TEST(PostLoginTimers, SilentServerReconnectsAndTheSessionGoesOnWithoutASecondLogin)
{
    Client c;
    LogInAt(c);
    c.frame->KillTimer(4);
    const int connectionsBefore = c.server.ConnectionCount();
    c.server.SetSilent(true);

    // The keep-alive gets no answer; ninety seconds later the watchdog reconnects.
    EXPECT_EQ(c.Pass(100000), std::vector<unsigned>{2});
    const int sent = c.server.RequestCount();
    EXPECT_TRUE(c.Pass(89999).empty());
    EXPECT_EQ(c.Pass(1), std::vector<unsigned>{3});
    EXPECT_EQ(c.frame->PaneText(CMainFrame::PANE_MESSAGE), QStringLiteral("网络超时，正在重连..."));
    ASSERT_TRUE(c.server.WaitForRequests(sent + 1));
    standin::Request again = c.server.Requests()[sent];
    EXPECT_EQ(again.head.Command, CMD_KEEPALIVE);
    EXPECT_EQ(again.head.UserId, 1001u);
    EXPECT_EQ(c.server.ConnectionCount(), connectionsBefore + 1);
    EXPECT_EQ(c.frame->Timers().Interval(3), 90000);

    // Still silent: another attempt every ninety seconds.
    EXPECT_EQ(c.Pass(90000), std::vector<unsigned>{3});
    ASSERT_TRUE(c.server.WaitForRequests(sent + 2));
    EXPECT_EQ(c.server.ConnectionCount(), connectionsBefore + 2);

    // The server answers again: the next attempt's keep-alive is answered on its new link.
    c.server.SetSilent(false);
    EXPECT_EQ(c.Pass(90000), std::vector<unsigned>{3});
    ASSERT_TRUE(c.Settled());
    EXPECT_EQ(c.frame->PaneText(CMainFrame::PANE_MESSAGE), QStringLiteral("成功接收到服务器返回!"));
    EXPECT_TRUE(c.frame->GetSocket()->IsLinkUp());

    // The session goes on: a request gets its answer, and nobody logged in twice.
    const int before = c.server.RequestCount();
    c.frame->RequestServerTime();
    ASSERT_TRUE(c.Settled());
    EXPECT_EQ(c.Codes(before), QList<uint32_t>{CMD_SERVER_TIME});
    const QList<uint32_t> all = c.Codes();
    EXPECT_EQ(all.count(CMD_LOGIN), 1);
    for (const standin::Request& r : c.server.Requests())
        EXPECT_EQ(r.head.UserId, r.head.Command == CMD_LOGIN ? 0u : 1001u);
}

TEST(PostLoginTimers, AfterLoginChecksBirthdaysWithBothBookRights)
{
    // 12 March: 张伟 of the public book has his birthday.
    const QString text = QStringLiteral("提示:今天你有客户生日！\r\n如需要查看详情，请在查看菜单里执行\"查找生日用户\"操作。");
    struct Case {
        const char* user;
        const char* password;
        bool told;
    };
    for (const Case& k : {Case{"Admin", "demo123", true}, Case{"pub", "p1", false}}) {
        Prompts::ResetScript();
        Client c;
        LogInAt(c, k.user, k.password);
        bool phoneBox = false;
        c.frame->Services().loadPhoneBox = [&] { return phoneBox = true; };
        EXPECT_TRUE(c.Pass(1999).empty());
        EXPECT_EQ(c.Pass(1), std::vector<unsigned>{4});
        EXPECT_FALSE(c.frame->Timers().IsArmed(4));
        // The enterprise has no phone box: nothing is loaded and no upload pump runs.
        EXPECT_FALSE(phoneBox);
        EXPECT_FALSE(c.frame->Timers().IsArmed(12));
        QStringList shown;
        for (const platform::PromptRecord& r : Prompts::Recorded())
            shown.append(r.text);
        EXPECT_EQ(shown.contains(text), k.told) << k.user;
    }
}

TEST(PostLoginTimers, BirthdayRangesAndTheServicesOfOtherParts)
{
    Client c;
    QStringList calls;
    postlogin::SessionServices& s = c.frame->Services();
    s.receivedSmsLoadSettings = [&](const ConnectionSettings&) { calls << QStringLiteral("settings"); };
    s.receivedSmsLoadList = [&] { calls << QStringLiteral("inbox"); };
    s.requestNotices = [&] { calls << QStringLiteral("notices"); };
    s.requestQueryCommands = [&] { calls << QStringLiteral("queries"); };
    s.pumpUpload = [&] { calls << QStringLiteral("upload"); };
    s.loadPhoneBox = [&] {
        calls << QStringLiteral("phone");
        return true;
    };
    LogInAt(c);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("settings"), QStringLiteral("inbox"), QStringLiteral("notices"),
                                  QStringLiteral("queries")}));
    EXPECT_EQ(c.frame->m_bSessionRunning.load(), 1);
    EXPECT_FALSE(c.frame->StartAutoBackup());   // the book copies were started once already

    // Birthdays in gaddress: 1985-03-12; ranges may run over the year's end.
    EXPECT_EQ(c.frame->FindBirthdays(3, 12, 3, 12, true, false), 1);
    EXPECT_EQ(c.frame->FindBirthdays(3, 1, 3, 11, true, false), 0);
    EXPECT_EQ(c.frame->FindBirthdays(12, 1, 3, 12, true, false), 1);
    EXPECT_EQ(c.frame->FindBirthdays(12, 1, 3, 11, true, false), 0);
    EXPECT_EQ(c.frame->FindBirthdays(3, 12, 3, 12, false, true), 0);

    // With the phone box switched on the after-login check loads it and starts the pump.
    std::memcpy(c.frame->m_loginReply.data() + 445, "\x04\x10\0\0", 4);   // COMPANY_PHONE_BOX
    c.frame->Settings().PhoneBoxEnabled = 1;
    calls.clear();
    c.frame->OnTimer(4);
    EXPECT_EQ(calls, QStringList{QStringLiteral("phone")});
    EXPECT_EQ(c.frame->Timers().Interval(12), 2000);
    c.frame->OnTimer(12);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("phone"), QStringLiteral("upload")}));
}

TEST(PostLoginTimers, NoticeScrollsInPaneOne)
{
    Client c;
    c.frame->StartNotice(QStringLiteral("通知"));
    EXPECT_EQ(c.frame->Timers().Interval(10), 350);
    const QString full = QString(30, QChar(0x3000)) + QStringLiteral("通知");
    c.frame->OnTimer(10);
    EXPECT_EQ(c.frame->PaneText(CMainFrame::PANE_NOTICE), full);
    c.frame->OnTimer(10);   // a full-width blank: two characters at once
    EXPECT_EQ(c.frame->PaneText(CMainFrame::PANE_NOTICE), full.mid(2));
}
