// bench_PublicBookImportBench [contacts]: an import run of the public book page against the
// stand-in (capacity 10,000), beside its raw parts in the same run.
//   trips:   the same 2097 requests sent over the client's link to the stand-in one after the
//            other, each when the previous reply has come, with nothing done with the replies;
//            the thread waits for each reply in an event loop, as the import's window does
//   inserts: the same rows inserted with the raw SQLCipher C API, one prepared INSERT with
//            bound values, in one transaction
//   import:  CFGAddress2::RunImport: each row sent after the previous reply, the reply's row
//            stored in gaddress and listed, the progress moved, the running capacity count
// Five runs of each, alternating, every run on an empty book; the medians are compared and the
// rows stored by each run's import and raw inserts are compared. Target: the import within 2x
// of trips + inserts.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "shell/postlogin/GAddressRecord.h"
#include "books/server/PublicBookRequests.h"
#include "books/ui/CFGAddress2.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/LinkOptions.h"
#include "shell/net/ProcessSocket.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "standin/StandIn.h"
#include "standin/StandinPublicBook.h"
#include "standin/StandinPublicBookServer.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kCorp = 100000;
using bench::Ms;

GAddressRecord Contact(int i)
{
    GAddressRecord r = EmptyGAddressRecord();
    shell::SetWide(r.Name, QStringLiteral("客户%1").arg(i));
    shell::SetWide(r.Mobile, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
    shell::SetWide(r.LTD, QStringLiteral("华东分公司"));
    shell::SetWide(r.BZ, QStringLiteral("导入"));
    return r;
}

CMainFrame* MakeFrame(const QString& home, uint16_t port)
{
    bench::FrameSetup setup;
    setup.corp = kCorp;
    setup.rights = int(UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_ADD);
    setup.prepare = [](CMainFrame& f) { f.m_loginExt.PublicBookCapacity = 10000; };
    return bench::MakeFrame(home, port, setup);
}

// The requests one after the other over the frame's link; replies only counted. Between the
// replies the thread sleeps in an event loop, as it does in the import's progress window (a
// loop that polled for events without sleeping would hide each reply's wake-up).
double Trips(CMainFrame& frame, const QList<GAddressRecord>& rows)
{
    int answered = 0;
    QEventLoop loop;
    frame.Router().Register(dispatch::ReplyOwner::PublicBook, [&](const dispatch::Reply&) {
        if (++answered < rows.size())
            frame.SendRequest(CMD_ADD_PUBLIC_CONTACT, pubbook::MakeAddRequest(rows[answered], false));
        else
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(600000);
    QElapsedTimer t;
    t.start();
    frame.SendRequest(CMD_ADD_PUBLIC_CONTACT, pubbook::MakeAddRequest(rows[0], false));
    loop.exec();
    const double ms = Ms(t);
    if (answered < rows.size())
        std::abort();
    frame.Router().Unregister(dispatch::ReplyOwner::PublicBook);
    return ms;
}

// The rows inserted in one transaction.
double Inserts(const QString& path, const QList<GAddressRecord>& rows, long long* count)
{
    sqlite3* db = bench::OpenRaw(path);
    bench::Exec(db, "DELETE FROM gaddress");
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO gaddress (UserID, UserType, GroupID, Name, Ltd, Mobile, CreateTime, BZ) "
                       "VALUES (?,'1',?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    int id = 1;
    bench::Exec(db, "BEGIN");
    for (const GAddressRecord& r : rows) {
        const QString name = shell::GetWide(r.Name), ltd = shell::GetWide(r.LTD), mobile = shell::GetWide(r.Mobile),
                      bz = shell::GetWide(r.BZ);
        sqlite3_bind_int(insert, 1, id++);
        sqlite3_bind_null(insert, 2);
        sqlite3_bind_text16(insert, 3, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(insert, 4, ltd.utf16(), int(ltd.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(insert, 5, mobile.utf16(), int(mobile.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, "2026-01-01 08:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text16(insert, 7, bz.utf16(), int(bz.size() * 2), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    bench::Exec(db, "COMMIT");
    sqlite3_finalize(insert);
    const double ms = Ms(t);
    sqlite3_stmt* c = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM gaddress", -1, &c, nullptr);
    *count = sqlite3_step(c) == SQLITE_ROW ? sqlite3_column_int64(c, 0) : -1;
    sqlite3_finalize(c);
    sqlite3_close(db);
    return ms;
}

long long Count(CAdoConnection& db)
{
    return bench::CountOf(db, QStringLiteral("select count(*) from gaddress where UserType='1'"));
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int contacts = bench::SizeArgument(argc, argv, 1, 5000);

    auto books = std::make_shared<standin::PublicBookDirectory>();
    books->SetBook(kCorp, standin::GeneratePublicBook(1, 0));
    QThread serverThread;
    standin::StandIn* server = bench::StartStandIn(serverThread, [&](standin::StandIn& s) {
        standin::InstallPublicBook(s, books);
        standin::InstallPublicBookChanges(s, books, std::make_shared<standin::PublicBookChanges>());
    });
    if (!server)
        return 1;

    QList<GAddressRecord> rows;
    for (int i = 0; i < contacts; ++i)
        rows.append(Contact(i));

    const QString rawFile = run.Home() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(rawFile, foundation::LocalDatabasePassword()))
        return 1;
    CMainFrame* frame = MakeFrame(run.Home(), server->Port());
    const auto emptyServerBook = [&] {
        QMetaObject::invokeMethod(server, [&] { books->SetBook(kCorp, standin::GeneratePublicBook(1, 0)); },
                                  Qt::BlockingQueuedConnection);
    };
    const char* rowsSql = "select UserType, Name, Ltd, Mobile, BZ from gaddress order by Mobile";
    const QString book = run.Home() + QStringLiteral("/100000_bench.dat");
    std::vector<double> insertRuns, tripRuns;
    long long rawRows = 0, imported = 0;
    int listed = 0;
    bool same = true, there = true;
    // Five rounds: a run's thousands of round trips each wake the stand-in's thread and this
    // one, and a busy machine delays such wake-ups unevenly from run to run.
    const int rounds = 5;
    const bench::Medians line = bench::Alternate(
        rounds,
        [&] {
            // The import meets the server's book and the local one as the round trips did: empty.
            emptyServerBook();
            // A local book that cannot be emptied would be imported into: the run fails then.
            there = frame->GetDatabase()->Execute(QStringLiteral("delete from gaddress")) && there;
            auto* page = new CFGAddress2;
            page->SetDatabase(frame->GetDatabase());
            page->AttachServer();
            page->ShowGroup(-1);
            QElapsedTimer t;
            t.start();
            page->RunImport(rows);
            const double ms = Ms(t);
            imported = Count(*frame->GetDatabase());
            listed = page->List()->GetItemCount();
            delete page;
            return ms;
        },
        [&] {
            insertRuns.push_back(Inserts(rawFile, rows, &rawRows));
            emptyServerBook();
            tripRuns.push_back(Trips(*frame, rows));
            return insertRuns.back() + tripRuns.back();
        },
        [&](int) {
            same = same && bench::SameFileRows(book, rawFile, rowsSql);
            there = there && rawRows == contacts && imported == contacts && listed == contacts;
        });
    frame->OnClose();
    delete frame;
    // The baseline is the median round trips and the median inserts, each of its own.
    const double inserts = bench::Median(insertRuns), trips = bench::Median(tripRuns), import = line.path;

    bench::StopStandIn(server, serverThread);

    const double raw = trips + inserts;
    std::printf("PublicBookImportBench: %d contacts, capacity 10000, SQLCipher %s\n", contacts, sqlite3_libversion());
    std::printf("round trips over the link, replies only counted %.1f ms; raw SQLCipher inserts, one transaction %.1f ms "
                "(medians of %d)\n", trips, inserts, rounds);
    bench::Verdict verdict("PublicBookImportBench", contacts);
    verdict.Line(bench::MedianName("import run through the page", rounds, ", rows compared"), import, raw, same);
    verdict.Check("every row there", there);
    return verdict.Exit();
}
