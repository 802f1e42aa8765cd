// A link that fails while the client waits: the server cut off in the middle of a download
// that the wait dialog awaits, and a server that answers the login late. The test clock
// stands for the seconds that pass.
#include "SessionFixture.h"

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"
#include "standin/StandinUsers.h"

#include <QApplication>
#include <QProgressBar>

#include <algorithm>
#include <utility>

namespace Clock = platform::Clock;
using platform::Prompts;
using sessiontest::Client;
using sessiontest::kStart;
using sessiontest::Steps;

namespace {

const QString kLinkFailed = QStringLiteral("网络连接中断，取服务器资料失败，请检查网络连接!");

// The next request `code` gets only the first piece of its answer; later ones get it whole.
void CutAfterFirstPiece(standin::StandIn& server, uint32_t code)
{
    const standin::Handler whole = server.HandlerFor(code);
    ASSERT_TRUE(whole);
    auto first = std::make_shared<bool>(true);
    server.SetHandler(code, [whole, first](standin::StandIn& s, const standin::Request& r) {
        QList<standin::Reply> replies = whole(s, r);
        if (std::exchange(*first, false))
            replies = replies.mid(0, 1);
        return replies;
    });
}

// The account list in pieces of one account.
void UsersOnePerPiece(standin::StandIn& server)
{
    auto accounts = standin::LoginDirectory::FromJson(sessiontest::kData);
    ASSERT_TRUE(accounts);
    standin::InstallUserList(server, std::make_shared<const standin::LoginDirectory>(std::move(*accounts)), 1);
}

// The wait dialog is up with the first of `pieces` pieces in.
bool FirstPieceIn(Client& c, int pieces)
{
    if (!c.frame)
        return false;
    DLG_GetUser* wait = c.frame->WaitDialog();
    return wait->IsRunning() && wait->ProgressBar()->maximum() == pieces && wait->ProgressBar()->value() == 1;
}

int Seen(const Client& c, uint32_t code)
{
    return int(c.Codes().count(code));
}

}  // namespace

TEST(LinkTrouble, ServerKilledDuringADownloadAndRestartedTheDownloadStartsOverAndCompletes)
{
    struct Case {
        const char* what;
        uint32_t code;
        int pieces;
        const char* table;   // holds every row of the download, each once
        int rows;
    };
    const Case cases[] = {
        {"public book", CMD_SYNC_PUBLIC_BOOK, 3, "gaddress", 7},
        {"account list", CMD_SYNC_USERS, 4, "users", 4},
    };
    for (const Case& k : cases) {
        Prompts::ResetScript();
        Clock::Freeze(kStart, 5000);
        Client c;
        const uint16_t port = c.server.Port();
        UsersOnePerPiece(c.server);
        CutAfterFirstPiece(c.server, k.code);

        // 8 s into the download the stand-in dies; it is started again on the same port, and
        // 90 s after the last piece the watchdog reconnects.
        int connections = 0;
        std::vector<unsigned> fired;
        Steps steps;
        steps.Then([&] { return FirstPieceIn(c, k.pieces); }, [&] {
            Clock::Advance(8000);
            c.server.Stop();
            connections = c.server.ConnectionCount();
        });
        steps.Then([&] { return !c.frame->GetSocket()->IsLinkUp(); }, [&] {
            ASSERT_TRUE(c.server.Listen(port));
            EXPECT_TRUE(c.Pass(81999).empty());
            fired = c.Pass(1);
        });
        ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123"))) << k.what;
        EXPECT_TRUE(steps.Done()) << k.what;
        EXPECT_EQ(fired, std::vector<unsigned>{3}) << k.what;

        // The stand-in saw the request again on a new connection, after the reconnect's
        // keep-alive, and the whole download came in without the user's help.
        EXPECT_EQ(Seen(c, k.code), 2) << k.what;
        const QList<standin::Request> requests = c.server.Requests();
        qsizetype again = -1;
        for (qsizetype i = 0; i < requests.size(); ++i)
            if (requests[i].head.Command == k.code)
                again = i;
        ASSERT_GT(again, 0);
        EXPECT_EQ(requests[again - 1].head.Command, CMD_KEEPALIVE) << k.what;
        EXPECT_EQ(requests[again].connection, connections + 1) << k.what;
        EXPECT_EQ(requests[again].body, requests[c.Codes().indexOf(k.code)].body) << k.what;
        const QString table = QString::fromUtf8(k.table);
        EXPECT_EQ(c.Count(QStringLiteral("select count(*) from %1").arg(table)), k.rows) << k.what;
        EXPECT_EQ(c.Count(QStringLiteral("select count(*) from (select distinct UserID from %1)").arg(table)), k.rows)
            << k.what;
        // The session went on: the requests after the download, no second login, no message.
        EXPECT_EQ(c.Codes().count(CMD_LOGIN), 1) << k.what;
        EXPECT_EQ(c.Codes().back(), CMD_SERVER_TIME) << k.what;
        EXPECT_EQ(c.frame->m_bLoginCompleted, 1) << k.what;
        EXPECT_TRUE(Prompts::Recorded().isEmpty()) << k.what;
        EXPECT_EQ(c.frame->m_bSyncWait, 0) << k.what;
    }
}

