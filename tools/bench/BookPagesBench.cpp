// bench_BookPagesBench [contacts]: a personal group of 200,000 contacts (by default) listed by
// the personal book's page with no row limit (" 显示所有记录 "), beside the same rows read with
// the raw SQLCipher C API and put into a CReportCtrl directly (the same texts, image and item
// data per row) in the same run, on two copies of one encrypted database. Five rounds,
// alternating, their medians compared; every round's rows compared. Target: the page within 2x
// of raw.
#include "BenchSupport.h"
#include "books/PAddress.h"
#include "books/ui/CFPAddress.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

using bench::Ms;

using bench::Exec;
using bench::OpenRaw;

// One group row ('(', UserID 10) holding every contact, and a few contacts at the top.
void Generate(const QString& path, int contacts)
{
    sqlite3* db = OpenRaw(path);
    Exec(db, "BEGIN");
    Exec(db, "INSERT INTO paddress (UserID, UserType, GroupID, Name, CreateTime) "
             "VALUES (10, '0', '(', '大客户', '2024-01-01 08:00:00')");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO paddress (UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Job, Tel, Mobile, "
                       "Email, CreateTime) VALUES ('1',?,?,?,?,?,?,?,?,?,?,'2024-01-01 08:00:00')",
                       -1, &insert, nullptr);
    const auto text = [&](int i, const QString& s) {
        bench::BindText(insert, i, s);
    };
    for (int i = 0; i < contacts + 100; ++i) {
        text(1, i < contacts ? QStringLiteral("(") : QString());
        text(2, QStringLiteral("客户%1").arg(i));
        text(3, QStringLiteral("小%1").arg(i % 100));
        text(4, i % 3 == 0 ? QStringLiteral("男") : i % 3 == 1 ? QStringLiteral("女") : QString());
        if (i % 2)
            text(5, QStringLiteral("19%1-0%2-1%3 00:00:00").arg(60 + i % 40).arg(1 + i % 9).arg(i % 10));
        else
            sqlite3_bind_null(insert, 5);
        text(6, QStringLiteral("星辰贸易有限公司%1").arg(i % 50));
        text(7, QStringLiteral("经理"));
        text(8, QStringLiteral("010-%1").arg(60000000 + i));
        text(9, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        text(10, QStringLiteral("user%1@example.cn").arg(i));
        bench::StepInsert(insert);
    }
    bench::FinishInsert(db, insert);
}

QString Column(sqlite3_stmt* stmt, int column)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(stmt, column) / 2) : QString();
}

// The same statement and list, without the page: every row's texts, image and item data.
double RawFill(sqlite3* db, CReportCtrl& list, long long* rows)
{
    QElapsedTimer t;
    t.start();
    list.hide();
    list.DeleteAllItems();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select UserID, Name, NickName, Mobile, Tel, Birthday, Ltd, Job, Email, Sex from paddress "
                       "where GroupID=? and UserType='1' order by UserID",
                       -1, &stmt, nullptr);
    sqlite3_bind_text16(stmt, 1, u"(", 2, SQLITE_STATIC);
    int row = 0;
    std::array<QString, 8> cells;
    std::array<QStringView, 8> views;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 8; ++c)
            cells[size_t(c)] = Column(stmt, c + 1);
        QString& birthday = cells[4];
        if (birthday.size() >= 10) {
            birthday.truncate(10);
            birthday[4] = u'.';
            birthday[7] = u'.';
        }
        for (int c = 0; c < 8; ++c)
            views[size_t(c)] = cells[size_t(c)];
        list.InsertItemEx(row, QString::number(row + 1), std::span<const QStringView>(views));
        list.SetItemImage(row, books::SexImage(Column(stmt, 9)));
        list.SetItemData(row, CReportCtrl::ItemValue(sqlite3_column_int(stmt, 0)));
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
    const int contacts = bench::SizeArgument(argc, argv, 1000, 200000);

    CAdoConnection db;
    sqlite3* rawDb = bench::MakeTwinDatabases(run.Home(), [&](const QString& path) { Generate(path, contacts); }, db);
    CFPAddress page;
    page.SetDatabase(&db);
    page.resize(900, 600);
    page.show();
    CReportCtrl rawList;
    bench::ShowRawList(rawList, books::kContactColumns, 900);

    long long rows = 0, rawRows = 0;
    // A first listing under the preview limit makes the group current.
    page.ShowGroup(10);
    // Five rounds, alternating, their medians compared; every round's rows compared.
    bool same = true;
    const auto line = bench::Alternate(
        5,
        [&] {
            QElapsedTimer t;
            t.start();
            page.ShowAll();
            const double ms = Ms(t);
            QCoreApplication::processEvents();
            rows = page.List()->GetItemCount();
            RawFill(rawDb, rawList, &rawRows);
            same = same && rows > 0 && rows == rawRows && bench::SameListRows(*page.List(), rawList);
            return ms;
        },
        [&] {
            const double ms = RawFill(rawDb, rawList, &rawRows);
            QCoreApplication::processEvents();
            return ms;
        });
    sqlite3_close(rawDb);

    std::printf("BookPagesBench: personal group of %d contacts, no row limit, %lld rows listed, SQLCipher %s\n",
                contacts, rows, sqlite3_libversion());
    bench::Verdict verdict("BookPagesBench", contacts);
    verdict.Line("list the group (show all records), median of five, every row compared", line, same);
    return verdict.Exit();
}
