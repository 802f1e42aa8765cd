#pragma once
// A client and the platform stand-in in one process: the stand-in serves an enterprise with a
// small public book; the frame is made as the program makes it and logs in through its own
// start-up timer, the login dialog filled in by the test.
#include "TestEnv.h"
#include "lib/LinkHelpers.h"
#include "ui/ModalWatch.h"
#include "ui/NextModal.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/ui/DLG_Login.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "standin/Handlers.h"
#include "standin/StandIn.h"
#include "standin/StandinLogin.h"
#include "standin/StandinPublicBook.h"
#include "standin/StandinReplies.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace sessiontest {

// Steps a test takes while the client runs, also inside the client's modal dialogs: each
// action runs once its condition holds and the steps before it have run (polled every 5 ms
// from the event loop).
class Steps {
public:
    Steps()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    void Then(std::function<bool()> when, std::function<void()> act) { m_steps.push_back({std::move(when), std::move(act)}); }
    bool Done() const { return m_steps.empty(); }

private:
    void Poll()
    {
        if (m_busy || m_steps.empty() || !m_steps.front().first())
            return;
        const std::function<void()> act = std::move(m_steps.front().second);
        m_steps.pop_front();
        m_busy = true;
        act();
        m_busy = false;
    }
    QTimer m_poll;
    std::deque<std::pair<std::function<bool()>, std::function<void()>>> m_steps;
    bool m_busy = false;
};

inline const QByteArray kData = R"json({"enterprises": [
  {"corpId": 100000, "companyFlags": "0x4",
   "publicBook": {"pieceSize": 3,
     "groups": [{"userId": 11, "code": "(", "name": "销售部"}, {"userId": 12, "code": "((", "name": "华北区"},
                {"userId": 14, "code": ")", "name": "技术部"}],
     "contacts": [{"userId": 101, "group": "((", "name": "张伟", "sex": "男", "mobile": "13800138001",
                   "company": "北京星辰贸易", "birthday": "1985-03-12"},
                  {"userId": 102, "group": "(", "name": "王芳", "sex": "女", "mobile": "13800138002"},
                  {"userId": 103, "group": ")", "name": "赵磊", "mobile": "13600136006"},
                  {"userId": 104, "group": "", "name": "吴敏", "mobile": "13500135009"}]},
   "accounts": [
     {"user": "Admin", "password": "demo123", "userId": 1001, "role": 0, "rights": "0x1BF7FF",
      "displayName": "演示管理员", "edition": 2, "enterpriseCredit": 10000, "userCredit": -1},
     {"user": "staff", "password": "s1", "userId": 1002, "role": 2, "rights": "0x3C583", "publicGroup": 11,
      "displayName": "演示员工", "enterpriseCredit": 500, "userCredit": 150},
     {"user": "lost", "password": "l1", "userId": 1003, "role": 2, "rights": "0x3C583", "publicGroup": 99,
      "userCredit": -1},
     {"user": "pub", "password": "p1", "userId": 1004, "role": 2, "rights": "0x103", "userCredit": -1}]},
  {"corpId": 200000, "publicBook": {"migrationNeeded": true},
   "accounts": [
     {"user": "Admin", "password": "a2", "userId": 2001, "role": 0, "rights": "0x1BF7FF", "enterpriseCredit": 9999,
      "userCredit": -1},
     {"user": "clerk", "password": "c2", "userId": 2002, "role": 2, "rights": "0x3C583", "userCredit": -1}]}]})json";

// The stand-in serving `data` on a free port; returns its public books.
inline std::shared_ptr<standin::PublicBookDirectory> Serve(standin::StandIn& server, const QByteArray& data = kData)
{
    EXPECT_TRUE(server.Listen());
    auto accounts = standin::LoginDirectory::FromJson(data);
    auto directory = standin::PublicBookDirectory::FromJson(data);
    EXPECT_TRUE(accounts && directory);
    auto books = std::make_shared<standin::PublicBookDirectory>(std::move(*directory));
    standin::InstallDefaultHandlers(server, std::make_shared<const standin::LoginDirectory>(std::move(*accounts)), books);
    return books;
}

