// The number file: 200,000 numbers imported with the duplicate and blacklist filters and
// written as the Jet file, beside the same numbers inserted with raw SQLCipher into an indexed
// table in one transaction, in the same run. Target: within 2x of the baseline.
#include "BenchSupport.h"

#include "numfiles/NumberFileWriter.h"

#include <QCoreApplication>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    bench::CoreRun run(argc, argv);
    constexpr int kNumbers = 200'000;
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
        local.Execute(QStringLiteral("insert into back (Mobile, Status) values (?, 1)"), {CAdoVariant(numbers[i].mid(3))});
    local.CommitTrans();

    QElapsedTimer t;
    t.start();
    numfiles::NumberStore store;
    const numfiles::ImportFilters filters{true, false, numfiles::BlacklistFilter(&local)};
    for (const QString& n : numbers)
        store.Add(n, QString(), filters);
    const double importMs = bench::Ms(t);
    t.restart();
    const QString jetPath = run.Home() + QStringLiteral("/MobileFile.dat");
    QString error;
    if (!numfiles::WriteNumberFile(store.Rows(), jetPath, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double writeMs = bench::Ms(t);

    // Baseline: the raw numbers into an indexed SQLCipher table, one transaction.
    const QString rawPath = run.Home() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(rawPath, password))
        std::abort();
    sqlite3* raw = bench::OpenRaw(rawPath);
    t.restart();
    bench::Exec(raw, "CREATE TABLE Mobile (Mobile TEXT, Msg TEXT)");
    bench::Exec(raw, "CREATE INDEX iMobile ON Mobile (Mobile)");
    sqlite3_stmt* insert = bench::BeginInsert(raw, "INSERT INTO Mobile (Mobile) VALUES (?)");
    for (const QString& n : numbers) {
        bench::BindText(insert, 1, n);
        bench::StepInsert(insert);
    }
    bench::FinishInsert(raw, insert);
    const double rawMs = bench::Ms(t);

    const double ours = importMs + writeMs;
    std::printf("%d numbers: import with both filters %.1f ms, Jet file %.1f ms (%d rows, %lld bytes)\n", kNumbers,
                importMs, writeMs, store.Count(), QFileInfo(jetPath).size());
    std::printf("raw SQLCipher indexed insert, one transaction: %.1f ms\n", rawMs);
    std::printf("together: %.1f ms vs %.1f ms = %.2fx (target within 2x: %s)\n", ours, rawMs, ours / rawMs,
                ours <= 2 * rawMs ? "met" : "missed");
    return store.Count() > 0 ? 0 : 1;
}
