// bench_SendLogBench [rows]: 1,000,000 send-log rows (by default) on the send log's all-rows
// page, loaded with the preview-rows limit (1000) and without it (" 显示所有记录 "), each beside
// the same rows read with the raw SQLCipher C API and put into a CReportCtrl directly (the
// same texts, image and item data per row, newest first, numbered down from the rows read) in
// the same run, on two copies of one encrypted database. Nine rounds of the limited load and
// three of the whole one, alternating, their medians compared. Target: the page within 2x of raw.
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "sms/SmsStatus.h"
#include "sms/sendlog/ui/CFSmsLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::Exec;
using bench::Ms;
using bench::OpenRaw;

void Generate(const QString& path, int rows)
{
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* insert = bench::BeginInsert(db,
        "INSERT INTO smslog (SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime, KF) "
        "VALUES (?,?,?,?,?,?,?,1)");
    const auto text = [&](int i, const QString& s) {
        bench::BindText(insert, i, s);
    };
    static const int kStates[] = {0, 1, 3, 6, 10, 11, 12, 13};
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_int(insert, 1, 100000 + i / 2);   // two recipients a message
        text(2, QStringLiteral("106575"));
        text(3, i % 3 ? QString() : QStringLiteral("客户%1").arg(i));
        text(4, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        text(5, QStringLiteral("尊敬的客户，您订购的第%1号商品已发出，请注意查收。").arg(i / 2));
        sqlite3_bind_int(insert, 6, kStates[i % 8]);
        const int minutes = i / 4;   // four a minute, oldest first
        text(7, QStringLiteral("2025-%1-%2 %3:%4:00")
                    .arg(1 + (minutes / 40000) % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + (minutes / 1440) % 27, 2, 10, QLatin1Char('0'))
                    .arg((minutes / 60) % 24, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0')));
        bench::StepInsert(insert);
    }
    bench::FinishInsert(db, insert);
}

QString Column(sqlite3_stmt* stmt, int column)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(stmt, column) / 2) : QString();
}

// The simplest correct fill: the newest rows (all with limit 0) read and formatted, then each
// appended under its serial number counted down from the rows read.
double RawFill(sqlite3* db, CReportCtrl& list, int limit, long long* rows)
{
    struct Row {
        std::array<QString, 5> cells;
        int image = 0;
        quintptr value = 0;
    };
    QElapsedTimer t;
    t.start();
    list.hide();
    list.DeleteAllItems();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select SmsID, SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime from smslog "
                       "order by SubTime desc, SmsID desc limit ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, limit > 0 ? limit : -1);
    std::vector<Row> read;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row& r = read.emplace_back();
        r.image = sms::GetSmsStatusText(sqlite3_column_int(stmt, 6), &r.cells[0]);
        r.cells[1] = Column(stmt, 2);
        const QString name = Column(stmt, 3);
        r.cells[2] = name.isEmpty() ? Column(stmt, 4) : Column(stmt, 4) + QLatin1Char('-') + name;
        r.cells[3] = Column(stmt, 5);
        const QString time = Column(stmt, 7);
        r.cells[4] = time.size() >= 16 ? QString(time.left(16)).replace(QLatin1Char('-'), QLatin1Char('.')) : QString();
        r.value = CFSmsLog::ItemValue(sqlite3_column_int(stmt, 1), sqlite3_column_int(stmt, 0));
    }
    sqlite3_finalize(stmt);
    const int total = int(read.size());
    std::array<QStringView, 5> views;
    for (int row = 0; row < total; ++row) {
        const Row& r = read[size_t(row)];
        for (int c = 0; c < 5; ++c)
            views[size_t(c)] = r.cells[size_t(c)];
        list.InsertItemEx(row, QString::number(total - row), std::span<const QStringView>(views));
        list.SetItemImage(row, r.image);
        list.SetItemData(row, r.value);
    }
    list.show();
    *rows = total;
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::GuiRun run(argc, argv);
    const int count = bench::SizeArgument(argc, argv, 2000, 1000000);
    constexpr int kLimit = 1000;

    CAdoConnection db;
    sqlite3* rawDb = bench::MakeTwinDatabases(run.Home(), [&](const QString& path) { Generate(path, count); }, db);
    CFSmsLog page;
    page.SetDatabase(&db);
    page.SetFlags(0u);
    page.SetRequestSender([](uint32_t, QByteArray) { return true; });
    page.SetTodayOnly(false);
    page.resize(1000, 600);
    page.show();
    CReportCtrl rawList;
    bench::ShowRawList(rawList, CFSmsLog::kColumns, 1000);

    // Nine rounds of the limited load (a few milliseconds each) and three of the whole one, page
    // and baseline alternating, their medians compared; every round's rows compared. Both
    // lists are emptied before their timers: neither pays for the rows of the last step.
    const auto empty = [&] {
        page.List()->DeleteAllItems();
        rawList.DeleteAllItems();
        QCoreApplication::processEvents();
    };
    bool limitedSame = true, allSame = true;
    long long limitedRows = 0, allRows = 0;
    const auto limited = bench::Alternate(
        9,
        [&] {
            empty();
            QElapsedTimer t;
            t.start();
            page.LoadList();   // the limit of the settings: 1000 without a frame
            const double ms = Ms(t);
            RawFill(rawDb, rawList, kLimit, &limitedRows);
            limitedSame = limitedSame && bench::SameListRows(*page.List(), rawList) && limitedRows == std::min(count, kLimit);
            return ms;
        },
        [&] {
            empty();
            return RawFill(rawDb, rawList, kLimit, &limitedRows);
        });
    const auto all = bench::Alternate(
        3,
        [&] {
            empty();
            QElapsedTimer t;
            t.start();
            page.OnCommand(CFSmsLog::ID_SHOW_ALL);
            const double ms = Ms(t);
            QCoreApplication::processEvents();
            RawFill(rawDb, rawList, 0, &allRows);
            allSame = allSame && bench::SameListRows(*page.List(), rawList) && allRows == count;
            return ms;
        },
        [&] {
            empty();
            return RawFill(rawDb, rawList, 0, &allRows);
        });
    sqlite3_close(rawDb);

    std::printf("SendLogBench: %d send-log rows on the all-rows page, SQLCipher %s\n", count, sqlite3_libversion());
    bench::Verdict verdict("SendLogBench", count);
    verdict.Line("load with the limit (1000 rows), median of nine, every row compared", limited, limitedSame);
    verdict.Line("show all records, median of three, every row compared", all, allSame);
    return verdict.Exit();
}
