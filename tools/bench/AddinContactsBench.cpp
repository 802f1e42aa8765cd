// bench_AddinContactsBench [contacts]: a block of 100,000 contacts (by default) from the
// spreadsheet add-in, with skip existing and no target group, into a personal book of as many
// contacts without a group (half of the block's numbers are there already), beside the same
// look-ups and inserts made with raw SQLCipher prepared statements in one transaction, in the
// same run, on two copies of one encrypted database (at 10,000 contacts or fewer, three rounds of
// each, alternating, their medians compared). Target: within 2x of raw.
#include "BenchSupport.h"
#include "books/PAddress.h"
#include "foundation/database/DatabasePassword.h"
#include "public/ado/AdoConnection.h"
#include "shell/WideField.h"
#include "addin/AddinContacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using bench::Exec;
using bench::Ms;
using bench::OpenRaw;

QString Mobile(int i)
{
    return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
}

void Generate(const QString& path, int contacts)
{
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* insert = bench::BeginInsert(db,
        "INSERT INTO paddress (UserType, Name, Mobile, CreateTime) "
        "VALUES ('1', ?, ?, '2024-01-01 08:00:00')");
    for (int i = 0; i < contacts; ++i) {
        const QString name = QStringLiteral("客户%1").arg(i);
        const QString mobile = Mobile(i);
        bench::BindText(insert, 1, name);
        bench::BindText(insert, 2, mobile);
        bench::StepInsert(insert);
    }
    bench::FinishInsert(db, insert);
}

// The add-in's block: numbers from contacts / 2 on, so that the first half is in the book.
QByteArray Block(int contacts)
{
    QByteArray block(addin::kContactsHeadBytes, '\0');
    qToLittleEndian<int32_t>(contacts, block.data());
    qToLittleEndian<int32_t>(-1, block.data() + 4);
    qToLittleEndian<int32_t>(1, block.data() + 136);
    block.reserve(addin::kContactsHeadBytes + qsizetype(contacts) * qsizetype(sizeof(_PAddress)));
    for (int i = 0; i < contacts; ++i) {
        _PAddress c = books::EmptyPAddress();
        shell::SetWide(c.Name, QStringLiteral("新客户%1").arg(i));
        shell::SetWide(c.Mobile, Mobile(contacts / 2 + i));
        shell::SetWide(c.Job, u"经理");
        shell::SetWide(c.Ltd, u"星辰贸易有限公司");
        c.Birthday = SYSTEMTIME{1990, 5, 0, 6, 0, 0, 0, 0};
        block.append(reinterpret_cast<const char*>(&c), sizeof c);
    }
    return block;
}

