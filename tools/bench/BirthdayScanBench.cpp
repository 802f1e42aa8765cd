// bench_BirthdayScanBench [contacts]: today's birthdays counted over 1,000,000 contacts (by
// default; half in the public book, half in the personal book) by the birthday finder's scan,
// beside a raw SQLCipher scan of the same rows (every stored birthday read and its month and
// day compared) in the same run, on two copies of one encrypted database. Five rounds,
// alternating, their medians compared; every round's rows compared. Target: the scan within 2x
// of raw.
#include "BenchSupport.h"
#include "shell/postlogin/BirthdayScan.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using bench::Exec;
using bench::Ms;
using bench::OpenRaw;

constexpr int kMonth = 3;
constexpr int kDay = 12;

// Contacts with birthdays spread over the year (one in ten without one), a few group rows.
void Generate(const QString& path, int contacts)
{
    sqlite3* db = OpenRaw(path);
    Exec(db, "BEGIN");
    for (const char* table : {"gaddress", "paddress"}) {
        const QByteArray sql = QByteArray("INSERT INTO ") + table +
                               " (UserType, GroupID, Name, NickName, Birthday, Mobile, BZ, CreateTime) "
                               "VALUES (?,'(',?,?,?,?,?,'2024-01-01 08:00:00')";
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
        const auto text = [&](int i, const QString& s) {
            bench::BindText(insert, i, s);
        };
        for (int i = 0; i < contacts / 2; ++i) {
            text(1, i % 1000 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
            text(2, QStringLiteral("客户%1").arg(i));
            text(3, QStringLiteral("小%1").arg(i % 100));
            if (i % 10 == 9)
                sqlite3_bind_null(insert, 4);
            else
                text(4, QDate(1960 + i % 45, 1, 1).addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
            text(5, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
            text(6, QStringLiteral("备注"));
            bench::StepInsert(insert);
        }
        sqlite3_finalize(insert);
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// Every contact's stored birthday read and compared; the rows that match read whole.
double RawCount(sqlite3* db, std::vector<birthday::BirthdayRow>* rows)
{
    QElapsedTimer t;
    t.start();
    rows->clear();
    for (const char* sql : {"select Name,NickName,Mobile,cast(Birthday as text),BZ from gaddress where UserType='1' and "
                            "Birthday is not null",
                            "select Name,NickName,Mobile,cast(Birthday as text),BZ from paddress where UserType='1' and "
                            "Birthday is not null"}) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* b = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
            if (!b || std::strlen(b) < 10)
                continue;
            const int month = (b[5] - '0') * 10 + (b[6] - '0');
            const int day = (b[8] - '0') * 10 + (b[9] - '0');
            if (month != kMonth || day != kDay)
                continue;
            const auto text = [&](int c) {
                return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, c)),
                                          sqlite3_column_bytes16(stmt, c) / 2);
            };
            rows->push_back({text(0), text(1), text(2), QString::fromLatin1(b + 5, 2) + u'.' + QString::fromLatin1(b + 8, 2),
                             text(4)});
        }
        sqlite3_finalize(stmt);
    }
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::CoreRun run(argc, argv);
    const int contacts = bench::SizeArgument(argc, argv, 1000, 1000000);

    CAdoConnection db;
    sqlite3* rawDb = bench::MakeTwinDatabases(run.Home(), [&](const QString& path) { Generate(path, contacts); }, db);

    const birthday::BirthdayWindow today{kMonth, kDay, kMonth, kDay};
    // Five rounds, alternating, their medians compared; every round's rows compared field by
    // field, outside the timings.
    std::vector<birthday::BirthdayRow> found, rawFound;
    bool same = true;
    const auto line = bench::Alternate(
        5,
        [&] {
            QElapsedTimer t;
            t.start();
            found = birthday::FindBirthdayRows(&db, today, true, true);
            const double ms = Ms(t);
            RawCount(rawDb, &rawFound);
            same = same && found.size() == rawFound.size() && !found.empty();
            for (size_t i = 0; same && i < found.size(); ++i) {
                const birthday::BirthdayRow &a = found[i], &b = rawFound[i];
                same = a.name == b.name && a.nickName == b.nickName && a.mobile == b.mobile && a.monthDay == b.monthDay
                       && a.remark == b.remark;
            }
            return ms;
        },
        [&] { return RawCount(rawDb, &rawFound); });
    sqlite3_close(rawDb);
    std::printf("contacts %d, today's birthdays %zu (raw %zu)\n", contacts, found.size(), rawFound.size());
    bench::Verdict verdict("BirthdayScanBench", contacts);
    verdict.Line("today's birthdays over both books, median of five, every row compared", line, same);
    return verdict.Exit();
}
