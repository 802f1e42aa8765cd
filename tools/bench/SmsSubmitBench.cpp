// bench_SmsSubmitBench [rows]: a large SMS send list saved and sent, beside the simplest
// correct work of the same kind in the same run.
//   save:  DLG_Send::SaveBox of the list, until the rows hold their new ItemIDs
//   raw:   the same rows inserted with the raw SQLCipher C API (one transaction, one prepared
//          INSERT, bound values)
//   send:  the list sent at speed level 7 (200 per request) to the stand-in over loopback,
//          with the detailed log, from the moment the stand-in takes the first request (after
//          the list's start delay) until the last result is written to smsitem and smslog
//   link + raw writes: the same requests and replies over the frame's link with nothing else
//          done between them, timed from the same moment, then the results written with raw
//          SQLCipher (one transaction per reply of 200, prepared UPDATE and INSERT)
// Three rounds alternate the path's save and send of a new list with the baseline's inserts,
// link and writes; each line compares the medians, and both files' items and logs are compared
// whole after the rounds.
// Targets: save within 2x of raw; send within 2x of link + raw writes; one loopback round
// trip of the link under 1 ms (each request leaves at once, without waiting for the peer's
// delayed acknowledgement). Then 2,000 numbers are sent from the window on the screen, with
// the detailed log, to a second stand-in writing each reply whole, and to a third that writes
// each reply's head and body apart without TCP_NODELAY, as many servers do: the median of the
// batches' round trips, the window's own work on each included, must stay under 10 ms (the
// client acknowledges at once instead of holding the server's body back for its delayed
// acknowledgement); their mean and the longest are shown beside it. Both sends run first on the
// run's database on the disk (shown), then on a new frame whose database lies on a memory file
// system (checked), so that the check is on the window's work and not on the disk's syncs.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/LinkOptions.h"
#include "shell/net/ProcessSocket.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/SubmitRecords.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandIn.h"
#include "standin/StandinSms.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr int32_t kCorp = 100000;
using bench::Ms;

QString Number(int i)
{
    return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
}

