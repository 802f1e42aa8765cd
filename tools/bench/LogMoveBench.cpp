// Moves the SMS send log of 1,000,000 rows into a backup file the way the log-size check does
// (all but the newest 7500 rows, one transaction over both files, rows named by SmsID) and
// prints the time beside a baseline on an identical copy of the same file: a plain
// ATTACH + INSERT ... SELECT + DELETE of the same rows by an id range in one transaction,
// through the raw SQLCipher API, with the same page cache. Both open and key their live file
// before their timers; three rounds of each, alternating, their medians compared; each round's
// rows left in the live files and those moved into the backups are compared. Target: within 2x
// of the baseline.
//
//   bench_LogMoveBench [rows]   (at least 10,000)
#define SQLITE_HAS_CODEC 1
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/localdata/LocalFiles.h"
#include "foundation/localdata/SmsLogArchive.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

int kRows = 1'000'000;
constexpr int kKeep = 7'500;

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

bool Fill(const QString& path, const QString& password)
{
    CAdoConnection c;
    if (!c.ConnectAccess(path, password))
        return false;
    CAdoRecordSet rs(&c);
    // SubTime grows with SmsID, so the oldest rows are the lowest ids; SendIDs repeat.
    const bool ok = rs.OpenWith(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                       "INSERT INTO smslog (SendID, Sender, SendNum, Recver, RecvNum, Msg, Status, SubTime, SendTime, KF) "
                       "SELECT i % 5000, 'sender', '10657' || (i % 97), 'recv', '139' || (10000000 + (i * 7919) % 9000000), "
                       "printf('Message number %d of the send log, a typical short text', i), i % 5, "
                       "datetime('2023-01-01', '+' || i || ' seconds'), datetime('2023-01-01', '+' || (i + 3) || ' seconds'), "
                       "1 FROM n"),
        {int32_t(kRows)});
    rs.Close();
    return ok;
}

int Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
    }
    return rc;
}

// The baseline: the same rows by their id range, with the move's page cache (32 MiB) on both
// files.
bool PlainMove(sqlite3* db, const QString& backup, const QString& password, int* moved)
{
    const QByteArray key = ado::KeyBytes(password);
    bool ok = true;
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS bak KEY ?2", -1, &attach, nullptr);
    const QByteArray backupName = QFile::encodeName(backup);
    sqlite3_bind_text(attach, 1, backupName.constData(), int(backupName.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(attach, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    // The same page cache as the move gives both files.
    ok = ok && Exec(db, "PRAGMA main.cache_size=-32768") == SQLITE_OK;
    ok = ok && Exec(db, "PRAGMA bak.cache_size=-32768") == SQLITE_OK;
    const QByteArray limit = QByteArray::number(kRows - kKeep);
    const QByteArray insert = "INSERT INTO bak.smslog SELECT * FROM main.smslog WHERE SmsID <= " + limit;
    const QByteArray remove = "DELETE FROM main.smslog WHERE SmsID <= " + limit;
    ok = ok && Exec(db, "BEGIN") == SQLITE_OK;
    ok = ok && Exec(db, insert.constData()) == SQLITE_OK;
    *moved = sqlite3_changes(db);
    ok = ok && Exec(db, remove.constData()) == SQLITE_OK;
    ok = ok && Exec(db, "COMMIT") == SQLITE_OK;
    Exec(db, "DETACH DATABASE bak");
    return ok;
}

int Count(const QString& path, const QString& password)
{
    CAdoConnection c;
    if (!c.ConnectAccess(path, password))
        return -1;
    CAdoRecordSet rs(&c);
    int32_t n = -1;
    if (rs.Open(QStringLiteral("select count(*) from smslog")))
        rs.GetCollect(0, n);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    kRows = bench::SizeArgument(argc, argv, 10'000, 1'000'000);
    const QString password = foundation::LocalDatabasePassword();
    const QString templ = home.filePath(QStringLiteral("SMSData.dat"));
    const QString filled = home.filePath(QStringLiteral("filled.dat"));

    auto start = std::chrono::steady_clock::now();
    if (!foundation::CreateTemplateDatabase(templ, password) || !localdata::CopyTemplateTo(templ, filled, false)
        || !Fill(filled, password)) {
        std::fprintf(stderr, "cannot prepare the files\n");
        return 1;
    }
    std::printf("prepared %d rows in %.0f ms\n", kRows, Milliseconds(start));

    // One slow commit of the machine's other work weighs as much as a small move: three rounds,
    // the move first in even rounds and the baseline first in odd ones, their medians compared.
    // Each round moves fresh copies of the same file, opened and keyed before its timer.
    const int rounds = 3;
    std::vector<double> plainRuns, moveRuns;
    localdata::LogMoveResult result;
    int plainMoved = 0;
    bool same = true, counts = true;
    const char* rowsSql = "select * from smslog order by SmsID";
    for (int round = 0; round < rounds; ++round) {
        const QString liveA = home.filePath(QStringLiteral("a.dat")), liveB = home.filePath(QStringLiteral("b.dat"));
        const QString bakA = home.filePath(QStringLiteral("a.bak")), bakB = home.filePath(QStringLiteral("b.bak"));
        for (const QString& f : {liveA, liveB, bakA, bakB})
            QFile::remove(f);
        if (!QFile::copy(filled, liveA) || !QFile::copy(filled, liveB) || !localdata::CopyTemplateTo(templ, bakA, false)
            || !localdata::CopyTemplateTo(templ, bakB, false)) {
            std::fprintf(stderr, "cannot copy the files\n");
            return 1;
        }
        const auto plainSide = [&] {
            sqlite3* plain = bench::OpenKeyed(liveB, password);
            if (!plain)
                std::abort();
            start = std::chrono::steady_clock::now();
            const bool plainOk = PlainMove(plain, bakB, password, &plainMoved);
            plainRuns.push_back(Milliseconds(start));
            sqlite3_close_v2(plain);
            if (!plainOk) {
                std::fprintf(stderr, "baseline failed\n");
                std::abort();
            }
        };
        const auto moveSide = [&] {
            CAdoConnection live;
            if (!live.ConnectAccess(liveA, password))
                std::abort();
            start = std::chrono::steady_clock::now();
            result = localdata::MoveSmsLogRows(live, bakA, password, kKeep);
            moveRuns.push_back(Milliseconds(start));
        };
        if (round % 2 == 0) {
            moveSide();
            plainSide();
        } else {
            plainSide();
            moveSide();
        }
        // Every round's files compared: the rows left in the live files and those moved.
        counts = counts && result.ok && result.moved == kRows - kKeep && Count(liveA, password) == kKeep
                 && Count(bakA, password) == kRows - kKeep && plainMoved == kRows - kKeep && Count(liveB, password) == kKeep;
        same = same && bench::SameFileRows(liveA, liveB, rowsSql)
               && bench::SameFileRows(bakA, bakB, rowsSql);
    }
    const double plainMs = bench::Median(plainRuns), moveMs = bench::Median(moveRuns);
    const int liveLeft = kRows - result.moved, backupRows = result.moved;
    std::printf("log-size move of %d rows (live %d, backup %d); baseline %d rows\n", result.moved, liveLeft, backupRows,
                plainMoved);
    bench::Verdict verdict("LogMoveBench", kRows);
    verdict.Line("move all but the newest 7500 rows, median of three, live and backup rows compared", moveMs, plainMs,
                 same);
    verdict.Check("row counts", counts);
    return verdict.Exit();
}
