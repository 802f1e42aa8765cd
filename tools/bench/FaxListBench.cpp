// Adds 100,000 entries to the fax send list through AddRecipients with the duplicate check
// on: 10% of them repeat an earlier number and 1,000 numbers are in the blacklist (table
// Back, refused without a question). Beside it, in the same run, the same look-ups and
// inserts done with the raw SQLCipher API in one transaction: per entry the blacklist and
// the mirror table are asked for the number and a kept number is inserted into faxsendtemp.
//
//   bench_FaxListBench [records]
//
// Target: within 2x of the baseline, the same rows kept. Exit code 1 when it is missed.
#include "BenchSupport.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/database/Schema.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kBlacklisted = 1000;

// A distinct 12-digit fax number for every k below 10^8.
QString Number(qint64 k)
{
    const qint64 tail = (k * 2654435761LL) % 100000000LL;
    return QStringLiteral("0755") + QStringLiteral("%1").arg(tail, 8, 10, QLatin1Char('0'));
}

// Record i: every tenth repeats the number five records back.
QString RecordNumber(qint64 i)
{
    return Number(i % 10 == 9 ? i - 5 : i);
}

bool Run(CAdoConnection& db, const QString& sql, const AdoParams& params = {})
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

bool MakeDatabase(CAdoConnection& db, const QString& path, int records)
{
    if (!CAdoConnection::CreateDB(path, QStringLiteral("pw")) || !db.ConnectAccess(path, QStringLiteral("pw")))
        return false;
    for (const char* table : {"Back", "faxsendtemp"}) {
        if (!Run(db, dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))))
            return false;
    }
    for (const dbschema::Index& index : dbschema::Indexes())
        Run(db, dbschema::CreateIndexSql(index));
    db.BeginTrans();
    const int step = std::max(1, records / kBlacklisted);
    for (int k = 0; k < kBlacklisted; ++k)
        Run(db, QStringLiteral("insert into Back (Status, Mobile, BZ) values (1, ?, '')"),
            {CAdoVariant(Number(qint64(k) * step + 3))});
    return db.CommitTrans();
}

struct Figures {
    double ms = 0;
    int rows = 0;
};

Figures RunList(CMainFrame& frame, CAdoConnection& db, const std::vector<RecipientRecord>& entries)
{
    Figures f;
    DLG_SendFax list;
    list.SetMainFrame(&frame);
    list.SetDatabase(&db);
    list.SetBlacklistAnswers(false, false);
    list.SetDuplicateAnswers(false, false);
    platform::Prompts::QueueAnswer(platform::IDYES);   // keep the duplicate check
    QElapsedTimer t;
    t.start();
    list.AddRecipients(int(entries.size()), entries.data());
    f.ms = bench::Ms(t);
    f.rows = list.RowCount();
    return f;
}

bool Step(sqlite3_stmt* s)
{
    const int rc = sqlite3_step(s);
    return rc == SQLITE_ROW;
}

Figures RunBaseline(const QString& path, const std::vector<RecipientRecord>& entries)
{
    Figures f;
    sqlite3* db = bench::OpenKeyed(path, QStringLiteral("pw"));
    if (!db)
        std::abort();
    sqlite3_stmt *back = nullptr, *seen = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(db, "select BackID from Back where Mobile=? and Status=1 limit 1", -1, &back, nullptr);
    sqlite3_prepare_v2(db, "select ItemID from faxsendtemp where Mobile=? limit 1", -1, &seen, nullptr);
    sqlite3_prepare_v2(db, "insert into faxsendtemp (Mobile) values (?)", -1, &insert, nullptr);
    if (!back || !seen || !insert)
        std::abort();
    QElapsedTimer t;
    t.start();
    bench::Exec(db, "begin");
    for (const RecipientRecord& r : entries) {
        const std::u16string number(r.Mobile);
        const void* text = number.data();
        const int bytes = int(number.size() * 2);
        sqlite3_bind_text16(back, 1, text, bytes, SQLITE_STATIC);
        const bool blocked = Step(back);
        sqlite3_reset(back);
        if (blocked)
            continue;
        sqlite3_bind_text16(seen, 1, text, bytes, SQLITE_STATIC);
        const bool duplicate = Step(seen);
        sqlite3_reset(seen);
        if (duplicate)
            continue;
        sqlite3_bind_text16(insert, 1, text, bytes, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
        ++f.rows;
    }
    bench::Exec(db, "commit");
    f.ms = bench::Ms(t);
    sqlite3_finalize(back);
    sqlite3_finalize(seen);
    sqlite3_finalize(insert);
    bench::Exec(db, "delete from faxsendtemp");
    sqlite3_close(db);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    platform::Prompts::SetScripted(true);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    const QString path = home.filePath(QStringLiteral("bench.dat"));
    CAdoConnection db;
    if (!MakeDatabase(db, path, records)) {
        std::printf("cannot make the database\n");
        return 1;
    }
    std::vector<RecipientRecord> entries(static_cast<size_t>(records));
    for (int i = 0; i < records; ++i)
        entries[size_t(i)] = MakeRecipient({}, {}, RecordNumber(i), {}, {});

    CMainFrame frame;
    frame.Create();
    frame.KillTimer(1);
    frame.m_nRights = int(UserRights::RIGHT_SEND);

    const Figures base = RunBaseline(path, entries);
    const Figures ours = RunList(frame, db, entries);

    const double ratio = ours.ms / std::max(base.ms, 0.001);
    std::printf("%d entries, 10%% repeated, %d blacklisted numbers, duplicate check on\n", records, kBlacklisted);
    std::printf("                      DLG_SendFax   raw SQLCipher\n");
    std::printf("add                %10.1f ms   %10.1f ms   ratio %.2f\n", ours.ms, base.ms, ratio);
    std::printf("rows kept          %13d   %13d\n", ours.rows, base.rows);
    const bool ok = ours.rows == base.rows && ratio <= 2.0;
    std::printf("targets (same rows, within 2x): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
