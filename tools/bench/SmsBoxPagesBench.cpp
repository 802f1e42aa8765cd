// bench_SmsBoxPagesBench [boxes] [items]: the sent-box page (all records) over 10,000 boxes of
// 100 recipients each (by default), beside one raw grouped SQLCipher query whose rows fill a
// CReportCtrl directly (the same texts and item data, newest on top) in the same run, on two
// copies of one encrypted database. Five rounds, alternating, their medians compared; every
// round's rows compared. Target: the page within 2x of raw.
#include "BenchSupport.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "sms/boxes/ui/SmsBoxPages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::Exec;
using bench::Ms;
using bench::OpenRaw;

// Fills the database at path in one transaction: boxes numbered from 1, each followed by its own
// recipients. Every value derives from the box and item numbers, so the same arguments give the
// same rows.
void Generate(const QString& path, int boxes, int items)
{
    sqlite3* db = OpenRaw(path);
    // Without one transaction around the loop, SQLite would commit each insert on its own, and
    // generating a million recipients would take far longer.
    Exec(db, "BEGIN");
    sqlite3_stmt* box = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO smsbox (BoxID, BoxType, Msg, CreateTime, Timer) VALUES (?, '1', ?, ?, ?)", -1, &box,
                       nullptr);
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO smsitem (BoxID, Name, Mobile, Status, SendID) VALUES (?, ?, ?, '1', ?)", -1, &item,
                       nullptr);
    const auto text = [](sqlite3_stmt* s, int i, const QString& v) {
        bench::BindText(s, i, v);
    };
    for (int b = 1; b <= boxes; ++b) {
        sqlite3_bind_int(box, 1, b);
        text(box, 2, QStringLiteral("尊敬的客户您好，本店第%1期活动开始了，详情请回复。").arg(b));
        // The parts wrap separately: box 100 gets 2026-05-17 04:40:00. Days stop at 28, so the
        // date is valid in every month. The pattern repeats after 840 boxes, so boxes 1 and 841
        // share a time and only BoxID orders them.
        text(box, 3, QStringLiteral("2026-%1-%2 %3:%4:00")
                         .arg(1 + b % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + b % 28, 2, 10, QLatin1Char('0'))
                         .arg(b % 24, 2, 10, QLatin1Char('0'))
                         .arg(b % 60, 2, 10, QLatin1Char('0')));
        // Every third box has a timer. The NULL must be bound explicitly because sqlite3_reset
        // keeps old bindings: box 4 would otherwise inherit the timer of box 3.
        if (b % 3 == 0)
            text(box, 4, QStringLiteral("2026-12-31 08:00:00"));
        else
            sqlite3_bind_null(box, 4);
        if (sqlite3_step(box) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(box);
        for (int i = 0; i < items; ++i) {
            sqlite3_bind_int(item, 1, b);
            text(item, 2, QStringLiteral("客户%1").arg(i));
            // Box 12, item 5 gives 12005, padded to 13900012005. Numbers stay distinct across
            // boxes while a box has at most 1000 recipients.
            text(item, 3, QStringLiteral("139%1").arg(b * 1000 + i, 8, 10, QLatin1Char('0')));
            sqlite3_bind_int(item, 4, b * 1000 + i);
            if (sqlite3_step(item) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(item);
        }
    }
    // Both statements go before the close, since sqlite3_close refuses a connection with
    // unfinalized statements.
    sqlite3_finalize(box);
    sqlite3_finalize(item);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

QString Column(sqlite3_stmt* stmt, int column)
{
    // The text is fetched before its length, so that the byte count refers to the UTF-16 form;
    // half of it is the number of code units. NULL becomes an empty string.
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(stmt, column) / 2) : QString();
}

// "YYYY-MM-DD HH:MM:SS" as "YYYY.MM.DD HH:MM".
QString Shown(const QString& stored)
{
    // Covers the empty text of a box without a timer, and keeps the writes at positions 4 and 7 in
    // range.
    if (stored.size() < 16)
        return {};
    QString t = stored.left(16);
    t[4] = u'.';
    t[7] = u'.';
    return t;
}

// Times the whole path from query to shown list and returns milliseconds, with the row count in
// *rows. Rows are buffered first because the serial numbers count down from a total known only
// after the last step.
double RawFill(sqlite3* db, CReportCtrl& list, long long* rows)
{
    QElapsedTimer t;
    t.start();
    list.hide();
    list.DeleteAllItems();
    sqlite3_stmt* stmt = nullptr;
    // The left join keeps a box without recipients, and ifnull shows its count as 0.
    sqlite3_prepare_v2(db,
                       "select b.BoxID, b.CreateTime, b.Msg, b.Timer, ifnull(c.n, 0) from smsbox b left join "
                       "(select BoxID, count(*) as n from smsitem group by BoxID) c on c.BoxID=b.BoxID "
                       "where b.BoxType='1' order by b.CreateTime desc, b.BoxID desc",
                       -1, &stmt, nullptr);
    std::vector<sqlite3_int64> ids;
    // Flat storage, four cells a row: row 2 occupies 8 to 11.
    std::vector<QString> cells;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int64(stmt, 0));
        cells.push_back(Shown(Column(stmt, 1)));
        cells.push_back(QString::number(sqlite3_column_int(stmt, 4)));
        cells.push_back(Shown(Column(stmt, 3)));
        cells.push_back(Column(stmt, 2));
    }
    sqlite3_finalize(stmt);
    const int n = int(ids.size());
    for (int r = 0; r < n; ++r) {
        const size_t at = size_t(r) * 4;
        // With three rows the serial numbers run 3, 2, 1 from the top.
        list.InsertItemEx(r, QString::number(n - r), {cells[at], cells[at + 1], cells[at + 2], cells[at + 3]});
        list.SetItemData(r, CReportCtrl::ItemValue(ids[size_t(r)]));
    }
    list.show();
    *rows = n;
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::GuiRun run(argc, argv);
    const int boxes = bench::SizeArgument(argc, argv, 100, 10000);
    // Zero, negative or non-numeric input becomes 1.
    const int items = argc > 2 ? std::max(1, atoi(argv[2])) : 100;

    CAdoConnection db;
    sqlite3* rawDb = bench::MakeTwinDatabases(run.Home(), [&](const QString& path) { Generate(path, boxes, items); }, db);
    CFSmsYF page;
    page.SetDatabase(&db);
    page.SetTodayOnly(false);
    page.resize(900, 600);
    page.show();
    CReportCtrl rawList;
    bench::ShowRawList(rawList, CFSmsYF::kColumns, 900);

    // Five rounds, alternating, their medians compared; every round's rows compared.
    long long rows = 0, rawRows = 0;
    bool same = true;
    const auto line = bench::Alternate(
        5,
        [&] {
            QElapsedTimer t;
            t.start();
            page.LoadList();
            const double ms = Ms(t);
            // Pending events run after the time is taken, so they count neither for this load nor
            // for the next one.
            QCoreApplication::processEvents();
            rows = page.List()->GetItemCount();
            // An untimed refill: its duration is dropped, and it only supplies the rows to compare
            // with.
            RawFill(rawDb, rawList, &rawRows);
            // One differing round keeps the flag false for good, and two empty lists do not pass
            // as equal.
            same = same && rows == rawRows && rows > 0 && bench::SameListRows(*page.List(), rawList, 5);
            return ms;
        },
        [&] {
            const double ms = RawFill(rawDb, rawList, &rawRows);
            QCoreApplication::processEvents();
            return ms;
        });
    sqlite3_close(rawDb);

    std::printf("SmsBoxPagesBench: %d sent boxes of %d recipients, all records, SQLCipher %s\n", boxes, items,
                sqlite3_libversion());
    bench::Verdict verdict("SmsBoxPagesBench", boxes);
    verdict.Line("list the sent boxes with counts, median of five, every row compared", line, same);
    return verdict.Exit();
}
