// bench_InboxPageBench [rows]: 200,000 received messages (by default) listed on the inbox's
// all-records page, beside the same rows read with the raw SQLCipher C API and put into a
// CReportCtrl directly (the same texts, image and item data per row, newest on top) in the
// same run, on two copies of one encrypted database. Best of five runs each. Target: the page
// within 2x of raw.
#include "BenchSupport.h"
#include "ReceivedRowsBench.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "sms/inbox/ui/CFSmsJS.h"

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

using bench::Ms;
using bench::OpenRaw;
using bench::received::Generate;
using bench::received::RawFill;

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Prompts::SetScripted(true);
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 200000;

    const QString password = foundation::LocalDatabasePassword();
    const QString ours = home.path() + QStringLiteral("/ours.dat");
    const QString raw = home.path() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(ours, password))
        return 1;
    Generate(ours, count);
    if (!QFile::copy(ours, raw))
        return 1;

    // The page checks the installed template beside the program.
    bench::received::EnsureShippedTemplate(password);
    CAdoConnection db;
    if (!db.ConnectAccess(ours, password))
        return 1;
    CFSmsJS page;
    if (!page.IsInitialised())
        return 1;
    page.SetDatabase(&db);
    page.SetTodayOnly(false);
    page.resize(900, 600);
    page.show();
    CReportCtrl rawList;
    rawList.SetColumns(CFSmsJS::kColumns);
    rawList.resize(900, 600);
    rawList.show();
    sqlite3* rawDb = OpenRaw(raw);

    double ms = 1e30, rawMs = 1e30;
    long long rows = 0, rawRows = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        page.LoadList();
        ms = std::min(ms, Ms(t));
        rows = page.List()->GetItemCount();
        rawMs = std::min(rawMs, RawFill(rawDb, rawList, &rawRows));
        app.processEvents();
    }
    sqlite3_close(rawDb);

    bool same = rows == rawRows;
    for (int r : {0, 1, int(rows / 2), int(rows - 1)}) {
        for (int c = 0; c < 7 && same; ++c)
            same = page.List()->GetItemText(r, c) == rawList.GetItemText(r, c);
        same = same && page.List()->GetItemData(r) == rawList.GetItemData(r)
               && page.List()->GetItemImage(r) == rawList.GetItemImage(r);
    }
    const double ratio = rawMs > 0 ? ms / rawMs : 0.0;
    std::printf("InboxPageBench: %d received messages on the all-records page, SQLCipher %s\n", count,
                sqlite3_libversion());
    std::printf("%-40s %10s %10s %10s %10s %8s\n", "work", "ms", "rows", "raw ms", "raw rows", "x raw");
    std::printf("%-40s %10.1f %10lld %10.1f %10lld %8.2f\n", "load the list (all records)", ms, rows, rawMs, rawRows,
                ratio);
    std::printf("target within 2x of raw: %s%s\n", ratio <= 2.0 ? "met" : "NOT met", same ? "" : " (rows differ!)");
    return same ? 0 : 1;
}
