#include "TestEnv.h"
#include "lib/LinkHelpers.h"
#include "ui/NextModal.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/login/ui/DLG_Login.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"
#include "shell/ui/CMainFrame.h"
#include "standin/Handlers.h"
#include "standin/StandIn.h"
#include "standin/StandinLogin.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtEndian>
#include <gtest/gtest.h>

using dispatch::ReplyOwner;
using platform::Prompts;
using testlink::WaitUntil;

namespace {

// One account whose values all differ from zero where the frame is to take them over, except the
// role, and whose limit of 65 is accepted by the login dialog.
std::shared_ptr<const standin::LoginDirectory> SessionAccounts()
{
    auto directory = standin::LoginDirectory::FromJson(R"({"enterprises": [
      {"corpId": 100000, "companyFlags": 4, "accounts": [
        {"user": "Admin", "password": "pw", "userId": 55, "role": 0, "rights": "0x40100",
         "displayName": "演示", "enterpriseCredit": 5000, "userCredit": -1, "extension": {"maxSmsChars": 65, "userMobile": "13900000000",
         "altServer1": "alt1.example", "altServer2": "alt2.example:88"}}]}]})");
    EXPECT_TRUE(directory);
    return std::make_shared<const standin::LoginDirectory>(*directory);
}

// A frame as the program makes it, its start-up timer stopped so that the test runs it.
struct Session {
    standin::StandIn server;
    // A closed frame deletes itself. The guarded pointer then becomes null, which lets the
    // destructor and the tests see whether it still exists.
    QPointer<CMainFrame> frame;

    Session()
    {
        // A login opens the account's database, made from the template beside the program.
        testenv::EnsureShippedTemplate();
        EXPECT_TRUE(server.Listen());
        standin::InstallDefaultHandlers(server, SessionAccounts());
        frame = new CMainFrame;
        EXPECT_EQ(frame->Create(), 0);
        // Timer 1 starts the login. Left running, it could open the dialog before a test has set
        // its callback for it.
        frame->KillTimer(1);
        shell::SetWide(frame->Settings().Server, Address());
    }
    ~Session()
    {
        if (frame) {
            // Closing schedules a deferred delete, and with no event loop running it has to be
            // carried out by hand. This happens in the destructor body, while the server member is
            // still alive.
            frame->OnClose();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(server.Port()); }

    // Connects the frame's link directly, as after a login.
    void Connect()
    {
        // Without the login dialog nobody else makes the frame the owner, and replies would not
        // reach it.
        frame->GetSocket()->SetOwner(frame);
        ASSERT_TRUE(frame->GetSocket()->Connect(testlink::DirectTo(server.Port()), true));
        frame->m_strConnectedServer = Address();
    }
};

}  // namespace

