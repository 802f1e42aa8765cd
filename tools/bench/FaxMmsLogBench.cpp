// bench_FaxMmsLogBench [rows]: 1,000,000 faxlog rows (by default) on the fax log's all-rows
// page after " 显示所有记录 ", and one unsent fax list of 10 recipients for every hundred rows on the pending
// fax page, each beside the same rows read with the raw SQLCipher C API and put into a
// CReportCtrl directly (same texts, image and item data) in the same run, on two copies of one
// encrypted database; every row of the lists compared in every round. Three rounds (fifteen
// for a small log, whose pending page takes a few milliseconds), alternating, their medians
// compared; the peak resident size of each step is printed. Target: the pages within 2x of raw.
#include "BenchSupport.h"
#include "faxmms/logs/LogRecords.h"
#include "faxmms/logs/ui/CFFaxLog.h"
#include "faxmms/logs/ui/MediaBoxPages.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>
#include <cstdlib>

namespace {

using bench::Exec;
using bench::Ms;

// Unsent fax lists: one for every hundred log rows.
int Boxes(int rows)
{
    // The floor of 20 takes over below 2,000 rows, so a small log still gives the pending page
    // something to fill; 1,000,000 rows give 10,000 lists.
    return std::max(20, rows / 100);
}
constexpr int kItemsPerBox = 10;

// A NULL column comes back as a null QString. The text is copied out because SQLite's buffer lasts
// only until the next step, reset or finalize of the statement.
QString Column(sqlite3_stmt* stmt, int column)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    // The length is asked for after the text, so it is that of the UTF-16 form; it counts bytes,
    // hence the division by two.
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(stmt, column) / 2) : QString();
}

// Cuts a stored time to the minute and swaps the dashes for dots: "2025-07-12 14:39:00" becomes
// "2025.07.12 14:39". Anything shorter than 16 characters, a NULL column included, gives an empty
// cell.
QString ListTime(const QString& stored)
{
    return stored.size() >= 16 ? QString(stored.left(16)).replace(QLatin1Char('-'), QLatin1Char('.')) : QString();
}

