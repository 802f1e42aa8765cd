// The number file: 200,000 numbers imported with the duplicate and blacklist filters and
// written as the Jet file, beside the same work done plainly in the same run: each number's
// blanks and country prefix removed, the blacklist read once into a hash set, the numbers kept
// so far in another, and the kept numbers inserted into a plain (unencrypted) SQLite file with
// an indexed table of the same two columns, in one transaction without syncs, as the Jet file
// is written; the file, its table and index are made before the timer. Three rounds,
// alternating, their medians compared; each round's numbers read back from the Jet file are
// compared with the table's. Target: within 2x of the baseline.
//
//   bench_JetWriterBench [numbers]
#include "BenchSupport.h"

#include "foundation/jet/JetReader.h"
#include "numfiles/NumberFileWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

int main(int argc, char* argv[])
{
    bench::CoreRun run(argc, argv);
    const int kNumbers = bench::SizeArgument(argc, argv, 500, 200'000);
    const QString password = foundation::LocalDatabasePassword();

    QStringList numbers;
    numbers.reserve(kNumbers);
    for (long long i = 0; i < kNumbers; ++i)
        numbers.append(QString::asprintf("+861%010lld", (i * 2654435761LL) % 10'000'000'000LL));

    // The local database the blacklist filter asks, with a few hundred blocked numbers.
    CAdoConnection local;
    const QString localPath = run.Home() + QStringLiteral("/local.dat");
    if (!foundation::CreateTemplateDatabase(localPath, password) || !local.ConnectAccess(localPath, password))
        std::abort();
    local.BeginTrans();
    for (int i = 0; i < kNumbers; i += 500)
        if (!local.Execute(QStringLiteral("insert into back (Mobile, Status) values (?, 1)"), {CAdoVariant(numbers[i].mid(3))}))
            std::abort();
    local.CommitTrans();

    // The path: the numbers imported with both filters and the Jet file written.
    const QString jetPath = run.Home() + QStringLiteral("/MobileFile.dat");
    double importMs = 0, writeMs = 0;
    int kept = 0;
    const auto path = [&] {
        QFile::remove(jetPath);
        QElapsedTimer t;
        t.start();
        numfiles::NumberStore store;
        const numfiles::ImportFilters filters{true, false, numfiles::BlacklistFilter(&local)};
        for (const QString& n : numbers)
            store.Add(n, QString(), filters);
        importMs = bench::Ms(t);
        t.restart();
        QString error;
        if (!numfiles::WriteNumberFile(store.Rows(), jetPath, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        writeMs = bench::Ms(t);
        kept = store.Count();
        return importMs + writeMs;
    };

    // The baseline: the same filters done plainly, the blacklist read once into a hash set, and
    // the kept numbers written to a plain (unencrypted) SQLite file holding the same indexed
    // table of two columns, in one transaction and without syncs, as the Jet file is written.
    // The file, its table and index and the connections are made before the timer.
    const QString rawPath = run.Home() + QStringLiteral("/raw.sqlite");
    sqlite3* rawLocal = bench::OpenRaw(localPath);
    const auto baseline = [&] {
        QFile::remove(rawPath);
        sqlite3* raw = nullptr;
        if (sqlite3_open(QFile::encodeName(rawPath).constData(), &raw) != SQLITE_OK)
            std::abort();
        bench::Exec(raw, "PRAGMA journal_mode=OFF");
        bench::Exec(raw, "PRAGMA synchronous=OFF");
        bench::Exec(raw, "CREATE TABLE Mobile (Mobile TEXT, Msg TEXT)");
        bench::Exec(raw, "CREATE INDEX iMobile ON Mobile (Mobile)");
        QElapsedTimer t;
        t.start();
        QSet<QString> blocked;
        {
            sqlite3_stmt* back = nullptr;
            sqlite3_prepare_v2(rawLocal, "select Mobile from back where Status=1", -1, &back, nullptr);
            while (sqlite3_step(back) == SQLITE_ROW)
                blocked.insert(bench::ColumnText(back, 0));
            sqlite3_finalize(back);
        }
        sqlite3_stmt* insert = bench::BeginInsert(raw, "INSERT INTO Mobile (Mobile) VALUES (?)");
        QSet<QString> seen;
        for (const QString& n : numbers) {
            QString number = n;
            number.remove(u' ');
            if (number.startsWith(QLatin1String("+86")))
                number.remove(0, 3);
            if (number.isEmpty() || number.size() > 16 || seen.contains(number) || blocked.contains(number))
                continue;
            seen.insert(number);
            bench::BindText(insert, 1, number);
            bench::StepInsert(insert);
        }
        sqlite3_finalize(insert);
        bench::Exec(raw, "COMMIT");
        const double ms = bench::Ms(t);
        sqlite3_close(raw);
        return ms;
    };

    // Three rounds, alternating, their medians compared; each round's Jet file read back and
    // compared with the baseline's table, number by number.
    bool same = true;
    const auto line = bench::Alternate(
        3,
        [&] {
            const double ms = path();
            baseline();
            QStringList rawNumbers;
            sqlite3* raw = nullptr;
            sqlite3_open(QFile::encodeName(rawPath).constData(), &raw);
            sqlite3_stmt* read = nullptr;
            if (sqlite3_prepare_v2(raw, "select Mobile from Mobile order by rowid", -1, &read, nullptr) != SQLITE_OK)
                std::abort();
            while (sqlite3_step(read) == SQLITE_ROW)
                rawNumbers.append(bench::ColumnText(read, 0));
            sqlite3_finalize(read);
            sqlite3_close(raw);
            jet::TableData written;
            QString error;
            bool ok = jet::ReadTable(jetPath, QStringLiteral("Mobile"), &written, &error)
                      && written.rows.size() == size_t(rawNumbers.size()) && !rawNumbers.isEmpty();
            for (size_t i = 0; ok && i < written.rows.size(); ++i)
                ok = written.rows[i].value(0).toString() == rawNumbers[qsizetype(i)];
            same = same && ok;
            return ms;
        },
        baseline);
    sqlite3_close(rawLocal);

    std::printf("%d numbers: import with both filters %.1f ms, Jet file %.1f ms (%d rows, %lld bytes), last round\n",
                kNumbers, importMs, writeMs, kept, QFileInfo(jetPath).size());
    bench::Verdict verdict("JetWriterBench", kNumbers);
    verdict.Line("filtered import and Jet file vs the same into a plain indexed SQLite file without syncs, median of three, "
                 "numbers read back and compared",
                 line, same);
    return verdict.Exit();
}
