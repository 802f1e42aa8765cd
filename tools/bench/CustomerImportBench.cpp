// bench_CustomerImportBench [lines]: a car-dealer text import with the duplicate check on,
// beside its raw parts in the same run.
//   raw:    the same file read line by line and decoded from the ANSI code page, each line
//           split at ",", the birthday turned into a date, the same duplicate look-up per line
//           (one prepared SELECT) and the same rows as the import stores (every column of the
//           record: the seven read fields, the other texts empty, the other dates null)
//           inserted with the raw SQLCipher C API (one prepared INSERT with bound values) in one
//           transaction
//   import: custbook::ImportDealerText into a group with 检查重复 ticked: fields cleaned and
//           cut, dates parsed, a duplicate lookup per line, the insert through the database
//           layer, in one transaction
// Three rounds, alternating, their medians compared; every stored row of the two books
// compared in every round. Target: the import within 2x of raw.
#include "BenchSupport.h"
#include "books/customer/CustomerText.h"
#include "platform/CodePage.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "transfer/import/ImportText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::Ms;

// Name, mobile, telephone, plate, birthday (dotted), car type, memo: one mobile in a hundred
// repeats an earlier one.
QString WriteFile(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    for (int i = 0; i < lines; ++i) {
        const int mobile = i % 100 == 99 ? i - 50 : i;
        const QString line = QStringLiteral("客户%1,139%2,010-%3,粤A%4,19%5.%6.%7,轿车,第%1位客户的备注\r\n")
                                 .arg(i)
                                 .arg(mobile, 8, 10, QLatin1Char('0'))
                                 .arg(i % 10000000, 7, 10, QLatin1Char('0'))
                                 .arg(i % 100000, 5, 10, QLatin1Char('0'))
                                 .arg(60 + i % 40)
                                 .arg(1 + i % 12)
                                 .arg(1 + i % 28);
        file.write(platform::ToAnsi(line));
    }
    return path;
}

double Raw(sqlite3* db, const QString& path, long long* rows)
{
    QElapsedTimer t;
    t.start();
    import::LineReader reader;
    if (!reader.Open(path))
        std::abort();
    sqlite3_stmt* insert = bench::BeginInsert(
        db, "INSERT INTO kaddress (UserType, GroupID, Name, Mobile, Tel, CarNum, Birthday, CarType, BZ, Province, "
            "Addr, Corp, Postcode, SFZ, BuyDate, RegDate, SCDate, BuyProvince, BuyCity, FDJNum, DPNum, SCNum, FWNum, "
            "FWName, CreateTime) VALUES ('1','(',?,?,?,?,?,?,?,?,?,?,?,?,NULL,NULL,NULL,?,?,?,?,?,?,?,"
            "'2026-01-01 08:00:00')");
    sqlite3_stmt* duplicate = nullptr;
    sqlite3_prepare_v2(db, "select UserID from kaddress where Mobile=? and GroupID='(' limit 1", -1, &duplicate,
                       nullptr);
    QString line;
    while (reader.ReadLine(line)) {
        line.remove(u'\r');
        line.remove(u'\n');
        const QStringList cells = line.split(u',');
        bench::BindText(duplicate, 1, cells.value(1));
        const bool seen = sqlite3_step(duplicate) == SQLITE_ROW;
        sqlite3_reset(duplicate);
        if (seen)
            continue;
        for (int i = 0; i < 7; ++i)
            bench::BindText(insert, i + 1, cells.value(i));
        const QStringList day = cells.value(4).split(u'.');
        bench::BindText(insert, 5, QStringLiteral("%1-%2-%3 00:00:00")
                                       .arg(day.value(0).toInt(), 4, 10, QLatin1Char('0'))
                                       .arg(day.value(1).toInt(), 2, 10, QLatin1Char('0'))
                                       .arg(day.value(2).toInt(), 2, 10, QLatin1Char('0')));
        for (int i = 8; i <= 19; ++i)
            bench::BindText(insert, i, QStringLiteral(""));
        bench::StepInsert(insert);
        ++*rows;
    }
    sqlite3_finalize(duplicate);
    sqlite3_finalize(insert);
    bench::Exec(db, "COMMIT");
    return Ms(t);
}

double Ours(CAdoConnection& db, const QString& path, int* imported)
{
    custbook::TextImportSettings s;
    s.path = path;
    s.ids = {0, 1, 2, 3, 4, 15, 21};
    s.groupCode = QStringLiteral("(");
    s.checkDuplicates = true;
    s.askDuplicate = [](const QString&) { return custbook::DuplicateAnswer{false, false}; };
    QElapsedTimer t;
    t.start();
    const custbook::TextImportResult r = custbook::ImportDealerText(db, s);
    const double ms = Ms(t);
    if (!r.opened)
        std::abort();
    *imported = r.imported;
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::CoreRun run(argc, argv);
    const int lines = bench::SizeArgument(argc, argv, 1, 100000);
    QTemporaryDir folder;
    const QString file = WriteFile(folder.path() + QStringLiteral("/dealers.txt"), lines);

    // Three rounds, each into a fresh book and its twin copy, the import first in even rounds and
    // the baseline first in odd ones, their medians compared. Every stored row but its id and
    // creation time compared in every round, outside the timings.
    const char* rowsSql = "select UserType, GroupID, Name, Mobile, Tel, CarNum, Birthday, CarType, BZ, Province, Addr, "
                          "Corp, Postcode, SFZ, BuyDate, RegDate, SCDate, BuyProvince, BuyCity, FDJNum, DPNum, SCNum, "
                          "FWNum, FWName from kaddress order by UserID";
    std::vector<double> oursRuns, rawRuns;
    long long rawRows = 0;
    int imported = 0;
    bool same = true;
    for (int round = 0; round < 3; ++round) {
        const QString sub = folder.path() + QStringLiteral("/round%1").arg(round);
        if (!QDir().mkpath(sub))
            return 1;
        CAdoConnection db;
        sqlite3* raw = bench::MakeTwinDatabases(sub, [](const QString&) {}, db);
        const auto ours = [&] { oursRuns.push_back(Ours(db, file, &imported)); };
        const auto baseline = [&] {
            rawRows = 0;
            rawRuns.push_back(Raw(raw, file, &rawRows));
        };
        if (round % 2 == 0) {
            ours();
            baseline();
        } else {
            baseline();
            ours();
        }
        db.Close();
        long long rows = 0, rawDigestRows = 0;
        const QByteArray rawDigest = bench::RowsDigest(raw, rowsSql, &rawDigestRows);
        sqlite3_close(raw);
        const QByteArray digest = bench::FileRowsDigest(sub + QStringLiteral("/ours.dat"), rowsSql, &rows);
        same = same && digest == rawDigest && rows == rawDigestRows && rows == rawRows && imported == rawRows && rows > 0;
    }
    std::printf("lines %d: raw %lld rows, import %d rows (duplicates refused)\n", lines, rawRows, imported);
    bench::Verdict verdict("CustomerImportBench", lines);
    verdict.Line("dealer text import with the duplicate check, median of three, every row compared",
                 bench::Median(oursRuns), bench::Median(rawRuns), same);
    return verdict.Exit();
}