// Fills faxlog, then faxbox with its faxitem rows. Every value comes from the loop counters alone,
// so the same row count makes the same data each time. A failed log or list insert aborts the run.
void Generate(const QString& path, int rows)
{
    sqlite3* db = bench::OpenRaw(path);
    // One transaction spans all the inserts; without it each would be committed by itself, which
    // would dominate the setup time.
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    // FaxFileID is the constant 7 in the SQL, so the parameters skip it: 1 is SendID, 2 is
    // SendNum, and so on up to 10 for RecvTime.
    sqlite3_prepare_v2(db,
                       "INSERT INTO faxlog (SendID, FaxFileID, SendNum, Recver, RecvNum, Title, Status, StatusMsg, times, "
                       "SubTime, RecvTime) VALUES (?,7,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    // SQLITE_TRANSIENT makes SQLite copy the text, needed because the callers pass temporaries
    // that are gone before the step. The lambda holds the variable insert by reference, so it
    // binds to the faxbox statement once that one is prepared below.
    const auto text = [&](int i, const QString& s) {
        sqlite3_bind_text16(insert, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    };
    static const int kStates[] = {0, 1, 3, 6, 10, 11, 12, 13};
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_int(insert, 1, 100000 + i);
        text(2, QStringLiteral("075588886666"));
        text(3, i % 3 ? QString() : QStringLiteral("客户%1").arg(i));
        text(4, QStringLiteral("0755%1").arg(i, 8, 10, QLatin1Char('0')));
        text(5, QStringLiteral("第%1季度产品报价").arg(i % 4 + 1));
        sqlite3_bind_int(insert, 6, kStates[i % 8]);
        text(7, i % 2 ? QString() : QStringLiteral("对方已接收"));
        sqlite3_bind_int(insert, 8, i % 40);
        // Four neighbouring rows share a minute, so SubTime has ties. Row 999,999 gives minute
        // 249,999, which is 2025-07-12 14:39. The day restarts after 27 days (38,880 minutes) but
        // the month moves on only every 40,000, so in a large log the times do not simply rise
        // with the row number.
        const int minutes = i / 4;
        const QString when = QStringLiteral("2025-%1-%2 %3:%4:00")
                                 .arg(1 + (minutes / 40000) % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + (minutes / 1440) % 27, 2, 10, QLatin1Char('0'))
                                 .arg((minutes / 60) % 24, 2, 10, QLatin1Char('0'))
                                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        text(9, when);
        // The NULL has to be bound explicitly: sqlite3_reset keeps the old bindings, and an odd
        // row would otherwise inherit the RecvTime of the even row before it.
        if (i % 2)
            sqlite3_bind_null(insert, 10);
        else
            text(10, when);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(db, "INSERT INTO faxbox (BoxType, Title, FileName1, CreateTime) VALUES ('0', ?, ?, ?)", -1,
                       &insert, nullptr);
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO faxitem (BoxID, Name, FaxNum) VALUES (?, '客户', '075581230000')", -1, &item,
                       nullptr);
    for (int b = 0, boxes = Boxes(rows); b < boxes; ++b) {
        text(1, QStringLiteral("第%1号报价").arg(b));
        text(2, QStringLiteral("D:\\资料\\报价%1.doc").arg(b));
        // One minute per list: list 1,500 gets 2025-06-02 01:00. The times repeat after 38,880
        // lists, and BoxID then decides the order.
        text(3, QStringLiteral("2025-06-%1 %2:%3:00")
                    .arg(1 + b / 1440 % 27, 2, 10, QLatin1Char('0'))
                    .arg(b / 60 % 24, 2, 10, QLatin1Char('0'))
                    .arg(b % 60, 2, 10, QLatin1Char('0')));
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
        // Taken before the recipients are inserted, since each of those inserts changes the last
        // rowid of the connection.
        const int boxId = int(sqlite3_last_insert_rowid(db));
        for (int k = 0; k < kItemsPerBox; ++k) {
            sqlite3_bind_int(item, 1, boxId);
            sqlite3_step(item);
            sqlite3_reset(item);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(item);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The simplest correct fill of the log: every row newest first, numbered down from the count.
double RawLog(sqlite3* db, CReportCtrl& list, long long* rows)
{
    QElapsedTimer t;
    t.start();
    // Hidden until the last row is in, so the list is not repainted during the fill. Hiding,
    // clearing and showing all count in the measured time.
    list.hide();
    list.DeleteAllItems();
    sqlite3_stmt* count = nullptr;
    // The total is needed before the first row is inserted, because the numbers run downwards: of
    // 1,000 rows the top one is 1000 and the last is 1.
    sqlite3_prepare_v2(db, "select count(*) from faxlog", -1, &count, nullptr);
    sqlite3_step(count);
    const int total = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_stmt* stmt = nullptr;
    // SmsID settles the order of rows with the same SubTime; without it their order would be
    // undefined and the row by row comparison could fail on equal data.
    sqlite3_prepare_v2(db,
                       "select SmsID, SendID, SendNum, Recver, RecvNum, Title, Status, StatusMsg, times, SubTime, "
                       "RecvTime from faxlog order by SubTime desc, SmsID desc",
                       -1, &stmt, nullptr);
    int row = 0;
    std::array<QString, 8> cells;
    std::array<QStringView, 8> views;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // One call gives both: the status text goes into the first cell, the image index is
        // returned and set once the row exists.
        const int image = faxmms::logs::FaxStatusText(sqlite3_column_int(stmt, 6), &cells[0]);
        cells[1] = Column(stmt, 7);
        const int times = sqlite3_column_int(stmt, 8);
        // The count is shown with a leading space, and zero leaves the cell empty.
        cells[2] = times > 0 ? QString::asprintf(" %d", times) : QString();
        cells[3] = Column(stmt, 2);
        cells[4] = faxmms::logs::ReceiverText(Column(stmt, 4), Column(stmt, 3), false);
        cells[5] = Column(stmt, 5);
        cells[6] = ListTime(Column(stmt, 9));
        cells[7] = ListTime(Column(stmt, 10));
        // The views only point into the cells, so they are taken again for each row after its
        // strings have been assigned.
        for (size_t c = 0; c < cells.size(); ++c)
            views[c] = cells[c];
        list.InsertItemEx(row, QString::number(total - row), std::span<const QStringView>(views));
        list.SetItemImage(row, image);
        // The item data combines SendID and SmsID, in that order.
        list.SetItemData(row, CMediaLogPage::ItemValue(sqlite3_column_int(stmt, 1), sqlite3_column_int(stmt, 0)));
        ++row;
    }
    sqlite3_finalize(stmt);
    list.show();
    *rows = row;
    return Ms(t);
}

// The pending lists with one grouped count, newest on top.
double RawBoxes(sqlite3* db, CReportCtrl& list, long long* rows)
{
    QElapsedTimer t;
    t.start();
    list.hide();
    list.DeleteAllItems();
    sqlite3_stmt* stmt = nullptr;
    // The recipients are counted in one grouped pass rather than by a query for each list. The
    // left join with ifnull keeps a list that has no recipients and shows it as 0.
    sqlite3_prepare_v2(db,
                       "select b.BoxID, b.CreateTime, b.Title, ifnull(c.n, 0), b.FileName1, b.FileName2, b.FileName3, "
                       "b.FileName4, b.FileName5 from faxbox b left join (select BoxID, count(*) as n from faxitem group "
                       "by BoxID) c on c.BoxID=b.BoxID where b.BoxType='0' order by b.CreateTime desc, b.BoxID desc",
                       -1, &stmt, nullptr);
    // The rows are collected first, so their number is known for the downward numbering without a
    // separate count query.
    std::vector<std::pair<int, std::array<QString, 8>>> read;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::array<QString, 8> cells;
        cells[0] = ListTime(Column(stmt, 1));
        cells[1] = QString::number(sqlite3_column_int(stmt, 3));
        cells[2] = Column(stmt, 2);
        for (int f = 0; f < 5; ++f) {
            const QString path = Column(stmt, 4 + f);
            // Keeps what follows the last slash of either kind: "D:\资料\报价3.doc" has it at index 5,
            // so the cell starts at 6 with "报价3.doc". With no slash both searches give -1, and the
            // whole text is kept from index 0.
            cells[size_t(3 + f)] = path.mid(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1);
        }
        read.emplace_back(sqlite3_column_int(stmt, 0), std::move(cells));
    }
    sqlite3_finalize(stmt);
    const int total = int(read.size());
    std::array<QStringView, 8> views;
    // The views point into the collected rows, which must not change from here on.
    for (int row = 0; row < total; ++row) {
        for (size_t c = 0; c < views.size(); ++c)
            views[c] = read[size_t(row)].second[c];
        list.InsertItemEx(row, QString::number(total - row), std::span<const QStringView>(views));
        list.SetItemData(row, CReportCtrl::ItemValue(uint32_t(read[size_t(row)].first)));
        list.SetItemImage(row, 0);
    }
    list.show();
    *rows = total;
    return Ms(t);
}

// The results of one page and its baseline. The run times gather one entry per round and become
// medians after the last; the peaks keep the highest round, the row counts the latest, and same
// stays false after one mismatch.
struct Figure {
    std::vector<double> runs, rawRuns;
    double ms = 0, rawMs = 0;
    long long rows = 0, rawRows = 0;
    long peakKb = 0, rawPeakKb = 0;
    bool same = true;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Both variables are set before QApplication is constructed, which is when Qt picks its
    // platform plugin.
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Prompts::SetScripted(true);
    const int count = bench::SizeArgument(argc, argv, 2000, 1000000);

    CAdoConnection db;
    // The pages read through db and the baselines through rawDb, which stays open until all rounds
    // are done.
    sqlite3* rawDb = bench::MakeTwinDatabases(home.path(), [count](const QString& path) { Generate(path, count); }, db);

    CFFaxLog log;
    log.SetDatabase(&db);
    log.SetFlags(0u);
    log.SetPreviewRows(1000);
    // Accepts every request and drops it, so the page sends nothing.
    log.SetRequestSender([](uint32_t, QByteArray) { return true; });
    log.SetTodayOnly(false);
    log.resize(1000, 600);
    log.show();
    CFFaxDF boxes;
    boxes.SetDatabase(&db);
    boxes.resize(1000, 600);
    boxes.show();
    CReportCtrl rawList;
    // The baseline lists take the column definitions of their pages, so that cells can be compared
    // by index.
    rawList.SetColumns(CFFaxLog::kColumns);
    rawList.resize(1000, 600);
    rawList.show();
    CReportCtrl rawBoxes;
    rawBoxes.SetColumns(CFFaxDF::kColumns);
    rawBoxes.resize(1000, 600);
    rawBoxes.show();

    // Three rounds (fifteen for a small log: its pending page takes a few milliseconds, which a
    // burst of the machine's other work outweighs), the page first in even rounds and the
    // baseline first in odd ones, their medians compared; every round's rows compared.
    const int rounds = count <= 100000 ? 15 : 3;
    Figure all, pending;
    for (int run = 0; run < rounds; ++run) {
        // The page is reloaded and its events are drained before the timer starts, so only the
        // show-all command is measured.
        const auto logPage = [&] {
            log.LoadList();
            app.processEvents();
            // VmHWM is the peak of the whole process, so the reset limits it to this step in time
            // only: rows already held by the other lists still count in it.
            bench::ResetPeak();
            QElapsedTimer t;
            t.start();
            log.OnCommand(CMediaLogPage::ID_SHOW_ALL);
            all.runs.push_back(Ms(t));
            all.peakKb = std::max(all.peakKb, bench::StatusKb("VmHWM:"));
            all.rows = log.List()->GetItemCount();
            app.processEvents();
        };
        const auto logRaw = [&] {
            bench::ResetPeak();
            all.rawRuns.push_back(RawLog(rawDb, rawList, &all.rawRows));
            all.rawPeakKb = std::max(all.rawPeakKb, bench::StatusKb("VmHWM:"));
            app.processEvents();
        };
        const auto boxesPage = [&] {
            bench::ResetPeak();
            QElapsedTimer t;
            t.start();
            boxes.LoadList();
            pending.runs.push_back(Ms(t));
            pending.peakKb = std::max(pending.peakKb, bench::StatusKb("VmHWM:"));
            pending.rows = boxes.List()->GetItemCount();
            app.processEvents();
        };
        const auto boxesRaw = [&] {
            bench::ResetPeak();
            pending.rawRuns.push_back(RawBoxes(rawDb, rawBoxes, &pending.rawRows));
            pending.rawPeakKb = std::max(pending.rawPeakKb, bench::StatusKb("VmHWM:"));
            app.processEvents();
        };
        if (run % 2 == 0) {
            logPage();
            logRaw();
            boxesPage();
            boxesRaw();
        } else {
            logRaw();
            logPage();
            boxesRaw();
            boxesPage();
        }
        // Requiring at least one row keeps two empty lists from passing as equal. The nine columns
        // are the row number and the eight cells the baseline fills.
        all.same = all.same && all.rows == all.rawRows && all.rows > 0 && bench::SameListRows(*log.List(), rawList, 9);
        pending.same = pending.same && pending.rows == pending.rawRows && pending.rows > 0
                       && bench::SameListRows(*boxes.List(), rawBoxes, 9);
    }
    // Iterates over pointers so that the medians land in the two originals; the report loop below
    // copies them and therefore has to come after.
    for (Figure* f : {&all, &pending}) {
        f->ms = bench::Median(f->runs);
        f->rawMs = bench::Median(f->rawRuns);
    }
    sqlite3_close(rawDb);

    std::printf("FaxMmsLogBench: %d faxlog rows, %d pending fax lists, SQLCipher %s\n", count, Boxes(count),
                sqlite3_libversion());
    std::printf("%-34s %10s %10s %10s %10s %10s %10s %8s\n", "work", "ms", "rows", "peak kB", "raw ms", "raw rows",
                "raw peak", "x raw");
    bench::Verdict verdict("FaxMmsLogBench", count);
    for (const auto& [name, f] :
         {std::pair{bench::MedianName("fax log, show all records", rounds, ", every row compared"), all},
          std::pair{bench::MedianName("pending fax page", rounds, ", every row compared"), pending}}) {
        std::printf("%-34s %10.1f %10lld %10ld %10.1f %10lld %10ld\n", name.c_str(), f.ms, f.rows, f.peakKb, f.rawMs,
                    f.rawRows, f.rawPeakKb);
        verdict.Line(name, f.ms, f.rawMs, f.same);
    }
    return verdict.Exit();
}
