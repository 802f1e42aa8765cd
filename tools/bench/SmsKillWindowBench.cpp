// bench_SmsKillWindowBench [rows]: how long after the last reply of a large SMS send a client
// that is killed still loses submit results.
//   run:   a client process (this program with --client) sends a list of `rows` numbers (20,000
//          by default) at speed level 7 with the detailed log to the stand-in of this process;
//          `d` ms after the stand-in answered the last message the client is killed (SIGKILL),
//          and the results stored in smsitem (Status '1' with a SendID) and smslog are counted.
//          d runs from 0 to 1000 ms; the window is the least d from which on nothing is lost.
//   one commit: one reply's results (200) written in one transaction on a connection of its
//          own (sms::WriteResults, no thread and no queue), the least a reply can wait for; and
//          all `rows` results so written, the least the whole send's results take to store.
//   target: 20 more runs killed exactly 100 ms after the last reply.
// Target: nothing lost when the kill comes 100 ms or more after the last reply, in every run.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "sms/SubmitStore.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinSms.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int32_t kCorp = 100000;
constexpr int kTargetMs = 100;
constexpr int kTargetRuns = 20;   // runs killed exactly kTargetMs after the last reply
const QString kText = QStringLiteral("本周六全场八折，欢迎光临！");

QString Number(int i)
{
    return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
}

QString DatabaseIn(const QString& home)
{
    return home + QStringLiteral("/100000_bench.dat");
}

