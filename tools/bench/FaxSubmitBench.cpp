// bench_FaxSubmitBench [rows]: a large fax list saved, its results written and the list sent,
// beside the simplest correct work of the same kind in the same run.
//   save:    DLG_SendFax::SaveList of the list, until the rows hold their new ItemIDs (three
//            rounds, each a new list on a new database, alternating with the baseline's)
//   raw:     the same rows inserted with the raw SQLCipher C API (one transaction, one
//            prepared INSERT, bound values), each round on a new file
//   writes:  the status worker writing one result per row (faxitem update and faxlog row),
//            queued in batches of 120 as the replies queue them, until all are written
//   raw:     the same updates and inserts with the raw SQLCipher C API in one transaction
//   send:    the list sent at speed 7 (120 per request, a 1000-byte attachment) to the
//            stand-in over loopback with the detailed log, until the last result is written
// The rows the save stored and those the writes left are compared with their baselines'.
// Targets: save within 2x of its raw baseline; writes within 2x of theirs.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "faxmms/fax/FaxStore.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/net/LinkOptions.h"
#include "shell/net/ProcessSocket.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "standin/StandIn.h"
#include "standin/StandinFax.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kCorp = 100000;
using bench::Ms;

QString Number(int i)
{
    return QStringLiteral("0755%1").arg(i, 8, 10, QLatin1Char('0'));
}

double RawInsert(const QString& path, int rows)
{
    // The list's save and the status worker each open and key a connection of their own: so
    // does the baseline, inside its timer.
    QElapsedTimer t;
    t.start();
    sqlite3* db = bench::OpenRaw(path);
    bench::Exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into faxitem (BoxID, GroupID, Name, FaxNum, Status) values (?, ?, ?, ?, ?)", -1, &st,
                       nullptr);
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("客户%1").arg(i), number = Number(i);
        sqlite3_bind_int(st, 1, 100);
        sqlite3_bind_text16(st, 2, u"客户", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 3, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 4, number.utf16(), int(number.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 5, u"0", -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    bench::Exec(db, "COMMIT");
    const double ms = Ms(t);
    sqlite3_close(db);
    return ms;
}

std::vector<faxmms::FaxStatus> Statuses(int rows, int firstItemId)
{
    std::vector<faxmms::FaxStatus> out;
    out.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        faxmms::FaxStatus s;
        s.sendId = 80000 + i;
        s.status = QStringLiteral("1");
        s.itemId = firstItemId + i;
        s.fileId = 7000;
        s.sendNum = QStringLiteral("95013");
        s.recver = QStringLiteral("客户%1").arg(i);
        s.recvNum = Number(i);
        s.title = QStringLiteral("季度报价单");
        s.log = true;
        out.push_back(std::move(s));
    }
    return out;
}