TEST(MainFrameSession, LoginAtStartUpHandsTheResultsToTheFrame)
{
    Session s;
    testui::OnNextModal([](QDialog* dialog) {
        ASSERT_TRUE(qobject_cast<DLG_Login*>(dialog));
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Login::IDC_PASSWORD)->setText(QStringLiteral("pw"));
        platform::GetDlgItem<QPushButton>(dialog, DLG_Login::IDC_LOGIN)->click();
    });
    // Returns when the login is over: the dialog's modal loop runs inside this call.
    s.frame->OnTimer(1);
    // A login that ended without success closes the frame, so its pointer is checked before use.
    ASSERT_TRUE(s.frame);
    EXPECT_TRUE(s.frame->isVisible());
    EXPECT_EQ(s.frame->m_nUserID, 55);
    EXPECT_EQ(s.frame->m_nCorpID, 100000);
    EXPECT_EQ(s.frame->m_nRole, 0);
    EXPECT_EQ(s.frame->m_nRights, 0x40100);
    EXPECT_EQ(s.frame->m_strConnectedServer, s.Address());
    EXPECT_EQ(s.frame->Settings().CompanyFlags, 4);
    EXPECT_EQ(s.frame->m_loginReply[0], 0);
    // The reply is kept as raw bytes: byte 0 is 0 for an accepted login, and the user ID stands at
    // offset 9 as a little-endian number.
    EXPECT_EQ(qFromLittleEndian<int32_t>(s.frame->m_loginReply.data() + 9), 55);
    EXPECT_FALSE(s.frame->m_strLoginPasswordHex.isEmpty());
    EXPECT_EQ(s.frame->GetMaxSmsLength(), 65);
    EXPECT_EQ(s.frame->m_strOwnMobile, QStringLiteral("13900000000"));
    EXPECT_EQ(shell::GetWide(s.frame->Settings().AltServer1), QStringLiteral("alt1.example"));
    EXPECT_EQ(shell::GetWide(s.frame->Settings().AltServer2), QStringLiteral("alt2.example:88"));
    EXPECT_EQ(s.frame->GetSocket()->Owner(), s.frame.data());
    EXPECT_EQ(s.frame->GetSocket()->UserId(), 55u);
    // Rights of the account (RIGHT_SEND and RIGHT_RESTRICT_VIEW).
    EXPECT_TRUE(s.frame->CheckRight(UserRights::RIGHT_SEND, true));
    EXPECT_TRUE(s.frame->IsNumberHidden());
    // With false as the second argument a missing right is answered silently; with true, as below,
    // the user is told. Two missing rights in one call still give a single prompt.
    EXPECT_FALSE(s.frame->CheckRight(UserRights::RIGHT_ACCOUNTS, false));
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_FALSE(s.frame->CheckRight(UserRights::RIGHT_ACCOUNTS | UserRights::RIGHT_BILLS, true));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("权限不足"));

    // From now on the frame owns the link's replies: a keep-alive goes out and its answer
    // comes back to the frame, stopping the watchdog.
    // (The requests that follow the login are answered first.)
    ASSERT_TRUE(WaitUntil([&] { return !s.frame->Timers().IsArmed(3); }));
    const int before = s.server.RequestCount();
    // The keep-alive carries the tick count, lowest byte first, so 0x01020304 has to appear as 04
    // 03 02 01 in the body.
    platform::Clock::Freeze(QDateTime::currentDateTime(), 0x01020304);
    s.frame->OnTimer(2);
    EXPECT_EQ(s.frame->Timers().Interval(3), 90000);
    ASSERT_TRUE(s.server.WaitForRequests(before + 1));
    // Requests are kept in order of arrival, so the index equal to the old count is the one just
    // sent.
    const standin::Request keepAlive = s.server.Requests()[before];
    EXPECT_EQ(keepAlive.head.Command, CMD_KEEPALIVE);
    EXPECT_EQ(keepAlive.head.UserId, 55u);
    EXPECT_EQ(keepAlive.body, QByteArray("\x04\x03\x02\x01", 4));
    ASSERT_TRUE(WaitUntil([&] { return !s.frame->Timers().IsArmed(3); }));
    EXPECT_EQ(s.frame->PaneText(CMainFrame::PANE_MESSAGE), QStringLiteral("成功接收到服务器返回!"));
}

TEST(MainFrameSession, CancelledLoginClosesTheFrame)
{
    Session s;
    testui::OnNextModal([](QDialog* dialog) { dialog->reject(); });
    s.frame->OnTimer(1);
    // The frame has only been marked for deletion so far; this carries it out, and the guarded
    // pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.frame.isNull());
}

TEST(MainFrameSession, SendRequestArmsTimersAndPicksThePathByCode)
{
    Session s;
    s.Connect();
    // 255 and 256 lie on both sides of the boundary at which the frame changes its way of sending.
    EXPECT_TRUE(s.frame->SendRequest(255, QByteArray("ab")));
    EXPECT_EQ(s.frame->Timers().Interval(2), 100000);
    // The watchdog is the shorter of the two, so a missing answer is noticed 10 s before the next
    // keep-alive would be due.
    EXPECT_EQ(s.frame->Timers().Interval(3), 90000);
    EXPECT_EQ(s.frame->PaneText(CMainFrame::PANE_MESSAGE), QStringLiteral("正在向服务器发出请求..."));
    EXPECT_TRUE(s.frame->SendRequest(256, QByteArray("ab")));
    ASSERT_TRUE(s.server.WaitForRequests(2));
    const auto requests = s.server.Requests();
    EXPECT_EQ(requests[0].head.Command, 255u);
    EXPECT_EQ(requests[1].head.Command, 256u);
    // Apart from the code, both paths give the same head.
    EXPECT_EQ(requests[0].rawHead.mid(4), requests[1].rawHead.mid(4));
    EXPECT_EQ(requests[1].body, QByteArray("ab"));
}