TEST(LinkTrouble, ADownloadWhoseLinkCannotBeHadAgainFailsWithAMessage)
{
    struct Case {
        const char* what;
        bool serverGone;   // else it takes the new connection but answers nothing
    };
    for (const Case& k : {Case{"connection refused", true}, Case{"no answer on the new link", false}}) {
        Prompts::ResetScript();
        Clock::Freeze(kStart, 5000);
        Client c;
        CutAfterFirstPiece(c.server, CMD_SYNC_PUBLIC_BOOK);
        int connections = 0;
        Steps steps;
        if (k.serverGone) {
            steps.Then([&] { return FirstPieceIn(c, 3); }, [&] { c.server.Stop(); });
            steps.Then([&] { return !c.frame->GetSocket()->IsLinkUp(); }, [&] { c.Pass(90000); });
        } else {
            steps.Then([&] { return FirstPieceIn(c, 3); }, [&] {
                c.server.SetSilent(true);
                connections = c.server.ConnectionCount();
                EXPECT_EQ(c.Pass(90000), std::vector<unsigned>{3});
            });
            // Sent again on the new link; ninety seconds of silence later the wait gives up.
            steps.Then([&] { return Seen(c, CMD_SYNC_PUBLIC_BOOK) == 2; }, [&] {
                EXPECT_EQ(c.server.ConnectionCount(), connections + 1);
                EXPECT_TRUE(c.Pass(89999).empty());
                EXPECT_EQ(c.Pass(1), std::vector<unsigned>{3});
            });
        }
        c.LogIn(100000, QStringLiteral("Admin"), QStringLiteral("demo123"));
        EXPECT_TRUE(steps.Done()) << k.what;

        // The wait ended as failed, the user was told, and (at login) the program closed.
        ASSERT_EQ(Prompts::Recorded().size(), 1) << k.what;
        const platform::PromptRecord told = Prompts::Recorded()[0];
        EXPECT_EQ(told.text, kLinkFailed) << k.what;
        EXPECT_EQ(told.caption, QStringLiteral("失败")) << k.what;
        EXPECT_EQ(told.type & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING)) << k.what;
        EXPECT_TRUE(c.frame.isNull()) << k.what;
        EXPECT_EQ(c.Codes().back(), CMD_SYNC_PUBLIC_BOOK) << k.what;
    }
}

TEST(LinkTrouble, ServerAnsweringTheLoginLateLetsTheUserInOnTheFirstReply)
{
    Prompts::ResetScript();
    Clock::Freeze(kStart, 5000);
    Client c;
    c.server.SetReplyDelay(CMD_LOGIN, 11000);

    // Ten seconds without a reply: the dialog says so and waits 3 s before the next attempt;
    // the reply comes a second later.
    std::vector<unsigned> fired;
    QString title;
    std::optional<int> retry;
    Steps steps;
    steps.Then([&] { return qobject_cast<DLG_Login*>(QApplication::activeModalWidget()) && c.server.RequestCount() == 1; },
               [&] {
                   auto* dialog = qobject_cast<DLG_Login*>(QApplication::activeModalWidget());
                   Clock::Advance(10000);
                   fired = dialog->Timers()->FireDue();
                   title = dialog->windowTitle();
                   retry = dialog->Timers()->Interval(DLG_Login::TIMER_CONNECT);
                   Clock::Advance(1000);
               });
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    EXPECT_TRUE(steps.Done());
    EXPECT_NE(std::find(fired.begin(), fired.end(), unsigned(DLG_Login::TIMER_REPLY)), fired.end());
    EXPECT_EQ(title, QStringLiteral("登录到Ostrel短信平台 登录短信服务器超时!"));
    EXPECT_EQ(retry, 3000);

    // Logged in on that reply: one login request, and the session as after any login.
    EXPECT_EQ(c.Codes().count(CMD_LOGIN), 1);
    EXPECT_EQ(c.frame->m_nUserID, 1001);
    EXPECT_EQ(c.frame->m_bLoginCompleted, 1);
    EXPECT_TRUE(c.frame->isVisible());
    EXPECT_EQ(c.Codes().back(), CMD_SERVER_TIME);
}