double RawInsert(const QString& path, int rows)
{
    // The list's save and the result worker each open and key a connection of their own: so
    // does the baseline, inside its timer.
    QElapsedTimer t;
    t.start();
    sqlite3* db = bench::OpenKeyed(path, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into smsitem (BoxID, GroupID, Name, NikeName, Mobile, BZ, Status) values (?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("客户%1").arg(i), mobile = Number(i);
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_text16(st, 2, u"", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 3, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 4, u"", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 5, mobile.utf16(), int(mobile.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 6, u"", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 7, u"0", -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = Ms(t);
    sqlite3_close(db);
    return ms;
}

double RawResults(const QString& path, int rows, const QString& text, int firstItemId)
{
    // The list's save and the result worker each open and key a connection of their own: so
    // does the baseline, inside its timer.
    QElapsedTimer t;
    t.start();
    sqlite3* db = bench::OpenKeyed(path, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    sqlite3_stmt *up = nullptr, *in = nullptr;
    sqlite3_prepare_v2(db, "update smsitem set SendID=?, Status=? where ItemID=?", -1, &up, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into smslog (SendID,SendNum,Recver,RecvNum,Msg,Status,SubTime,KF) "
                       "values (?,?,?,?,?,?,julianday('now'),?)",
                       -1, &in, nullptr);
    for (int i = 0; i < rows; ++i) {
        // One transaction per reply of 200, as the list commits each reply's results when it
        // comes (so that a client killed after the last reply has lost none).
        if (i % 200 == 0)
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const QString name = QStringLiteral("客户%1").arg(i), mobile = Number(i);
        sqlite3_bind_int(up, 1, 5000 + i);
        sqlite3_bind_text16(up, 2, u"1", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(up, 3, firstItemId + i);
        sqlite3_step(up);
        sqlite3_reset(up);
        sqlite3_bind_int(in, 1, 5000 + i);
        sqlite3_bind_text16(in, 2, u"10657", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(in, 3, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(in, 4, mobile.utf16(), int(mobile.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(in, 5, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int(in, 6, 0);
        sqlite3_bind_int(in, 7, 1);
        sqlite3_step(in);
        sqlite3_reset(in);
        if (i % 200 == 199 || i == rows - 1)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(up);
    sqlite3_finalize(in);
    const double ms = Ms(t);
    sqlite3_close(db);
    return ms;
}

// The round trips of a batch of 200 in a send of the window.
struct BatchTrips {
    double median = -1;   // negative on failure
    double mean = -1;
    double longest = -1;
};

// A list of `numbers` recipients sent at speed level 7 through `frame`, linked for the run to a
// stand-in that writes each reply's head and body apart without TCP_NODELAY (or whole, with it);
// the milliseconds between one request's arrival and the next one's.
BatchTrips SplitRepliesRoundTrip(CMainFrame* frame, uint16_t normalPort, const QString& text, int numbers, bool split = true)
{
    auto script = std::make_shared<standin::SmsSubmitScript>();
    QThread thread;
    standin::StandIn* server = bench::StartStandIn(thread, [&](standin::StandIn& s) {
        s.SetSplitReplies(split);
        standin::InstallSmsSubmit(s, script);
    });
    if (!server)
        return {};
    LinkOptions options;
    options.server = QStringLiteral("127.0.0.1:%1").arg(server->Port());
    frame->GetSocket()->Close();
    frame->GetSocket()->Connect(options, true);
    BatchTrips trips;
    {
        // The window as a user sends from it: on the screen, with the detailed log.
        DLG_Send* list = bench::MakeSmsSendList(frame, numbers, [](int i) { return Number(500000 + i); }, text);
        list->resize(900, 600);
        list->show();
        QCoreApplication::processEvents();
        platform::Prompts::QueueAnswer(platform::IDYES);   // keep the detailed log
        list->OnSendButton();
        // Between one batch's arrival at the stand-in and the next one's: each next batch leaves
        // from the reply to the one before, so each interval is one round trip with the client's
        // work on a batch. The save and the start delay before them, and the results' writes and
        // the box's save after the last reply, are not part of it. The median is the figure
        // checked (a rare late acknowledgement of the system's own is not the window's work);
        // the mean and the longest are shown beside it.
        const int batches = (numbers + 199) / 200;
        bench::RequestTimes times(*server, batches);
        const bool last = bench::WaitUntil([&] { return server->RequestCount() >= batches; }, 600000);
        const bool sent = last && bench::WaitUntil([&] { return !list->IsSending(); }, 600000);
        const std::vector<double> intervals = times.Intervals();
        if (sent && list->Results().WaitIdle(600000) && !intervals.empty()) {
            double sum = 0;
            for (double ms : intervals)
                sum += ms;
            trips.median = bench::Median(intervals);
            trips.mean = sum / double(intervals.size());
            trips.longest = *std::max_element(intervals.begin(), intervals.end());
        }
        delete list;
    }
    frame->GetSocket()->Close();
    options.server = QStringLiteral("127.0.0.1:%1").arg(normalPort);
    frame->GetSocket()->Connect(options, true);
    bench::StopStandIn(server, thread);
    return trips;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int rows = bench::SizeArgument(argc, argv, 200, 100000);
    const QString text = QStringLiteral("本周六全场八折，欢迎光临！");

    // Every number is answered with the SendID the baseline writes for it, so that both files'
    // SendIDs are compared too.
    auto script = std::make_shared<standin::SmsSubmitScript>();
    for (int i = 0; i < rows; ++i) {
        standin::SubmitAnswer answer;
        answer.sendId = 5000 + i;
        script->Answer(Number(i), answer);
    }
    QThread serverThread;
    standin::StandIn* server = bench::StartSmsStandIn(serverThread, script);
    if (!server)
        return 1;

    const QString rawFile = run.Home() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(rawFile, foundation::LocalDatabasePassword()))
        return 1;

    bench::FrameSetup setup;
    setup.corp = kCorp;
    CMainFrame* frame = bench::MakeSenderFrame(run.Home(), server->Port(), setup);
    CAdoConnection& db = *frame->GetDatabase();

    // The link alone: the same number of round trips, each next request sent from the reply.
    const int batches = (rows + 199) / 200;
    std::vector<QByteArray> bodies;
    {
        auto head = platform::ZeroRecord<sms::SmsBatchSubmitHeader>();
        head.CorpID = kCorp;
        head.UserID = 1001;
        head.SharedTextBytes = int32_t((text.size() + 1) * 2);
        head.RowCount = rows;
        for (int b = 0; b < batches; ++b) {
            head.Count = std::min(200, rows - b * 200);
            head.SubmitID = b + 1;
            QByteArray body = platform::RecordBytes(head) + sms::WideBytes(text);
            for (int i = 0; i < head.Count; ++i) {
                auto item = platform::ZeroRecord<sms::SmsBatchSubmitItem>();
                item.Row = b * 200 + i;
                shell::SetWide(item.Mobile, Number(item.Row));
                body += platform::RecordBytes(item);
            }
            bodies.push_back(body);
        }
    }

    // Three rounds, alternating. A path round fills a new list (untimed), saves it as a new box
    // (timed) and sends it (timed); a baseline round inserts the same rows raw (timed), runs the
    // link alone and writes the results raw (timed together). Each side's rows go on after the
    // rounds before, so that both files hold the same rows in the same order.
    constexpr int kRounds = 3;
    std::vector<double> saves, rawInserts, links;
    long long saved = 0, logged = 0, sent = 0;
    bool ran = true;
    const auto pathRound = [&]() -> double {
        const long long itemsBefore = bench::CountOf(db, QStringLiteral("select count(*) from smsitem"));
        const long long logBefore = bench::CountOf(db, QStringLiteral("select count(*) from smslog"));
        const long long sentBefore = bench::CountOf(db, QStringLiteral("select count(*) from smsitem where Status='1'"));
        DLG_Send* list = bench::MakeSmsSendList(frame, rows, Number, text);
        QElapsedTimer t;
        t.start();
        if (!list->SaveBox(1)) {
            ran = false;
            delete list;
            return -1;
        }
        list->FinishItemsSave();
        saves.push_back(Ms(t));
        saved += bench::CountOf(db, QStringLiteral("select count(*) from smsitem")) - itemsBefore;
        platform::Prompts::QueueAnswer(platform::IDYES);   // keep the detailed log
        std::optional<bench::NextRequestWatch> firstSend(std::in_place, *server);
        list->OnSendButton();
        if (!bench::WaitUntil([&] { return !list->IsSending(); }, 600000) || !list->Results().WaitIdle(600000))
            ran = false;
        const double send = firstSend->MsSince();
        firstSend.reset();
        delete list;
        logged += bench::CountOf(db, QStringLiteral("select count(*) from smslog")) - logBefore;
        sent += bench::CountOf(db, QStringLiteral("select count(*) from smsitem where Status='1'")) - sentBefore;
        return send;
    };
    int baseRounds = 0;
    const auto baseRound = [&]() -> double {
        rawInserts.push_back(RawInsert(rawFile, rows));
        int answered = 0;
        frame->Router().Register(dispatch::ReplyOwner::SmsSendList, [&](const dispatch::ReplyBlock&, QByteArrayView) {
            if (++answered < batches)
                frame->SendRequest(CMD_SUBMIT_SMS_BATCH, bodies[size_t(answered)]);
        });
        // The list sends its first request 200 ms after the button: so does the link alone. Both
        // sides are timed from the moment the stand-in takes the first request.
        std::optional<bench::NextRequestWatch> firstLink(std::in_place, *server);
        QTimer::singleShot(200, [&] { frame->SendRequest(CMD_SUBMIT_SMS_BATCH, bodies[0]); });
        if (!bench::WaitUntil([&] { return answered >= batches; }, 600000))
            ran = false;
        const double link = firstLink->MsSince();
        firstLink.reset();
        frame->Router().Register(dispatch::ReplyOwner::SmsSendList, [](const dispatch::ReplyBlock&, QByteArrayView) {});
        links.push_back(link);
        const double results = RawResults(rawFile, rows, text, baseRounds * rows + 1);
        ++baseRounds;
        return link >= 0 ? link + results : -1;
    };
    const bench::Medians sendLine = bench::Alternate(kRounds, pathRound, baseRound);
    const double save = bench::Median(saves), rawInsert = bench::Median(rawInserts), link = bench::Median(links);
    const long long total = (long long)rows * kRounds;

    const QString ours = run.Home() + QStringLiteral("/100000_bench.dat");
    // The items' and the log's rows as a user sees them (an empty text stored as null or as ''
    // alike); the save line stands on the items' own columns, the send line on the SendIDs and
    // states the sends wrote and on the log too.
    const char* itemsSql = "select ifnull(GroupID,''), Name, ifnull(NikeName,''), Mobile, ifnull(BZ,''), Status "
                           "from smsitem order by ItemID";
    const char* sentSql = "select SendID, Status from smsitem order by ItemID";
    const char* logSql =
        "select SendID, Recver, RecvNum, Msg, SendNum, Status, KF from smslog order by RecvNum, Recver, SendID";
    const bool sameItems = bench::SameFileRows(ours, rawFile, itemsSql);
    const bool same =
        sameItems && bench::SameFileRows(ours, rawFile, sentSql) && bench::SameFileRows(ours, rawFile, logSql);
    std::printf("SmsSubmitBench: %d rows, %d requests of 200, %d rounds, SQLCipher %s\n", rows, batches, kRounds,
                sqlite3_libversion());
    const double roundTrip = link / batches;
    std::printf("link alone, same round trips (from the first request taken) %.1f ms, one round trip %.3f ms\n", link,
                roundTrip);
    bench::Verdict verdict("SmsSubmitBench", rows);
    verdict.Line("SaveBox until the rows hold their ItemIDs, median of three, items compared", save, rawInsert,
                 ran && saved == total && sameItems);
    verdict.Line("send from the first request taken to the last result written (detailed log), median of three, items "
                 "and log compared",
                 sendLine, ran && same && sendLine.path >= 0 && sendLine.base >= 0);
    verdict.Check("every row saved, sent and logged", ran && saved == total && logged == total && sent == total);
    verdict.Check("one loopback round trip of the link alone under 1 ms", link >= 0 && roundTrip < 1.0);
    // The per-batch round trips, first with the run's database on this machine's disk (shown),
    // then with a frame of their own whose database lies on a memory file system (checked): a
    // commit of the result writer waits for the disk's syncs, which other programs' writes can
    // make several times slower, and the check is on the window's work and its writer's, not on
    // the disk.
    const BatchTrips wholeDisk = SplitRepliesRoundTrip(frame, server->Port(), text, 2000, false);
    const BatchTrips splitDisk = SplitRepliesRoundTrip(frame, server->Port(), text, 2000);
    frame->OnClose();
    delete frame;
    const QString memoryBase = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir memoryHome(memoryBase + QStringLiteral("/pravlen-bench-XXXXXX"));
    const QByteArray diskHome = qgetenv("PRAVLEN_HOME");
    qputenv("PRAVLEN_HOME", memoryHome.path().toLocal8Bit());
    frame = bench::MakeSenderFrame(memoryHome.path(), server->Port(), setup);
    const BatchTrips whole = SplitRepliesRoundTrip(frame, server->Port(), text, 2000, false);
    const BatchTrips split = SplitRepliesRoundTrip(frame, server->Port(), text, 2000);
    frame->OnClose();
    delete frame;
    qputenv("PRAVLEN_HOME", diskHome);
    const auto show = [&](const char* peer, const BatchTrips& disk, const BatchTrips& memory) {
        std::printf("2000 numbers to a stand-in %s: per batch of 200 on the disk median %.2f ms, mean %.2f ms, longest "
                    "%.2f ms; in %s median %.2f ms, mean %.2f ms, longest %.2f ms\n",
                    peer, disk.median, disk.mean, disk.longest, qPrintable(memoryBase), memory.median, memory.mean,
                    memory.longest);
    };
    show("writing each reply whole with TCP_NODELAY", wholeDisk, whole);
    show("writing head and body apart without TCP_NODELAY", splitDisk, split);
    verdict.Check("per-batch round trip (median) of the shown window (detailed log) against a peer writing each reply "
                  "whole under 10 ms, database in memory",
                  whole.median >= 0 && whole.median < 10.0 && wholeDisk.median >= 0);
    verdict.Check("per-batch round trip (median) of the shown window (detailed log) against a peer writing head and "
                  "body apart under 10 ms, database in memory",
                  split.median >= 0 && split.median < 10.0 && splitDisk.median >= 0);

    bench::StopStandIn(server, serverThread);
    return verdict.Exit();
}
