// bench_PublicBookBench [contacts]: the public-book download at login, end to end, beside the
// same rows inserted with the raw SQLCipher C API in the same run.
//   download: the main frame's SyncPublicBook against the stand-in (in its own thread, over
//             loopback): request 2095, the pieces (1000 records each) read, decoded and
//             written into gaddress, one transaction per piece, behind the wait dialog
//   store:    the same pieces, already in memory, written by the frame's row writer
//   raw:      the same rows, one transaction per piece, one prepared INSERT, bound values; for
//             the download, the same exchange over a plain socket first (the request written,
//             each piece's head and body read as they come, then inserted), then the wait
//             dialog's fixed close pause after the last piece, which the download's end holds
// Three rounds of each, alternating, their medians compared; the first download of a process
// (and the first raw exchange of one) is a line of its own, timed in fresh processes (this
// program with --first frame|raw <contacts>). The rows of every book written are compared with
// the raw book's, each download's as soon as it is done.
// Target: the download and the store each within 2x of their raw work.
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
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"
#include "shell/net/SocketHead.h"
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int32_t kCorp = 100000;
constexpr int kPieceSize = 1000;
constexpr uint32_t kUserId = 1001;   // the frame's account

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

// Reads exactly `size` bytes from a connected socket; false when the link ends first.
bool ReadAll(int fd, char* into, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, into, size, 0);
        if (n <= 0)
            return false;
        into += n;
        size -= size_t(n);
    }
    return true;
}

// The pieces a raw run writes: the bodies in memory, or (with a socket) the same exchange as
// the frame's over a plain socket: the sync request written, then each reply's head and body
// read until the piece that says it is the last.
class PieceSource {
public:
    explicit PieceSource(const QList<QByteArray>& bodies) : m_bodies(&bodies) {}
    explicit PieceSource(int fd) : m_fd(fd) {}

    bool IsLink() const { return m_fd >= 0; }

    bool Start()
    {
        if (m_fd < 0)
            return true;
        const QByteArray body = postlogin::MakePublicBookSyncRequest(kCorp, 0);
        const QByteArray packet = HeadBytes(MakeHead(CMD_SYNC_PUBLIC_BOOK, COMPRESS_NONE, kUserId, uint32_t(body.size()))) + body;
        return ::send(m_fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL) == packet.size();
    }
    // The next piece's body; empty after the last.
    QByteArray Next(bool lastWasFinal)
    {
        if (m_fd < 0)
            return m_at < m_bodies->size() ? m_bodies->at(m_at++) : QByteArray();
        if (lastWasFinal)
            return {};
        char head[SOCKET_HEAD_SIZE];
        if (!ReadAll(m_fd, head, sizeof head))
            return {};
        QByteArray body(qsizetype(WireBodyLength(ReadHead(head))), Qt::Uninitialized);
        if (!ReadAll(m_fd, body.data(), size_t(body.size())))
            return {};
        return body;
    }

private:
    const QList<QByteArray>* m_bodies = nullptr;
    qsizetype m_at = 0;
    int m_fd = -1;
};

