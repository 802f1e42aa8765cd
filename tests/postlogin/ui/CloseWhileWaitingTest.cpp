// The main window asked to close (by the server, a command, the tray or the window manager)
// while one of the client's nested loops runs: a message box, a modal dialog or a synchronous
// wait. The code that runs the loop goes on with the window once the loop returns, so the
// window must still be there then; the close follows, and the client ends cleanly.
#include "postlogin/ui/SessionFixture.h"

#include "platform/Prompt.h"
#include "platform/ui/PromptUi.h"
#include "shell/ShellCommands.h"
#include "standin/StandinReplies.h"
#include "ui/ModalWatch.h"

#include <QDialog>

using platform::Prompts;
using sessiontest::Client;

namespace {

struct Route {
    const char* name;
    std::function<void(Client&)> ask;
};

struct Loop {
    const char* name;
    // Runs the loop from the test's own level and returns once it has returned.
    std::function<void(Client&)> run;
};

const Route kRoutes[] = {
    {"the server ends the session",
     [](Client& c) { c.server.Push(standin::Reply::Packet(CMD_FORCED_LOGOUT, standin::LogoutBody(1001, 0, 0))); }},
    {"the exit command", [](Client& c) { c.frame->OnCommand(shell::cmd::ID_APP_EXIT); }},
    {"the tray's exit", [](Client& c) { c.frame->OnCommand(shell::cmd::ID_TRAY_EXIT); }},
    {"the window manager", [](Client& c) { c.frame->close(); }},
};

const Loop kLoops[] = {
    {"a message box",
     [](Client& c) {
         platform::QtPromptBackend shown;
         Prompts::SetBackend(&shown);
         Prompts::SetScripted(false);
         Prompts::MessageBox(c.frame, QStringLiteral("一个问题"), QStringLiteral("提问"), platform::MB_YESNO);
         Prompts::SetScripted(true);
         Prompts::SetBackend(nullptr);
     }},
    {"a modal dialog", [](Client& c) { c.frame->OnCommand(shell::cmd::ID_APP_ABOUT); }},
    {"a synchronous wait",
     [](Client& c) {
         c.server.SetSilent(true);
         c.frame->SendSynchronousRequest(CMD_GET_USER_INFO, QByteArray(8, '\0'), QStringLiteral("正在等待..."));
         c.server.SetSilent(false);
     }},
};

}  // namespace

TEST(CloseWhileWaiting, TheWindowOutlivesEveryLoopOfOursAndClosesAfterwards)
{
    for (const Route& route : kRoutes) {
        for (const Loop& loop : kLoops) {
            SCOPED_TRACE(std::string(route.name) + " while " + loop.name + " runs");
            Client c;
            ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
            ASSERT_TRUE(c.LoginRepliesTaken());
            const QPointer<CMainFrame> frame = c.frame;

            // Inside the loop: the close is asked for, then the loop ends once the window has
            // taken the request (and has waited with it).
            bool asked = false, waitedInside = false;
            testui::ModalExpectation inside;
            inside.helper = QStringLiteral("CloseWhileWaiting");
            inside.openWithinMs = 20000;
            inside.act = [&](QWidget* box) {
                if (!asked) {
                    asked = true;
                    route.ask(c);
                    return false;
                }
                if (!frame || !frame->IsCloseDeferred())
                    return false;
                waitedInside = frame->isVisible();
                qobject_cast<QDialog*>(box)->reject();
                return true;
            };
            testui::ExpectModal(std::move(inside));
            loop.run(c);

            // The loop has returned into a window that is still whole; the close comes next.
            ASSERT_TRUE(frame) << "the window was destroyed under the loop";
            EXPECT_EQ(testui::WaitingModals(), 0);
            EXPECT_TRUE(waitedInside);
            EXPECT_TRUE(testlink::WaitUntil([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !frame;
            }));
            // The session's link is closed with the window.
            const int link = c.server.Requests().constLast().connection;
            EXPECT_TRUE(testlink::WaitUntil(
                [&] { return !c.server.PushTo(link, standin::Reply::Packet(CMD_KEEPALIVE, QByteArray(4, '\0'))); }));
        }
    }
}
