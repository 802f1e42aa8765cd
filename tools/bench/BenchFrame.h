#pragma once
// What the benchmarks of the client against the stand-in share: the stand-in on a thread of
// its own, a main frame set up as the login leaves it with its link up to the stand-in,
// the moment the stand-in takes a send's first request, waiting on the event loop, an SMS send
// list filled on such a frame, and one number read from the database.
#include "foundation/database/DatabasePassword.h"
#include "platform/Prompt.h"
#include "foundation/database/TemplateDatabase.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/net/LinkOptions.h"
#include "shell/net/ProcessSocket.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandIn.h"
#include "standin/StandinSms.h"
#include "Verdict.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

// A benchmark's run: a home folder of its own (PRAVLEN_HOME), the application on the
// offscreen platform, prompts scripted.
class OffscreenRun {
public:
    OffscreenRun(int& argc, char** argv) : m_ready(Prepare(m_home)), m_app(argc, argv)
    {
        platform::Prompts::SetScripted(true);
    }
    QString Home() const { return m_home.path(); }

private:
    static bool Prepare(const QTemporaryDir& home)
    {
        qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }

    QTemporaryDir m_home;
    bool m_ready;
    QApplication m_app;
};

// A stand-in that keeps no request bodies, given its handlers by `install`, listening on
// `thread`; null when it does not listen.
inline standin::StandIn* StartStandIn(QThread& thread, const std::function<void(standin::StandIn&)>& install)
{
    auto* server = new standin::StandIn;
    server->SetRecordBodies(false);
    install(*server);
    server->moveToThread(&thread);
    thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(server, [&] { listening = server->Listen(); }, Qt::BlockingQueuedConnection);
    return listening ? server : nullptr;
}

// A stand-in answering SMS submits as `script` says, listening on `thread`; null when it does
// not listen.
inline standin::StandIn* StartSmsStandIn(QThread& thread, const std::shared_ptr<standin::SmsSubmitScript>& script)
{
    return StartStandIn(thread, [&](standin::StandIn& s) { standin::InstallSmsSubmit(s, script); });
}

