// bench_PublicBookImportBench [contacts]: an import run of the public book page against the
// stand-in (capacity 10,000), beside its raw parts in the same run.
//   trips:   the same 2097 requests sent over the client's link to the stand-in one after the
//            other, each when the previous reply has come, with nothing done with the replies
//   inserts: the same rows inserted with the raw SQLCipher C API, one prepared INSERT with
//            bound values, in one transaction
//   import:  CFGAddress2::RunImport: each row sent after the previous reply, the reply's row
//            stored in gaddress and listed, the progress moved, the running capacity count
// Target: the import within 2x of trips + inserts.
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
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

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

bool WaitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(600000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The requests one after the other over the frame's link; replies only counted.
double Trips(CMainFrame& frame, const QList<GAddressRecord>& rows)
{
    int answered = 0;
    frame.Router().Register(dispatch::ReplyOwner::PublicBook, [&](const dispatch::Reply&) {
        if (++answered < rows.size())
            frame.SendRequest(CMD_ADD_PUBLIC_CONTACT, pubbook::MakeAddRequest(rows[answered], false));
    });
    QElapsedTimer t;
    t.start();
    frame.SendRequest(CMD_ADD_PUBLIC_CONTACT, pubbook::MakeAddRequest(rows[0], false));
    if (!WaitFor([&] { return answered >= rows.size(); }))
        std::abort();
    const double ms = Ms(t);
    frame.Router().Unregister(dispatch::ReplyOwner::PublicBook);
    return ms;
}

// The rows inserted in one transaction.
double Inserts(const QString& path, const QList<GAddressRecord>& rows, long long* count)
{
    sqlite3* db = bench::OpenRaw(path);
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
    long long rawRows = 0;
    const double inserts = Inserts(rawFile, rows, &rawRows);

    CMainFrame* frame = MakeFrame(run.Home(), server->Port());
    const double trips = Trips(*frame, rows);

    // The import meets the server's book as the round trips did: empty.
    QMetaObject::invokeMethod(server, [&] { books->SetBook(kCorp, standin::GeneratePublicBook(1, 0)); },
                              Qt::BlockingQueuedConnection);
    auto* page = new CFGAddress2;
    page->SetDatabase(frame->GetDatabase());
    page->AttachServer();
    page->ShowGroup(-1);
    QElapsedTimer t;
    t.start();
    page->RunImport(rows);
    const double import = Ms(t);
    const long long imported = Count(*frame->GetDatabase());
    const int listed = page->List()->GetItemCount();
    delete page;
    frame->OnClose();
    delete frame;

    bench::StopStandIn(server, serverThread);

    const double raw = trips + inserts;
    std::printf("PublicBookImportBench: %d contacts, capacity 10000, SQLCipher %s\n", contacts, sqlite3_libversion());
    std::printf("%-52s %10s %10s %8s\n", "work", "ms", "rows", "x raw");
    std::printf("%-52s %10.1f %10d\n", "round trips over the link, replies only counted", trips, contacts);
    std::printf("%-52s %10.1f %10lld\n", "raw SQLCipher inserts, one transaction", inserts, rawRows);
    std::printf("%-52s %10.1f\n", "raw total (baseline)", raw);
    std::printf("%-52s %10.1f %10lld %8.2f\n", "import run through the page", import, imported, import / raw);
    const bool rowsOk = rawRows == contacts && imported == contacts && listed == contacts;
    std::printf("rows %s; target (import within 2x of raw) %s\n", rowsOk ? "all there" : "MISSING",
                import <= 2.0 * raw ? "met" : "NOT met");
    return rowsOk ? 0 : 1;
}
