// bench_SmsStoreLockBench [rows]: what a large SMS send stores when another connection holds the
// account database locked in the middle of it.
//   For a read lock (a transaction that has read the file) and a write lock (BEGIN IMMEDIATE),
//   each taken by a connection on a thread of its own once a tenth of the numbers were answered
//   and held for 30 s (8 s below 20,000 rows): the real send list sends `rows` numbers (20,000 by
//   default) at speed level 7 with the detailed log to the stand-in, which accepts every one.
//   Counted afterwards: the numbers the stand-in accepted, the rows stored as sent in smsitem and
//   smslog, the message the send ended with, the event loop's longest stand-still and the titles
//   the window showed while it waited.
// Target: nothing lost under either lock, and the message counts every number.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "platform/Prompt.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinSms.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <cstdio>
#include <thread>

namespace {

constexpr int32_t kCorp = 100000;
const QString kText = QStringLiteral("本周六全场八折，欢迎光临！");

QString Number(int i)
{
    return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
}

struct Outcome {
    long long accepted = 0, items = -1, logged = -1;
    QString message;
    double stillestMs = 0;   // the event loop's longest stand-still during the send
    QStringList titles;      // titles other than the progress the window showed
    double sendMs = 0;
};

// One send of `rows` numbers with the lock taken once a tenth of them were answered.
Outcome SendUnderLock(CMainFrame* frame, int rows, bool writeLock, int lockMs, standin::SmsSubmitScript& script)
{
    Outcome out;
    DLG_Send* list = bench::MakeSmsSendList(frame, rows, Number, kText);
    const QString path = frame->GetDatabase()->Object()->Path();
    CAdoConnection& db = *frame->GetDatabase();
    const QString itemsSql = QStringLiteral("select count(*) from smsitem where Status='1' and SendID>0");
    const QString logSql = QStringLiteral("select count(*) from smslog");
    const long long itemsBefore = bench::CountOf(db, itemsSql), loggedBefore = bench::CountOf(db, logSql);

    std::atomic<int> answered{0};
    std::atomic<bool> locked{false};
    std::thread holder;
    // The stand-in answers no further message until the lock is held, so the send meets it.
    std::promise<void> held;
    script.SetOnAnswer([&](const QString&, const standin::SubmitAnswer&, int) {
        if (++answered == rows / 10 && !locked.exchange(true)) {
            holder = std::thread([path, writeLock, lockMs, &held] {
                CAdoConnection gate;
                if (!gate.ConnectAccess(path, foundation::LocalDatabasePassword()))
                    std::abort();
                CAdoRecordSet rs(&gate);
                if (writeLock) {
                    if (!gate.Execute(QStringLiteral("BEGIN IMMEDIATE")))
                        std::abort();
                } else if (gate.BeginTrans() < 0 || !rs.Open(QStringLiteral("select count(*) from smsitem"))) {
                    std::abort();
                }
                held.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(lockMs));
                rs.Close();
                if (!gate.Execute(QStringLiteral("ROLLBACK")))
                    std::abort();
            });
            held.get_future().wait();
        }
    });

    // The window's longest stand-still: the longest gap between two turns of a 20 ms timer.
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        out.stillestMs = std::max(out.stillestMs, double(sinceTurn.elapsed()));
        sinceTurn.restart();
    });
    turns.start(20);
    QStringList titles;   // the distinct titles the window showed while waiting for the store
    QObject::connect(list, &QWidget::windowTitleChanged, [&](const QString& title) {
        if (!title.contains(QStringLiteral("正在发送")) && !titles.contains(title) && titles.size() < 8)
            titles << title;
    });
    platform::Prompts::QueueAnswer(platform::IDYES);   // keep the detailed log
    const qsizetype shown = platform::Prompts::Recorded().size();
    QElapsedTimer t;
    t.start();
    list->OnSendButton();
    bench::WaitUntil([&] { return !list->IsSending(); }, 900000);
    out.sendMs = bench::Ms(t);
    turns.stop();
    out.titles = titles;
    if (holder.joinable())
        holder.join();
    script.SetOnAnswer({});
    // Whatever the writer still holds is written once the lock is gone.
    list->Results().WaitIdle(60000);
    const QList<platform::PromptRecord> prompts = platform::Prompts::Recorded();
    if (prompts.size() > shown)
        out.message = prompts.last().text;
    out.accepted = answered.load();
    out.items = bench::CountOf(db, itemsSql) - itemsBefore;
    out.logged = bench::CountOf(db, logSql) - loggedBefore;
    delete list;
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int rows = bench::SizeArgument(argc, argv, 1000, 20000);
    const int lockMs = rows >= 20000 ? 30000 : 8000;

    auto script = std::make_shared<standin::SmsSubmitScript>();
    QThread serverThread;
    standin::StandIn* server = bench::StartSmsStandIn(serverThread, script);
    if (!server)
        return 1;
    std::printf("SmsStoreLockBench: %d rows, requests of 200, detailed log, a lock of %d ms after %d answers\n", rows,
                lockMs, rows / 10);
    bench::Verdict verdict("SmsStoreLockBench", rows);
    bench::FrameSetup setup;
    setup.corp = kCorp;
    CMainFrame* frame = bench::MakeSenderFrame(run.Home(), server->Port(), setup);
    for (const bool writeLock : {false, true}) {
        const char* kind = writeLock ? "write lock" : "read lock";
        const Outcome o = SendUnderLock(frame, rows, writeLock, lockMs, *script);
        const long long lost = o.accepted - std::min(o.items, o.logged);
        std::printf("%-10s accepted %lld | smsitem %lld | smslog %lld | lost %lld | send %.0f ms | window still at most "
                    "%.0f ms\n  message: %s\n  titles: %s\n",
                    kind, o.accepted, o.items, o.logged, lost, o.sendMs, o.stillestMs,
                    qPrintable(QString(o.message).replace(QStringLiteral("\r\n"), QStringLiteral(" / "))),
                    qPrintable(o.titles.join(QStringLiteral(" | "))));
        const QString counted = QStringLiteral("短信发送完成,成功提交%1个号码!").arg(rows);
        verdict.Check(writeLock ? "write lock: every accepted result stored, the message counts them"
                                : "read lock: every accepted result stored, the message counts them",
                      o.accepted == rows && lost == 0 && o.message.startsWith(counted));
    }
    frame->OnClose();
    delete frame;
    bench::StopStandIn(server, serverThread);
    return verdict.Exit();
}