inline void StopStandIn(standin::StandIn* server, QThread& thread)
{
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

// Notes, from a thread of its own, when a stand-in takes its next request: the start of a send
// after its start delay, the same moment for a path and its baseline.
class NextRequestWatch {
public:
    explicit NextRequestWatch(const standin::StandIn& server)
        : m_server(server), m_before(server.RequestCount()), m_thread([this] { Watch(); })
    {
    }
    ~NextRequestWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    NextRequestWatch(const NextRequestWatch&) = delete;
    NextRequestWatch& operator=(const NextRequestWatch&) = delete;

    // The milliseconds from that request to now; negative when it has not come.
    double MsSince() const
    {
        const auto at = m_at.load();
        if (at == 0)
            return -1;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return double(now - at) * std::chrono::steady_clock::period::num * 1000.0 / std::chrono::steady_clock::period::den;
    }

private:
    void Watch()
    {
        while (!m_stop && m_server.RequestCount() <= m_before)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        if (!m_stop)
            m_at = std::chrono::steady_clock::now().time_since_epoch().count();
    }

    const standin::StandIn& m_server;
    const int m_before;
    std::atomic<bool> m_stop{false};
    std::atomic<std::chrono::steady_clock::rep> m_at{0};
    std::thread m_thread;
};

// Notes, from a thread of its own, the moment a stand-in takes each of its next `count`
// requests: the intervals between them are the round trips of a run that sends each next
// request from the reply to the one before.
class RequestTimes {
public:
    RequestTimes(const standin::StandIn& server, int count)
        : m_server(server), m_before(server.RequestCount()), m_count(count), m_thread([this] { Watch(); })
    {
    }
    ~RequestTimes()
    {
        m_stop = true;
        m_thread.join();
    }
    RequestTimes(const RequestTimes&) = delete;
    RequestTimes& operator=(const RequestTimes&) = delete;

    // The milliseconds between each request and the next; empty until all `count` came.
    std::vector<double> Intervals() const
    {
        std::lock_guard lock(m_lock);
        std::vector<double> out;
        if (int(m_at.size()) < m_count)
            return out;
        for (size_t i = 1; i < m_at.size(); ++i)
            out.push_back(std::chrono::duration<double, std::milli>(m_at[i] - m_at[i - 1]).count());
        return out;
    }

private:
    void Watch()
    {
        int seen = 0;
        while (!m_stop && seen < m_count) {
            const int now = std::min(m_count, m_server.RequestCount() - m_before);
            if (now > seen) {
                const auto at = std::chrono::steady_clock::now();
                std::lock_guard lock(m_lock);
                for (; seen < now; ++seen)
                    m_at.push_back(at);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
    }

    const standin::StandIn& m_server;
    const int m_before;
    const int m_count;
    mutable std::mutex m_lock;
    std::vector<std::chrono::steady_clock::time_point> m_at;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Runs the event loop until `done` or `ms` have passed; whether done.
inline bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The integer `sql` selects (a count); -1 when the query fails.
inline long long CountOf(CAdoConnection& db, const QString& sql)
{
    CAdoRecordSet rs(&db);
    if (!rs.Open(sql))
        return -1;
    int32_t n = -1;
    rs.GetCollect(0, n);
    return n;
}

struct FrameSetup {
    int32_t corp = 100000;
    int32_t user = 1001;
    int rights = 0;
    // Runs once the ids and rights are set, before the account and its database.
    std::function<void(CMainFrame&)> prepare;
    // Builds the function tree after its set-up.
    bool buildTree = false;
};

// A main frame as the login leaves it: account "bench", its database made from the template
// in `home` and opened, the function view set up, the link connected to the stand-in on
// `port`. A failure ends the run.
inline CMainFrame* MakeFrame(const QString& home, uint16_t port, const FrameSetup& setup)
{
    auto* frame = new CMainFrame;
    if (frame->Create() != 0)
        std::abort();
    frame->KillTimer(1);
    frame->m_nCorpID = setup.corp;
    frame->m_nUserID = setup.user;
    frame->m_nRights = setup.rights;
    if (setup.prepare)
        setup.prepare(*frame);
    _SM_User account{};
    account.CorpId = setup.corp;
    shell::SetWide(account.UserName, u"bench");
    frame->Accounts().push_back(std::make_unique<_SM_User>(account));
    frame->m_pCurrentAccount = frame->Accounts().back().get();
    if (!foundation::CreateTemplateDatabase(home + QStringLiteral("/100000_bench.dat"), foundation::LocalDatabasePassword())
        || !frame->OpenLocalDatabase(false))
        std::abort();
    frame->GetFuncView()->Setup(frame, false);
    if (setup.buildTree)
        frame->GetFuncView()->BuildTree();
    frame->GetSocket()->SetOwner(frame);
    frame->GetSocket()->SetUserId(setup.user);
    LinkOptions options;
    options.server = QStringLiteral("127.0.0.1:%1").arg(port);
    frame->GetSocket()->Connect(options, true);
    return frame;
}

// A frame with the right to send whose runs go at speed level 7 and end at a time-out.
inline CMainFrame* MakeSenderFrame(const QString& home, uint16_t port, FrameSetup setup)
{
    setup.rights = int(UserRights::RIGHT_SEND);
    CMainFrame* frame = MakeFrame(home, port, setup);
    frame->Settings().SubmitSpeed = 7;
    frame->Settings().ResendOnTimeout = 0;
    return frame;
}

// An SMS send list of the frame holding `rows` recipients ("客户<i>" with number(i)) and the
// text, with the duplicate check off.
inline DLG_Send* MakeSmsSendList(CMainFrame* frame, int rows, const std::function<QString(int)>& number,
                                 const QString& text)
{
    auto* list = new DLG_Send;
    list->SetMainFrame(frame);
    platform::GetDlgItem<QCheckBox>(list, DLG_Send::IDC_DUPLICATES)->setChecked(false);
    std::vector<RecipientRecord> records;
    records.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        records.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, number(i), {}, {}));
    list->AddRecipients(int(records.size()), records.data());
    list->SetMessageText(text);
    return list;
}

}  // namespace bench
