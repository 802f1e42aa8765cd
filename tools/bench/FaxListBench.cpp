// Adds 100,000 entries to the fax send list through AddRecipients with the duplicate check
// on: 10% of them repeat an earlier number and one number in a hundred is in the blacklist
// (table Back, refused without a question). Beside it, in the same run, the same work done
// with the raw SQLCipher API: the rows the last list left in the mirror table faxsendtemp
// deleted (each side leaves its rows there for the next), the blacklist read once into a hash
// set, the numbers kept so far in another, and each kept number inserted into faxsendtemp in one
// transaction and shown in a plain list of the same four columns. Three rounds (fifteen for a
// small list), alternating, their medians compared; the kept rows of every round
// are compared, every column of the list's with the row a kept number makes (no name, the
// number, 未发, no group).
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
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {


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

int Blacklisted(int records)
{
    return std::max(10, records / 100);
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
    const int blacklisted = Blacklisted(records);
    const int step = std::max(1, records / blacklisted);
    for (int k = 0; k < blacklisted; ++k)
        Run(db, QStringLiteral("insert into Back (Status, Mobile, BZ) values (1, ?, '')"),
            {CAdoVariant(Number(qint64(k) * step + 3))});
    return db.CommitTrans();
}

struct Figures {
    double ms = 0;
    int rows = 0;
    QStringList rows_;   // the kept rows (name, number, state, group), sorted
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
    for (int r = 0; r < list.List()->GetItemCount(); ++r)
        f.rows_.append(QStringList{list.List()->GetItemText(r, 0), list.List()->GetItemText(r, 1),
                                   list.List()->GetItemText(r, 2), list.List()->GetItemText(r, 3)}
                           .join(u'\t'));
    f.rows_.sort();
    return f;
}

// The baseline fills `shown`, a plain list of the fax list's four columns, as the list shows
// its rows: emptied before its timer, hidden while it fills.
Figures RunBaseline(const QString& path, const std::vector<RecipientRecord>& entries, CReportCtrl& shown)
{
    Figures f;
    shown.DeleteAllItems();
    QCoreApplication::processEvents();
    sqlite3* db = bench::OpenKeyed(path, QStringLiteral("pw"));
    if (!db)
        std::abort();
    sqlite3_stmt *back = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(db, "select Mobile from Back where Status=1", -1, &back, nullptr);
    sqlite3_prepare_v2(db, "insert into faxsendtemp (Mobile) values (?)", -1, &insert, nullptr);
    if (!back || !insert)
        std::abort();
    const QString state = QStringLiteral("未发");
    QElapsedTimer t;
    t.start();
    // What the list before it left in the table, cleared in a statement of its own as the
    // list's mirror is when it meets the database.
    bench::Exec(db, "delete from faxsendtemp");
    shown.hide();
    QSet<QString> blacklist;
    while (sqlite3_step(back) == SQLITE_ROW)
        blacklist.insert(bench::ColumnText(back, 0));
    QSet<QString> kept;
    kept.reserve(qsizetype(entries.size()));
    bench::Exec(db, "begin");
    for (const RecipientRecord& r : entries) {
        const QString number = shell::GetWide(r.Mobile);
        if (blacklist.contains(number) || kept.contains(number))
            continue;
        kept.insert(number);
        bench::BindText(insert, 1, number);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
        shown.InsertItemEx(f.rows, QString(), {number, state, QString()});
        ++f.rows;
    }
    bench::Exec(db, "commit");
    shown.show();
    f.ms = bench::Ms(t);
    sqlite3_finalize(back);
    sqlite3_finalize(insert);
    sqlite3_stmt* stored = nullptr;
    sqlite3_prepare_v2(db, "select Mobile from faxsendtemp", -1, &stored, nullptr);
    while (sqlite3_step(stored) == SQLITE_ROW)
        f.rows_.append(QStringLiteral("\t%1\t未发\t").arg(bench::ColumnText(stored, 0)));
    sqlite3_finalize(stored);
    f.rows_.sort();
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
    const int records = bench::SizeArgument(argc, argv, 1, 100000);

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

    // Three rounds, alternating, their medians compared; every round's kept rows compared with
    // those of a baseline run before the rounds.
    CReportCtrl shown;
    bench::ShowRawList(shown, QStringLiteral("  姓 名,0,80;传真号码,0,100; 状 态,0,70;  用户组,0,80"), 900);
    const Figures reference = RunBaseline(path, entries, shown);
    Figures base, ours;
    bool same = reference.rows > 0;
    // A small list takes fifteen rounds: a process's first adds pay fresh memory for the list's
    // rows, and each round's two commits wait on the disk, whose waits vary many times over on
    // a busy machine; three rounds would take the median from that.
    const int rounds = records <= 10000 ? 15 : 3;
    const auto line = bench::Alternate(
        rounds,
        [&] {
            ours = RunList(frame, db, entries);
            same = same && ours.rows == reference.rows && ours.rows_ == reference.rows_;
            return ours.ms;
        },
        [&] {
            base = RunBaseline(path, entries, shown);
            same = same && base.rows == reference.rows && base.rows_ == reference.rows_;
            return base.ms;
        });
    std::printf("%d entries, 10%% repeated, %d blacklisted numbers, duplicate check on; rows kept %d (baseline %d)\n",
                records, Blacklisted(records), ours.rows, base.rows);
    bench::Verdict verdict("FaxListBench", records);
    verdict.Line(bench::MedianName("add to the fax list", rounds, ", the kept rows compared"), line, same);
    return verdict.Exit();
}