// Fills in the next login dialog and presses 登 录; the dialog stays up while the login runs.
inline void AnswerLogin(int corp, const QString& user, const QString& password)
{
    testui::ModalExpectation login = testui::NextOf<DLG_Login>(
        [=](DLG_Login* dialog) {
            platform::GetDlgItem<QLineEdit>(dialog, DLG_Login::IDC_CORP_ID)->setText(QString::number(corp));
            platform::GetDlgItem<QComboBox>(dialog, DLG_Login::IDC_USER_NAME)->setEditText(user);
            platform::GetDlgItem<QLineEdit>(dialog, DLG_Login::IDC_PASSWORD)->setText(password);
            platform::GetDlgItem<QPushButton>(dialog, DLG_Login::IDC_LOGIN)->click();
        },
        QStringLiteral("AnswerLogin"), 20000);
    login.closeWithinMs = 60000;
    testui::ExpectModal(std::move(login));
}

// Where the tests on the frozen program clock start.
inline const QDateTime kStart(QDate(2026, 3, 12), QTime(9, 0, 0));

struct Client {
    standin::StandIn server;
    std::shared_ptr<standin::PublicBookDirectory> books;
    QPointer<CMainFrame> frame;

    explicit Client(const QByteArray& data = kData)
    {
        testenv::EnsureShippedTemplate();
        books = Serve(server, data);
        frame = new CMainFrame;
        EXPECT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        shell::SetWide(frame->Settings().Server, Address());
    }
    ~Client()
    {
        if (frame) {
            frame->OnClose();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(server.Port()); }

    // Runs the start-up timer with the login dialog filled in; the sequence after the login
    // runs to its end (or until it closes the program).
    void LogIn(int corp, const QString& user, const QString& password)
    {
        AnswerLogin(corp, user, password);
        frame->OnTimer(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A login whose sequence ran to its end with every request answered.
    bool LogInSettled(int corp, const QString& user, const QString& password)
    {
        LogIn(corp, user, password);
        return frame && Settled();
    }

    // Waits until the frame has taken every answer to the requests that end the login (keywords,
    // blacklist, notice, update list, server time): the stand-in answers a request as it records
    // it, and a marked blacklist pushed after the last of them comes back in order behind them.
    // The blacklist is empty again afterwards, as the stand-in's own answer leaves it.
    bool LoginRepliesTaken()
    {
        return testlink::WaitUntil([&] { return Codes().contains(CMD_SERVER_TIME); }) && EverythingSentTaken();
    }

    // Waits until the stand-in has `count` requests from request `from` on and the frame has
    // taken every answer to them and every reply pushed before (as LoginRepliesTaken does). Any
    // reply counts for Settled, an unasked one too; this waits for the answers themselves.
    bool RepliesTaken(int from, int count)
    {
        return testlink::WaitUntil([&] { return server.RequestCount() >= from + count; }) && EverythingSentTaken();
    }

    // Waits until the frame has taken everything the stand-in sent so far: a marked blacklist
    // pushed now comes back in order behind it. The blacklist is empty again afterwards.
    bool EverythingSentTaken()
    {
        const QString marker = QStringLiteral("00000000000");
        server.Push(standin::Reply::Packet(CMD_GET_BLOCKED_NUMBERS, standin::BlockedNumbersBody({marker})));
        if (!testlink::WaitUntil([&] { return frame && frame->m_blockedNumberSet.contains(marker); }))
            return false;
        server.Push(standin::Reply::Packet(CMD_GET_BLOCKED_NUMBERS, standin::BlockedNumbersBody({})));
        return testlink::WaitUntil([&] { return frame && frame->m_blockedNumberSet.isEmpty(); });
    }

    // Waits until every request sent so far has its answer (the watchdog is off).
    bool Settled() { return testlink::WaitUntil([&] { return frame && !frame->Timers().IsArmed(3); }); }

    // The bodies of the requests `code` that the server got from request `from` on.
    QList<QByteArray> Bodies(uint32_t code, int from = 0) const
    {
        QList<QByteArray> out;
        const QList<standin::Request> requests = server.Requests();
        for (qsizetype i = from; i < requests.size(); ++i) {
            if (requests[i].head.Command == code)
                out << requests[i].body;
        }
        return out;
    }

    QList<uint32_t> Codes(int from = 0) const
    {
        QList<uint32_t> codes;
        const QList<standin::Request> requests = server.Requests();
        for (qsizetype i = from; i < requests.size(); ++i)
            codes.append(requests[i].head.Command);
        return codes;
    }

    // Moves the program clock and runs the frame's timers that came due, as the event loop would.
    std::vector<unsigned> Pass(int64_t ms)
    {
        platform::Clock::Advance(ms);
        return frame->Timers().FireDue();
    }

    int Count(const QString& sql)
    {
        CAdoRecordSet rs(frame->GetDatabase());
        if (!rs.Open(sql))
            return -1;
        int32_t n = -1;
        rs.GetCollect(0, n);
        return n;
    }
};

}  // namespace sessiontest