// A plain socket connected to the stand-in, before any timer, as the frame's link is.
int ConnectRaw(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
        std::abort();
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

double Raw(const QString& path, PieceSource source, long long* rows)
{
    sqlite3* db = bench::OpenKeyed(path, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    QElapsedTimer t;
    t.start();
    if (!source.Start())
        std::abort();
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
    bool final = false;
    for (QByteArray body = source.Next(final); !body.isEmpty(); body = source.Next(final)) {
        const auto piece = postlogin::ParsePublicBookPiece(body);
        if (!piece)
            std::abort();
        final = piece->piecesDone >= piece->piecesTotal;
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
    // A download ends when the wait dialog closes itself, a fixed pause after the last piece:
    // the raw exchange waits the same pause, so that only work is compared.
    if (source.IsLink())
        QThread::msleep(DLG_GetUser::kCloseDelayMs);
    const double ms = Ms(t);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM gaddress", -1, &count, nullptr);
    *rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return ms;
}

const char* const kRowsSql = "select UserID, UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Job, Addr, Tel, "
                             "Fax, Mobile, Email, QQ, CreateTime, BZ from gaddress order by UserID";

// The first download of a fresh process (this program with --first): one run of one side, the
// frame's ("frame") or the raw exchange ("raw"); prints its milliseconds, the rows of the book
// it wrote and their digest.
int FirstRun(const char* side, const QString& home, uint16_t port)
{
    double ms = 0;
    long long rows = 0;
    QString file;
    if (qstrcmp(side, "frame") == 0) {
        file = home + QStringLiteral("/100000_bench.dat");
        ms = Download(home, port, &rows);
    } else {
        file = home + QStringLiteral("/rawlink.dat");
        if (!foundation::CreateTemplateDatabase(file, foundation::LocalDatabasePassword()))
            return 1;
        const int rawSocket = ConnectRaw(port);
        ms = Raw(file, PieceSource(rawSocket), &rows);
        ::close(rawSocket);
    }
    long long stored = 0;
    const QByteArray digest = bench::FileRowsDigest(file, kRowsSql, &stored);
    std::printf("FIRST %.4f %lld %s\n", ms, stored, digest.toHex().constData());
    std::fflush(stdout);
    return rows == stored ? 0 : 1;
}

// One first run in a child process: its milliseconds (-1 on failure), and whether its book holds
// `rows` rows with the digest `digest`.
double RunFirst(const char* side, int contacts, long long rows, const QByteArray& digest, bool* same)
{
    const QList<QByteArray> fields = bench::RunFirstChild(side, contacts);
    *same = fields.size() == 3 && fields[1].toLongLong() == rows && rows > 0 && QByteArray::fromHex(fields[2]) == digest;
    return fields.size() == 3 ? fields[0].toDouble() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const bool firstChild = argc == 4 && qstrcmp(argv[1], "--first") == 0;
    const int contacts = firstChild ? std::max(1, std::atoi(argv[3])) : bench::SizeArgument(argc, argv, 1, 100000);

    auto books = std::make_shared<standin::PublicBookDirectory>();
    standin::PublicBook book = standin::GeneratePublicBook(20, contacts);
    book.pieceSize = kPieceSize;
    books->SetBook(kCorp, std::move(book));
    const QList<QByteArray> bodies = books->AnswerSync(postlogin::MakePublicBookSyncRequest(kCorp, 0), kUserId);
    const long long expected = books->Book(kCorp)->rows.size();

    QThread serverThread;
    standin::StandIn* server = bench::StartStandIn(serverThread, [&](standin::StandIn& s) {
        standin::InstallPublicBook(s, books);
    });
    if (!server)
        return 1;
    if (firstChild) {
        const int rc = FirstRun(argv[2], run.Home(), server->Port());
        bench::StopStandIn(server, serverThread);
        return rc;
    }

    const QString password = foundation::LocalDatabasePassword();
    const QString storeFile = run.Home() + QStringLiteral("/store.dat");
    const QString rawFile = run.Home() + QStringLiteral("/raw.dat");
    const QString rawLinkFile = run.Home() + QStringLiteral("/rawlink.dat");
    if (!foundation::CreateTemplateDatabase(storeFile, password) || !foundation::CreateTemplateDatabase(rawFile, password))
        return 1;

    long long rawRows = 0, rawLinkRows = 0, storeRows = 0, downloadRows = 0;
    const char* rowsSql = kRowsSql;
    // Three rounds of each line, alternating, their medians compared; each run writes a fresh
    // file, made before its timer.
    const auto fresh = [&](const QString& file) {
        QFile::remove(file);
        if (!foundation::CreateTemplateDatabase(file, password))
            std::abort();
    };
    // Each round's two books are compared once both are written (the second run of the round).
    bool sameStore = true;
    int writes = 0;
    const auto compareWhenBoth = [&] {
        if (++writes % 2 == 0)
            sameStore = sameStore && bench::SameFileRows(storeFile, rawFile, rowsSql);
    };
    const auto writer = bench::Alternate(
        3,
        [&] {
            fresh(storeFile);
            const double ms = Store(storeFile, bodies, &storeRows);
            compareWhenBoth();
            return ms;
        },
        [&] {
            fresh(rawFile);
            const double ms = Raw(rawFile, PieceSource(bodies), &rawRows);
            compareWhenBoth();
            return ms;
        });
    // The first download of the process is a line of its own: a user pays it. Each run's book is
    // compared with the raw writer's before the next run replaces it.
    std::vector<double> rawLinkRuns, downloadRuns;
    std::vector<bool> rawLinkSame, downloadSame;
    const auto rawSide = [&] {
        fresh(rawLinkFile);
        const int rawSocket = ConnectRaw(server->Port());
        rawLinkRuns.push_back(Raw(rawLinkFile, PieceSource(rawSocket), &rawLinkRows));
        ::close(rawSocket);
        rawLinkSame.push_back(bench::SameFileRows(rawLinkFile, rawFile, rowsSql));
    };
    const auto frameSide = [&] {
        const QString book = run.Home() + QStringLiteral("/100000_bench.dat");
        QFile::remove(book);   // each frame makes its own
        downloadRuns.push_back(Download(run.Home(), server->Port(), &downloadRows));
        downloadSame.push_back(bench::SameFileRows(book, rawFile, rowsSql));
    };
    for (int k = 0; k < 3; ++k) {
        if (k % 2 == 0) {
            frameSide();
            rawSide();
        } else {
            rawSide();
            frameSide();
        }
    }
    const double rawLink = bench::Median(rawLinkRuns), download = bench::Median(downloadRuns);

    // The first download of a process, as a user pays it: fresh processes on each side,
    // alternating (three rounds, nine for a small book, whose first download of a tenth of a
    // second one burst of the machine's other work outweighs), their medians compared; each
    // child's book compared with the raw writer's.
    long long rawBookRows = 0;
    const QByteArray rawBook = bench::FileRowsDigest(rawFile, rowsSql, &rawBookRows);
    const int firstRounds = contacts <= 10000 ? 9 : 3;
    bool sameFirst = rawBookRows == expected;
    const auto firstSide = [&](const char* side) {
        bool same = false;
        const double ms = RunFirst(side, contacts, rawBookRows, rawBook, &same);
        sameFirst = sameFirst && same && ms >= 0;
        return ms;
    };
    const bench::Medians first =
        bench::Alternate(firstRounds, [&] { return firstSide("frame"); }, [&] { return firstSide("raw"); });

    bench::StopStandIn(server, serverThread);

    std::printf("PublicBookBench: %d contacts and 20 groups (%lld rows) in %lld pieces of %d, SQLCipher %s\n", contacts,
                expected, (long long)bodies.size(), kPieceSize, sqlite3_libversion());
    const bool sameDownload = std::find(downloadSame.begin(), downloadSame.end(), false) == downloadSame.end()
                              && std::find(rawLinkSame.begin(), rawLinkSame.end(), false) == rawLinkSame.end();
    bench::Verdict verdict("PublicBookBench", contacts);
    verdict.Line("frame's row writer, pieces in memory, median of three, rows compared", writer, sameStore);
    verdict.Line(bench::MedianName("first download of the process through the frame (raw: the first exchange on a plain "
                                   "socket and the dialog's close pause), fresh processes",
                                   firstRounds, ", rows compared"),
                 first, sameFirst);
    verdict.Line("download through the frame from the stand-in (raw: the same exchange on a plain socket and the dialog's "
                 "close pause), median of three, rows compared",
                 download, rawLink, sameDownload);
    verdict.Check("every row there",
                  rawRows == expected && rawLinkRows == expected && storeRows == expected && downloadRows == expected);
    return verdict.Exit();
}
