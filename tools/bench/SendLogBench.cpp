// bench_SendLogBench [rows]: 1,000,000 send-log rows (by default) on the send log's all-rows
// page, loaded with the preview-rows limit (1000) and without it (" 显示所有记录 "), each beside
// the same rows read with the raw SQLCipher C API and put into a CReportCtrl directly (the
// same texts, image and item data per row, newest first) in the same run, on two copies of
// one encrypted database. Best of three runs each. Target: the page within 2x of raw.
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

// The simplest correct fill: the newest rows (all with limit 0), each appended under its
// serial number counted down from the rows listed.
double RawFill(sqlite3* db, CReportCtrl& list, int limit, long long* rows)
{
    QElapsedTimer t;
    t.start();
    list.hide();
    list.DeleteAllItems();
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from smslog", -1, &count, nullptr);
    sqlite3_step(count);
    int total = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    if (limit > 0)
        total = std::min(total, limit);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select SmsID, SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime from smslog "
                       "order by SubTime desc, SmsID desc limit ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, limit > 0 ? limit : -1);
    int row = 0;
    std::array<QString, 5> cells;
    std::array<QStringView, 5> views;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int image = sms::GetSmsStatusText(sqlite3_column_int(stmt, 6), &cells[0]);
        cells[1] = Column(stmt, 2);
        const QString name = Column(stmt, 3);
        cells[2] = name.isEmpty() ? Column(stmt, 4) : Column(stmt, 4) + QLatin1Char('-') + name;
        cells[3] = Column(stmt, 5);
        const QString time = Column(stmt, 7);
        cells[4] = time.size() >= 16 ? QString(time.left(16)).replace(QLatin1Char('-'), QLatin1Char('.')) : QString();
        for (int c = 0; c < 5; ++c)
            views[size_t(c)] = cells[size_t(c)];
        list.InsertItemEx(row, QString::number(total - row), std::span<const QStringView>(views));
        list.SetItemImage(row, image);
        list.SetItemData(row, CFSmsLog::ItemValue(sqlite3_column_int(stmt, 1), sqlite3_column_int(stmt, 0)));
        ++row;
    }
    sqlite3_finalize(stmt);
    list.show();
    *rows = row;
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

    struct Figure {
        double ms = 1e30, rawMs = 1e30;
        long long rows = 0, rawRows = 0;
        bool same = false;
    } limited, all;
    // Both lists are emptied before their timers: neither pays for the rows of the last step.
    const auto empty = [&] {
        page.List()->DeleteAllItems();
        rawList.DeleteAllItems();
        QCoreApplication::processEvents();
    };
    for (int run = 0; run < 3; ++run) {
        empty();
        QElapsedTimer t;
        t.start();
        page.LoadList();   // the limit of the settings: 1000 without a frame
        limited.ms = std::min(limited.ms, Ms(t));
        limited.rows = page.List()->GetItemCount();
        limited.rawMs = std::min(limited.rawMs, RawFill(rawDb, rawList, kLimit, &limited.rawRows));
        limited.same = bench::SameListRows(*page.List(), rawList);
        empty();

        t.start();
        page.OnCommand(CFSmsLog::ID_SHOW_ALL);
        all.ms = std::min(all.ms, Ms(t));
        all.rows = page.List()->GetItemCount();
        all.rawMs = std::min(all.rawMs, RawFill(rawDb, rawList, 0, &all.rawRows));
        if (run == 0)
            all.same = bench::SameListRows(*page.List(), rawList);
        QCoreApplication::processEvents();
    }
    sqlite3_close(rawDb);

    std::printf("SendLogBench: %d send-log rows on the all-rows page, SQLCipher %s\n", count, sqlite3_libversion());
    bench::Verdict verdict("SendLogBench", count);
    verdict.Line("load with the limit (1000 rows), every row compared", limited.ms, limited.rawMs, limited.same);
    verdict.Line("show all records, every row compared", all.ms, all.rawMs, all.same);
    return verdict.Exit();
}
