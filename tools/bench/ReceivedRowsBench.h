#pragma once
// The received messages the inbox and received-fax benchmarks list: smsrecv rows made with the
// raw SQLCipher C API, and the simplest correct fill of a CReportCtrl with them read raw (the
// same texts, image and item data per row, newest on top).
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"

#include <QCoreApplication>
#include <QFile>

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace bench::received {

inline void Generate(const QString& path, int rows)
{
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* insert = bench::BeginInsert(db,
        "INSERT INTO smsrecv (SendNum, Sender, RecvNum, Msg, RecvTime, Reader, Province, City) "
        "VALUES (?,?,?,?,?,?,?,?)");
    const auto text = [&](int i, const QString& s) {
        BindText(insert, i, s);
    };
    for (int i = 0; i < rows; ++i) {
        text(1, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        text(2, i % 4 ? QString() : QStringLiteral("客户%1").arg(i));
        text(3, QStringLiteral("10657001"));
        text(4, QStringLiteral("您好，第%1条回复：请问新品发布会在哪里举办？").arg(i));
        const int minutes = i;   // one a minute, oldest first
        text(5, QStringLiteral("2025-%1-%2 %3:%4:00")
                    .arg(1 + (minutes / 40000) % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + (minutes / 1440) % 27, 2, 10, QLatin1Char('0'))
                    .arg((minutes / 60) % 24, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0')));
        sqlite3_bind_int(insert, 6, i % 3 ? 1 : 0);
        text(7, QStringLiteral("广东"));
        text(8, i % 2 ? QStringLiteral("深圳") : QString());
        bench::StepInsert(insert);
    }
    bench::FinishInsert(db, insert);
}

inline QString Column(sqlite3_stmt* stmt, int column)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(stmt, column) / 2) : QString();
}

// The simplest correct fill: newest first from the database, each row appended under its
// serial number counted down from the total.
inline double RawFill(sqlite3* db, CReportCtrl& list, long long* rows)
{
    QElapsedTimer t;
    t.start();
    list.hide();
    list.DeleteAllItems();
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from smsrecv", -1, &count, nullptr);
    sqlite3_step(count);
    const int total = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select RecvID, Reader, SendNum, Sender, RecvNum, Msg, RecvTime, Province, City from smsrecv "
                       "order by RecvTime desc, RecvID desc",
                       -1, &stmt, nullptr);
    int row = 0;
    std::array<QString, 6> cells;
    std::array<QStringView, 6> views;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 4; ++c)
            cells[size_t(c)] = Column(stmt, c + 2);
        const QString time = Column(stmt, 6);
        cells[4] = time.size() >= 16 ? QString(time.left(16)).replace(QLatin1Char('-'), QLatin1Char('.')) : QString();
        const QString city = Column(stmt, 8);
        cells[5] = city.isEmpty() ? Column(stmt, 7) : Column(stmt, 7) + QLatin1Char('-') + city;
        for (int c = 0; c < 6; ++c)
            views[size_t(c)] = cells[size_t(c)];
        list.InsertItemEx(row, QString::number(total - row), std::span<const QStringView>(views));
        list.SetItemImage(row, sqlite3_column_int(stmt, 1) == 1 ? 1 : 0);
        list.SetItemData(row, CReportCtrl::ItemValue(sqlite3_column_int(stmt, 0)));
        ++row;
    }
    sqlite3_finalize(stmt);
    list.show();
    *rows = row;
    return Ms(t);
}

// The pages check the installed template beside the program: made when missing.
inline void EnsureShippedTemplate(const QString& password)
{
    const QString shipped = foundation::TemplateDatabasePath();
    if (QFile::exists(shipped))
        return;
    const QString mine = shipped + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    if (!foundation::CreateTemplateDatabase(mine, password) || !QFile::rename(mine, shipped))
        QFile::remove(mine);
}

// The whole benchmark of a received-messages page: `count` rows (the first argument, at least
// 1000) listed on the page's all-records view beside RawFill on a twin database, five rounds
// alternating, their medians compared, every round's rows compared; `where` names the page in the heading. 0 when the page is
// within 2x of raw with the same rows.
template <typename Page>
int RunPageBench(int argc, char** argv, int defaultCount, const char* name, const char* where)
{
    GuiRun run(argc, argv);
    const int count = SizeArgument(argc, argv, 1000, defaultCount);

    CAdoConnection db;
    sqlite3* rawDb = MakeTwinDatabases(run.Home(), [&](const QString& path) { Generate(path, count); }, db);
    // The page checks the installed template beside the program.
    EnsureShippedTemplate(foundation::LocalDatabasePassword());
    Page page;
    if (!page.IsInitialised())
        return 1;
    page.SetDatabase(&db);
    page.SetTodayOnly(false);
    page.resize(900, 600);
    page.show();
    CReportCtrl rawList;
    bench::ShowRawList(rawList, Page::kColumns, 900);

    long long rows = 0, rawRows = 0;
    bool same = true;
    const auto line = Alternate(
        5,
        [&] {
            QElapsedTimer t;
            t.start();
            page.LoadList();
            const double ms = Ms(t);
            QCoreApplication::processEvents();
            rows = page.List()->GetItemCount();
            RawFill(rawDb, rawList, &rawRows);
            same = same && rows > 0 && rows == rawRows && SameListRows(*page.List(), rawList, 7);
            return ms;
        },
        [&] {
            const double ms = RawFill(rawDb, rawList, &rawRows);
            QCoreApplication::processEvents();
            return ms;
        });
    sqlite3_close(rawDb);

    std::printf("%s: %d received messages on %s, SQLCipher %s\n", name, count, where, sqlite3_libversion());
    Verdict verdict(name, count);
    verdict.Line("load the list (all records), median of five, every row compared", line, same);
    return verdict.Exit();
}

}  // namespace bench::received
