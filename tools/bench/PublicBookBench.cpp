// bench_PublicBookBench [contacts]: the public-book download at login, end to end, beside the
// same rows inserted with the raw SQLCipher C API in the same run.
//   download: the main frame's SyncPublicBook against the stand-in (in its own thread, over
//             loopback): request 2095, the pieces (1000 records each) read, decoded and
//             written into gaddress, one transaction per piece, behind the wait dialog
//   store:    the same pieces, already in memory, written by the frame's row writer
//   raw:      the same rows, one transaction per piece, one prepared INSERT, bound values
// The rows of the three books are compared. Target: the download and the store each within 2x
// of the raw inserts.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "shell/postlogin/GAddressRecord.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/net/ProcessSocket.h"
#include "shell/postlogin/PublicBook.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "shell/net/LinkOptions.h"
#include "standin/StandIn.h"
#include "standin/StandinPublicBook.h"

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
#include <cstring>

namespace {

constexpr int32_t kCorp = 100000;
constexpr int kPieceSize = 1000;

using bench::Ms;

long long Count(CAdoConnection& db)
{
    return bench::CountOf(db, QStringLiteral("select count(*) from gaddress"));
}

// The frame logged in as the login sequence leaves it, its link up to the stand-in.
double Download(const QString& home, uint16_t port, long long* rows)
{
    bench::FrameSetup setup;
    setup.corp = kCorp;
    setup.rights = int(UserRights::RIGHT_PUBLIC_BOOK);
    setup.prepare = [](CMainFrame& f) { f.m_nRole = 0; };
    setup.buildTree = true;
    CMainFrame* frame = bench::MakeFrame(home, port, setup);

    QElapsedTimer t;
    t.start();
    const bool ok = frame->SyncPublicBook(true);
    const double ms = Ms(t);
    *rows = ok ? Count(*frame->GetDatabase()) : -1;
    frame->OnClose();
    delete frame;
    return ms;
}

double Store(const QString& path, const QList<QByteArray>& bodies, long long* rows)
{
    CAdoConnection db;
    if (!db.ConnectAccess(path, foundation::LocalDatabasePassword()))
        std::abort();
    QElapsedTimer t;
    t.start();
    for (const QByteArray& body : bodies) {
        const auto piece = postlogin::ParsePublicBookPiece(body);
        if (!piece)
            std::abort();
        postlogin::StorePublicBookRows(db, *piece, piece->allowedGroupUserId);
    }
    const double ms = Ms(t);
    *rows = Count(db);
    return ms;
}

double Raw(const QString& path, const QList<QByteArray>& bodies, long long* rows)
{
    sqlite3* db = bench::OpenKeyed(path, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO gaddress (UserID, UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Job, Addr, "
                       "Tel, Fax, Mobile, Email, QQ, CreateTime, BZ) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    auto text = [&](int i, const char16_t* field, size_t n) {
        size_t len = 0;
        while (len < n && field[len])
            ++len;
        if (len)
            sqlite3_bind_text16(insert, i, field, int(len * 2), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, i);
    };
    auto date = [&](int i, const SYSTEMTIME& st) {
        const COleDateTime when(st);
        if (when.GetStatus() != COleDateTime::valid) {
            sqlite3_bind_null(insert, i);
            return;
        }
        const QString s = when.ToDbText();
        sqlite3_bind_text16(insert, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    };
    for (const QByteArray& body : bodies) {
        const auto piece = postlogin::ParsePublicBookPiece(body);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < piece->recordCount; ++i) {
            const GAddressRecord r = postlogin::RecordAt(*piece, i);
            sqlite3_bind_int(insert, 1, r.UserID);
            text(2, r.UserType, 2);
            text(3, r.GroupID, 16);
            text(4, r.Name, 24);
            text(5, r.NickName, 24);
            text(6, r.Sex, 8);
            date(7, r.Birthday);
            text(8, r.LTD, 50);
            text(9, r.Job, 32);
            text(10, r.Addr, 50);
            text(11, r.Tel, 32);
            text(12, r.Fax, 32);
            text(13, r.Mobile, 32);
            text(14, r.Email, 64);
            text(15, r.QQ, 48);
            date(16, r.CreateTime);
            text(17, r.BZ, 224);
            if (sqlite3_step(insert) != SQLITE_DONE)
                std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    const double ms = Ms(t);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM gaddress", -1, &count, nullptr);
    *rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int contacts = bench::SizeArgument(argc, argv, 1, 100000);

    auto books = std::make_shared<standin::PublicBookDirectory>();
    standin::PublicBook book = standin::GeneratePublicBook(20, contacts);
    book.pieceSize = kPieceSize;
    books->SetBook(kCorp, std::move(book));
    const QList<QByteArray> bodies = books->AnswerSync(postlogin::MakePublicBookSyncRequest(kCorp, 0), 1001);
    const long long expected = books->Book(kCorp)->rows.size();

    QThread serverThread;
    standin::StandIn* server = bench::StartStandIn(serverThread, [&](standin::StandIn& s) {
        standin::InstallPublicBook(s, books);
    });
    if (!server)
        return 1;

    const QString password = foundation::LocalDatabasePassword();
    const QString storeFile = run.Home() + QStringLiteral("/store.dat");
    const QString rawFile = run.Home() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(storeFile, password) || !foundation::CreateTemplateDatabase(rawFile, password))
        return 1;

    long long rawRows = 0, storeRows = 0, downloadRows = 0;
    const double raw = Raw(rawFile, bodies, &rawRows);
    const double store = Store(storeFile, bodies, &storeRows);
    const double download = Download(run.Home(), server->Port(), &downloadRows);

    bench::StopStandIn(server, serverThread);

    std::printf("PublicBookBench: %d contacts and 20 groups (%lld rows) in %lld pieces of %d, SQLCipher %s\n", contacts,
                expected, (long long)bodies.size(), kPieceSize, sqlite3_libversion());
    const char* rowsSql = "select UserID, UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Job, Addr, Tel, Fax, "
                          "Mobile, Email, QQ, CreateTime, BZ from gaddress order by UserID";
    const QByteArray rawDigest = bench::FileRowsDigest(rawFile, rowsSql);
    const bool sameStore = bench::FileRowsDigest(storeFile, rowsSql) == rawDigest;
    const bool sameDownload = bench::FileRowsDigest(run.Home() + QStringLiteral("/100000_bench.dat"), rowsSql) == rawDigest;
    bench::Verdict verdict("PublicBookBench", contacts);
    verdict.Line("frame's row writer, pieces in memory, rows compared", store, raw, sameStore);
    verdict.Line("download through the frame from the stand-in, rows compared", download, raw, sameDownload);
    verdict.Check("every row there", rawRows == expected && storeRows == expected && downloadRows == expected);
    return verdict.Exit();
}