// The client: sends the list and waits to be killed.
int Client(int argc, char** argv)
{
    const QString home = QString::fromLocal8Bit(argv[2]);
    const auto port = uint16_t(std::atoi(argv[3]));
    const int rows = std::atoi(argv[4]);
    qputenv("PRAVLEN_HOME", home.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Prompts::SetScripted(true);
    bench::FrameSetup setup;
    setup.corp = kCorp;
    CMainFrame* frame = bench::MakeSenderFrame(home, port, setup);
    DLG_Send* list = bench::MakeSmsSendList(frame, rows, Number, kText);
    if (!bench::WaitUntil([&] { return frame->GetSocket()->IsLinkUp(); }, 10000))
        return 2;
    platform::Prompts::QueueAnswer(platform::IDYES);   // keep the detailed log
    list->OnSendButton();
    return app.exec();
}

struct Outcome {
    long long items = -1, logged = -1;
    double repliesMs = 0;   // first to last answer
};

// One client run killed `delayMs` after the last answer.
Outcome KillAfter(const QString& home, uint16_t port, int rows, int delayMs, standin::SmsSubmitScript& script)
{
    using Clock = std::chrono::steady_clock;
    // Shared with the stand-in's thread, which may still be answering when this run ends.
    struct Answers {
        std::atomic<int> answered{0};
        std::atomic<Clock::rep> firstAt{0}, lastAt{0};
    };
    const auto answers = std::make_shared<Answers>();
    std::atomic<Clock::rep>& firstAt = answers->firstAt;
    std::atomic<Clock::rep>& lastAt = answers->lastAt;
    script.SetOnAnswer([answers, rows](const QString&, const standin::SubmitAnswer&, int) {
        const int n = ++answers->answered;
        if (n == 1)
            answers->firstAt = Clock::now().time_since_epoch().count();
        if (n == rows)
            answers->lastAt = Clock::now().time_since_epoch().count();
    });
    QDir().mkpath(home);
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--client"), home, QString::number(port), QString::number(rows)});
    if (!client.waitForStarted(10000))
        std::abort();
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
    while (lastAt.load() == 0 && Clock::now() < giveUp && client.state() == QProcess::Running)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    Outcome out;
    if (lastAt.load() == 0) {
        std::fprintf(stderr, "the client did not send every message\n");
        ::kill(pid_t(client.processId()), SIGKILL);
        client.waitForFinished(10000);
        script.SetOnAnswer({});
        return out;
    }
    const Clock::time_point last{Clock::duration(lastAt.load())};
    std::this_thread::sleep_until(last + std::chrono::milliseconds(delayMs));
    ::kill(pid_t(client.processId()), SIGKILL);
    client.waitForFinished(10000);
    script.SetOnAnswer({});
    out.repliesMs = std::chrono::duration<double, std::milli>(last - Clock::time_point{Clock::duration(firstAt.load())}).count();

    CAdoConnection db;
    if (!db.ConnectAccess(DatabaseIn(home), foundation::LocalDatabasePassword()))
        return out;
    out.items = bench::CountOf(db, QStringLiteral("select count(*) from smsitem where Status='1' and SendID>0"));
    out.logged = bench::CountOf(db, QStringLiteral("select count(*) from smslog"));
    return out;
}

// `count` results written in one transaction on a connection of their own.
double OneCommit(const QString& path, int rows, int count)
{
    CAdoConnection db;
    if (!foundation::CreateTemplateDatabase(path, foundation::LocalDatabasePassword())
        || !db.ConnectAccess(path, foundation::LocalDatabasePassword()))
        std::abort();
    std::vector<sms::BoxItemRow> saved(size_t(rows), {QStringLiteral("g"), QStringLiteral("客户"), {}, Number(0), {},
                                                       QStringLiteral("0")});
    const auto ids = sms::WriteBoxItems(db, 1, saved, false);
    if (!ids)
        std::abort();
    std::vector<sms::SaveItemStatus> results(size_t(std::min(count, rows)));
    for (size_t i = 0; i < results.size(); ++i) {
        results[i].sendId = int32_t(5000 + i);
        results[i].state = QStringLiteral("1");
        results[i].itemId = (*ids)[i];
        results[i].sendNum = QStringLiteral("10657");
        results[i].name = QStringLiteral("客户%1").arg(i);
        results[i].mobile = Number(int(i));
        results[i].text = kText;
        results[i].log = true;
    }
    QElapsedTimer t;
    t.start();
    if (!sms::WriteResults(db, results))
        std::abort();
    return bench::Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--client") == 0)
        return Client(argc, argv);
    bench::OffscreenRun run(argc, argv);
    const int rows = bench::SizeArgument(argc, argv, 200, 20000);

    auto script = std::make_shared<standin::SmsSubmitScript>();
    QThread serverThread;
    standin::StandIn* server = bench::StartSmsStandIn(serverThread, script);
    if (!server)
        return 1;
    const double commit = OneCommit(run.Home() + QStringLiteral("/commit.dat"), rows, 200);
    const double whole = OneCommit(run.Home() + QStringLiteral("/whole.dat"), rows, rows);

    std::printf("SmsKillWindowBench: %d rows, requests of 200, detailed log, client killed after the last reply\n", rows);
    std::printf("%-40s %10.1f\n", "one commit of a reply's results (ms)", commit);
    std::printf("%-40s %10.1f\n", "one commit of all results (ms)", whole);
    std::printf("%10s %12s %12s %12s %10s\n", "kill (ms)", "replies (ms)", "smsitem", "smslog", "lost");
    const int delays[] = {0, 10, 20, 30, 50, 75, 100, 150, 200, 300, 500, 1000};
    int window = -1;   // the least delay from which on nothing was lost
    bool targetMet = true;
    for (int d : delays) {
        const Outcome o = KillAfter(run.Home() + QStringLiteral("/run%1").arg(d), server->Port(), rows, d, *script);
        const long long lost = o.items < 0 ? rows : rows - std::min(o.items, o.logged);
        std::printf("%10d %12.1f %12lld %12lld %10lld\n", d, o.repliesMs, o.items, o.logged, lost);
        std::fflush(stdout);
        if (lost == 0 && window < 0)
            window = d;
        else if (lost != 0)
            window = -1;
        if (lost != 0 && d >= kTargetMs)
            targetMet = false;
    }
    if (window >= 0)
        std::printf("nothing lost from %d ms after the last reply on\n", window);
    else
        std::printf("results lost even %d ms after the last reply\n", delays[std::size(delays) - 1]);

    // The target itself, again and again: one lucky run proves nothing on a loaded machine.
    int lostRuns = 0;
    for (int k = 0; k < kTargetRuns; ++k) {
        const Outcome o = KillAfter(run.Home() + QStringLiteral("/target%1").arg(k), server->Port(), rows, kTargetMs,
                                    *script);
        const long long lost = o.items < 0 ? rows : rows - std::min(o.items, o.logged);
        if (lost != 0) {
            ++lostRuns;
            std::printf("killed %d ms after the last reply, run %d: %lld lost\n", kTargetMs, k + 1, lost);
        }
    }
    std::printf("killed %d ms after the last reply %d times: %d runs lost results\n", kTargetMs, kTargetRuns, lostRuns);

    bench::StopStandIn(server, serverThread);
    bench::Verdict verdict("SmsKillWindowBench", rows);
    verdict.Check("nothing lost when the kill comes 100 ms or more after the last reply (every result counted in "
                  "smsitem and smslog)",
                  targetMet && window >= 0 && window <= kTargetMs);
    verdict.Check("nothing lost in any of the runs killed 100 ms after the last reply", lostRuns == 0);
    return verdict.Exit();
}