double RawResults(const QString& path, const std::vector<faxmms::FaxStatus>& results)
{
    // The list's save and the status worker each open and key a connection of their own: so
    // does the baseline, inside its timer.
    QElapsedTimer t;
    t.start();
    sqlite3* db = bench::OpenRaw(path);
    bench::Exec(db, "BEGIN");
    sqlite3_stmt *up = nullptr, *in = nullptr;
    sqlite3_prepare_v2(db, "update faxitem set SendID=?, Status=? where ItemID=?", -1, &up, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into faxlog (SendID,FaxFileID,SendNum,Recver,RecvNum,Title,Status,SubTime) "
                       "values (?,?,?,?,?,?,?,datetime('now','localtime'))",
                       -1, &in, nullptr);
    auto text = [](sqlite3_stmt* st, int at, const QString& v) {
        sqlite3_bind_text16(st, at, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
    };
    for (const faxmms::FaxStatus& r : results) {
        sqlite3_bind_int(up, 1, r.sendId);
        text(up, 2, r.status);
        sqlite3_bind_int(up, 3, r.itemId);
        sqlite3_step(up);
        sqlite3_reset(up);
        sqlite3_bind_int(in, 1, r.sendId);
        sqlite3_bind_int(in, 2, r.fileId);
        text(in, 3, r.sendNum);
        text(in, 4, r.recver);
        text(in, 5, r.recvNum);
        text(in, 6, r.title);
        sqlite3_bind_int(in, 7, r.result);
        sqlite3_step(in);
        sqlite3_reset(in);
    }
    sqlite3_finalize(up);
    sqlite3_finalize(in);
    bench::Exec(db, "COMMIT");
    const double ms = Ms(t);
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int rows = bench::SizeArgument(argc, argv, 200, 100000);
    const QString password = foundation::LocalDatabasePassword();

    auto desk = std::make_shared<standin::FaxDesk>();
    QThread serverThread;
    standin::StandIn* server = bench::StartStandIn(serverThread, [&](standin::StandIn& s) {
        standin::InstallFaxSubmit(s, desk);
    });
    if (!server)
        return 1;

    // Raw baselines, each on a fresh file. The writes change their file, so each run of the
    // status worker and of its baseline has a fresh file of its own, filled alike beforehand.
    const auto freshFile = [&](const QString& name) {
        const QString path = run.Home() + QLatin1Char('/') + name;
        return foundation::CreateTemplateDatabase(path, password) ? path : QString();
    };
    const QString rawFile = freshFile(QStringLiteral("raw.dat"));
    const QString writesFile = freshFile(QStringLiteral("writes.dat"));
    if (rawFile.isEmpty() || writesFile.isEmpty())
        return 1;
    RawInsert(rawFile, rows);
    RawInsert(writesFile, rows);
    const std::vector<faxmms::FaxStatus> results = Statuses(rows, 100);

    // The status worker on the same kind of file, results queued as the replies queue them.
    const auto workerRun = [&](const QString& file) {
        faxmms::FaxStatusWriter worker;
        QElapsedTimer t;
        t.start();
        worker.Start({file, password});
        for (size_t at = 0; at < results.size(); at += 120)
            worker.Push(std::vector<faxmms::FaxStatus>(results.begin() + std::ptrdiff_t(at),
                                                       results.begin() + std::ptrdiff_t(std::min(results.size(), at + 120))));
        const bool idle = worker.WaitIdle(900000);
        const double ms = Ms(t);
        worker.Stop();
        return idle ? ms : -1.0;
    };
    // The machine's other work weighs as much as a small list's writes: three runs of each, the
    // worker first in even runs and the baseline first in odd ones, their medians compared; each
    // run's two files compared.
    const char* writtenSql = "select i.ItemID, i.SendID, i.Status, l.SendID, l.FaxFileID, l.SendNum, l.Recver, l.RecvNum, "
                             "l.Title, l.Status from faxitem i left join faxlog l on l.SendID = i.SendID order by i.ItemID";
    const int runs = 3;
    std::vector<double> rawRuns, workerRuns;
    bool sameWritten = true;
    for (int k = 0; k < runs; ++k) {
        QString rawK = rawFile, writesK = writesFile;
        if (k > 0) {
            rawK = freshFile(QStringLiteral("raw%1.dat").arg(k));
            writesK = freshFile(QStringLiteral("writes%1.dat").arg(k));
            if (rawK.isEmpty() || writesK.isEmpty())
                return 1;
            RawInsert(rawK, rows);
            RawInsert(writesK, rows);
        }
        if (k % 2 == 0) {
            workerRuns.push_back(workerRun(writesK));
            rawRuns.push_back(RawResults(rawK, results));
        } else {
            rawRuns.push_back(RawResults(rawK, results));
            workerRuns.push_back(workerRun(writesK));
        }
        if (workerRuns.back() < 0)
            return 1;
        sameWritten = sameWritten && bench::SameFileRows(writesK, rawK, writtenSql);
    }
    const double rawWrites = bench::Median(rawRuns), writes = bench::Median(workerRuns);
    long long written = -1;
    {
        CAdoConnection check;
        if (!check.ConnectAccess(writesFile, password))
            return 1;
        written = bench::CountOf(check, QStringLiteral("select count(*) from faxlog"));
    }

    // A frame with a list of the rows, its attachment chosen: each save round has a new one on a
    // new database, made before its timer; the last round's is sent.
    const QString frameFile = run.Home() + QStringLiteral("/100000_bench.dat");
    const auto makeList = [&](CMainFrame** frame) -> DLG_SendFax* {
        QFile::remove(frameFile);
        bench::FrameSetup setup;
        setup.corp = kCorp;
        *frame = bench::MakeSenderFrame(run.Home(), server->Port(), setup);
        auto* list = new DLG_SendFax;
        list->SetMainFrame(*frame);
        platform::GetDlgItem<QCheckBox>(list, DLG_SendFax::IDC_DUPLICATES)->setChecked(false);
        std::vector<RecipientRecord> records;
        records.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            records.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), QStringLiteral("客户"), {}));
        list->AddRecipients(int(records.size()), records.data());
        platform::GetDlgItem<QLineEdit>(list, DLG_SendFax::IDC_TITLE)->setText(QStringLiteral("季度报价单"));
        const QString attachment = run.Home() + QStringLiteral("/a.txt");
        QFile f(attachment);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(QByteArray(1000, 'a'));
        f.close();
        platform::Prompts::QueuePath(attachment);
        list->OnChooseAttachment(1);
        return list;
    };
    // Three rounds of the save and of the raw insert, alternating, each on a new file, their
    // medians compared; each round's saved rows compared with its raw rows.
    const char* savedSql = "select GroupID, Name, FaxNum from faxitem order by FaxNum";
    bool sameSaved = true;
    CMainFrame* frame = nullptr;
    DLG_SendFax* list = nullptr;
    int round = 0;
    const auto insertFile = [&] { return run.Home() + QStringLiteral("/insert%1.dat").arg(round); };
    const bench::Medians saveLine = bench::Alternate(
        3,
        [&] {
            if (list) {
                delete list;
                frame->OnClose();
                delete frame;
            }
            list = makeList(&frame);
            QElapsedTimer t;
            t.start();
            if (!list->SaveList(1))
                std::abort();
            list->FinishItemsSave();
            return Ms(t);
        },
        [&] {
            if (freshFile(QStringLiteral("insert%1.dat").arg(round)).isEmpty())
                std::abort();
            return RawInsert(insertFile(), rows);
        },
        [&](int) {
            sameSaved = sameSaved && bench::SameFileRows(frameFile, insertFile(), savedSql);
            ++round;
        });
    CAdoConnection& db = *frame->GetDatabase();
    const long long saved = bench::CountOf(db, QStringLiteral("select count(*) from faxitem"));

    platform::Prompts::QueueAnswer(platform::IDYES);   // keep the detailed log
    QElapsedTimer t;
    t.start();
    list->OnSendButton();
    if (!bench::WaitUntil([&] { return !list->IsSending(); }, 900000) || !list->Statuses().WaitIdle(900000))
        return 1;
    const double send = Ms(t);
    const long long logged = bench::CountOf(db, QStringLiteral("select count(*) from faxlog"));
    const long long sent = bench::CountOf(db, QStringLiteral("select count(*) from faxitem where Status='1'"));

    std::printf("FaxSubmitBench: %d rows, %d requests of 120, SQLCipher %s\n", rows, (rows + 119) / 120,
                sqlite3_libversion());
    std::printf("send at speed 7 to the last result written: %.1f ms, %lld logged\n", send, logged);
    bench::Verdict verdict("FaxSubmitBench", rows);
    verdict.Line("SaveList until the rows hold their ItemIDs, median of three, rows compared", saveLine, sameSaved);
    verdict.Line("status worker, queued in batches of 120, median of three, rows compared", writes, rawWrites,
                 sameWritten);
    verdict.Check("every row saved, written, logged and sent", saved == rows && written == rows && logged == rows && sent == rows);

    delete list;
    frame->OnClose();
    delete frame;
    bench::StopStandIn(server, serverThread);
    return verdict.Exit();
}