// The same rows with raw prepared statements: the look-up by number, then the insert.
int RawAdd(sqlite3* db, const QByteArray& block, int contacts, double* ms)
{
    QElapsedTimer t;
    t.start();
    Exec(db, "BEGIN");
    sqlite3_stmt* exists = nullptr;
    sqlite3_prepare_v2(db, "select 1 from paddress where Mobile=? and (GroupID is null or length(GroupID)=0) limit 1",
                       -1, &exists, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into paddress (UserType,GroupID,Name,NickName,Sex,Birthday,Ltd,Addr,Job,Tel,Fax,Mobile,"
                       "Email,QQ,BZ,CreateTime) values ('1','',?,?,?,?,?,?,?,?,?,?,?,?,?,'2026-01-01 08:00:00')",
                       -1, &insert, nullptr);
    int added = 0;
    for (int i = 0; i < contacts; ++i) {
        _PAddress c;
        std::memcpy(&c, block.constData() + addin::kContactsHeadBytes + qsizetype(i) * qsizetype(sizeof c), sizeof c);
        const QString mobile = shell::GetWide(c.Mobile);
        bench::BindText(exists, 1, mobile);
        const bool found = sqlite3_step(exists) == SQLITE_ROW;
        sqlite3_reset(exists);
        if (found)
            continue;
        bench::BindText(insert, 1, shell::GetWide(c.Name));
        bench::BindText(insert, 2, shell::GetWide(c.NickName));
        bench::BindText(insert, 3, shell::GetWide(c.Sex));
        bench::BindText(insert, 4, QStringLiteral("%1-%2-%3 00:00:00")
                                .arg(c.Birthday.wYear, 4, 10, QLatin1Char('0'))
                                .arg(c.Birthday.wMonth, 2, 10, QLatin1Char('0'))
                                .arg(c.Birthday.wDay, 2, 10, QLatin1Char('0')));
        bench::BindText(insert, 5, shell::GetWide(c.Ltd));
        bench::BindText(insert, 6, shell::GetWide(c.Addr));
        bench::BindText(insert, 7, shell::GetWide(c.Job));
        bench::BindText(insert, 8, shell::GetWide(c.Tel));
        bench::BindText(insert, 9, shell::GetWide(c.Fax));
        bench::BindText(insert, 10, mobile);
        bench::BindText(insert, 11, shell::GetWide(c.Email));
        bench::BindText(insert, 12, shell::GetWide(c.QQ));
        bench::BindText(insert, 13, shell::GetWide(c.BZ));
        if (sqlite3_step(insert) == SQLITE_DONE)
            ++added;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(exists);
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    *ms = Ms(t);
    return added;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::CoreRun run(argc, argv);
    const int contacts = bench::SizeArgument(argc, argv, 1000, 100000);

    const QByteArray block = Block(contacts);
    // One slow commit of the machine's other work weighs as much as a small block's work: three
    // rounds, the path first in even rounds and the baseline first in odd ones, their medians
    // compared, each on a freshly filled book and its twin copy.
    // Every row of both books, compared after each round outside the timings.
    const int rounds = 3;
    const char* rowsSql = "select UserType,GroupID,Name,NickName,Sex,Birthday,Ltd,Addr,Job,Tel,Fax,Mobile,Email,QQ,BZ "
                          "from paddress order by Mobile, Name";
    std::vector<double> pathRuns, rawRuns;
    int added = 0, rawAdded = 0;
    long long rows = 0;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
        const QString folder = run.Home() + QStringLiteral("/round%1").arg(round);
        if (!QDir().mkpath(folder))
            return 1;
        CAdoConnection db;
        sqlite3* rawDb = bench::MakeTwinDatabases(folder, [&](const QString& path) { Generate(path, contacts); }, db);
        const QString ours = folder + QStringLiteral("/ours.dat");

        const auto path = [&] {
            QElapsedTimer t;
            t.start();
            added = addin::AddContacts(db, contacts, block);
            pathRuns.push_back(Ms(t));
            db.Close();
        };
        const auto baseline = [&] {
            double rawMs = 0;
            rawAdded = RawAdd(rawDb, block, contacts, &rawMs);
            rawRuns.push_back(rawMs);
        };
        if (round % 2 == 0) {
            path();
            baseline();
        } else {
            baseline();
            path();
        }
        long long rawRows = 0;
        const QByteArray rawDigest = bench::RowsDigest(rawDb, rowsSql, &rawRows);
        sqlite3_close(rawDb);
        const QByteArray digest = bench::FileRowsDigest(ours, rowsSql, &rows);
        same = same && added == rawAdded && added == contacts - contacts / 2 && rows == rawRows && digest == rawDigest;
    }
    const double ms = bench::Median(pathRuns), rawMs = bench::Median(rawRuns);
    std::printf("AddinContactsBench: %d contacts with skip existing into a book of %d (%lld rows after), SQLCipher %s\n",
                contacts, contacts, rows, sqlite3_libversion());
    bench::Verdict verdict("AddinContactsBench", contacts);
    verdict.Line("add the block (look-up, insert), median of three, every row compared", ms, rawMs, same);
    return verdict.Exit();
}