TEST(MainFrameSession, RepliesReachTheirOwnersAndOthersAreDropped)
{
    Session s;
    s.Connect();
    std::vector<uint32_t> mainFrame;
    std::vector<std::pair<int32_t, int32_t>> service;
    s.frame->Router().Register(ReplyOwner::MainFrame, dispatch::HeadHandler([&](const dispatch::Reply& r) {
        ASSERT_TRUE(r.head);
        EXPECT_EQ(r.head->Command, r.code);
        mainFrame.push_back(r.code);
    }));
    s.frame->Router().Register(ReplyOwner::MainFrameService,
                               dispatch::BlockHandler([&](const dispatch::ReplyBlock& b, QByteArrayView) {
                                   service.emplace_back(b.Code, b.BodyLength);
                               }));
    for (uint32_t code : {2u, 2006u, 300u, 2011u, 100u})
        s.server.Script(code, {{standin::Reply::Packet(code, QByteArray(7, 'x'))}});
    // 2 belongs to the main frame and 2011 to its service; 2006 and 300 reach neither of the two
    // handlers.
    for (uint32_t code : {2u, 2006u, 300u, 2011u}) {
        s.frame->SendRequest(code, {});
        // Holds for the dropped replies as well: an answer that nobody handles still proves that
        // the server is there.
        ASSERT_TRUE(WaitUntil([&] { return !s.frame->Timers().IsArmed(3); })) << code;
        EXPECT_EQ(s.frame->PaneText(CMainFrame::PANE_MESSAGE), QStringLiteral("成功接收到服务器返回!"));
    }
    EXPECT_EQ(mainFrame, std::vector<uint32_t>{2});
    ASSERT_EQ(service.size(), 1u);
    // The length counts the seven bytes of the body, without the head.
    EXPECT_EQ(service[0], std::make_pair(int32_t(2011), int32_t(7)));

    // The channel-change flag is cleared by a main-frame reply.
    s.frame->m_bChangingChannel = 1;
    s.server.Script(2, {{standin::Reply::Packet(2, {})}});
    s.frame->SendRequest(2, {});
    // The first entry comes from the loop above, so the second one is this reply.
    ASSERT_TRUE(WaitUntil([&] { return mainFrame.size() == 2; }));
    EXPECT_EQ(s.frame->m_bChangingChannel, 0);
    // Socket errors leave everything to the watchdog.
    EXPECT_EQ(s.frame->OnSocketError(1, 0), 1);
}

TEST(MainFrameSession, WatchdogReconnectsAndSendsKeepAlive)
{
    Session s;
    s.Connect();
    s.frame->SendRequest(2, {});   // no answer comes
    ASSERT_TRUE(s.server.WaitForRequests(1));
    // Stands for 90 s without an answer. The handler reconnects, sends a keep-alive and arms
    // itself again, so that a dead new connection is noticed too.
    s.frame->OnTimer(3);
    EXPECT_EQ(s.frame->PaneText(CMainFrame::PANE_MESSAGE), QStringLiteral("网络超时，正在重连..."));
    EXPECT_EQ(s.frame->Timers().Interval(3), 90000);
    ASSERT_TRUE(s.server.WaitForRequests(2));
    const standin::Request again = s.server.Requests()[1];
    EXPECT_EQ(again.head.Command, CMD_KEEPALIVE);
    EXPECT_NE(again.connection, s.server.Requests()[0].connection);   // a new connection
}

TEST(MainFrameSession, SynchronousRequestWaitsForEveryPiece)
{
    Session s;
    s.Connect();
    int pieces = 0;
    std::vector<int> flagSeen;
    s.frame->Router().Register(ReplyOwner::MainFrame, dispatch::HeadHandler([&](const dispatch::Reply& r) {
        flagSeen.push_back(s.frame->m_bSyncWait);
        // The wait dialog is to be fed while a synchronous request runs. The handler reports 1, 2
        // and 3 of 3, and the last one completes the dialog, which ends the request with IDOK.
        if (r.code == CMD_SYNC_USERS && s.frame->m_bSyncWait)
            s.frame->WaitDialog()->SetProgress(3, ++pieces);
    }));
    // One request is answered with three packets, so the call must not return after the first.
    s.server.Script(CMD_SYNC_USERS, {{standin::Reply::Packet(CMD_SYNC_USERS, "1"), standin::Reply::Packet(CMD_SYNC_USERS, "2"),
                                      standin::Reply::Packet(CMD_SYNC_USERS, "3")}});
    testui::OnNextModal([](QDialog*) {});   // only the guard against a hang
    EXPECT_EQ(s.frame->SendSynchronousRequest(CMD_SYNC_USERS, QByteArray(4, '\0')), platform::IDOK);
    EXPECT_EQ(pieces, 3);
    EXPECT_EQ(flagSeen, (std::vector<int>{1, 1, 1}));
    // The flag is 1 while the pieces come in and has to be cleared afterwards, or later replies
    // would be taken for pieces of a wait that is over.
    EXPECT_EQ(s.frame->m_bSyncWait, 0);

    // No answer: the user gives up.
    QString caption;
    testui::OnNextModal([&](QDialog* d) {
        caption = d->windowTitle();
        d->reject();
    });
    EXPECT_EQ(s.frame->SendSynchronousRequest(CMD_SYNC_USERS, QByteArray(4, '\0'), QStringLiteral("正在上传地址本,请稍候...")),
              platform::IDCANCEL);
    EXPECT_EQ(caption, QStringLiteral("正在上传地址本,请稍候..."));
    // Giving up must clear the flag just as completion does.
    EXPECT_EQ(s.frame->m_bSyncWait, 0);
}
