// bench_SendListImportBench [numbers]: a text file of 100,000 numbers (by default) imported by
// the import wizard into the fax and the MMS send list (导入列表, the duplicate check off), the
// database free. Measured: the window's longest stand-still during the import, the longest gap
// between two turns of a 5 ms timer of the window's thread (the progress window's loop and every
// loop inside it), from the click on 导 入. Beside it, in the same run, the simplest correct way of adding one block of the
// wizard's (its most rows, or all the numbers when fewer) at once: the same numbers given to a
// fresh list in one AddRecipients, the way a paste adds them, timed whole (the window takes no
// event meanwhile). Every number must be in the list and in its mirror table afterwards.
// Target: the import's longest gap within 2x of that block, and no gap over 500 ms.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/database/Schema.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double kLongestGapMs = 500;

QString Number(bool fax, int i)
{
    return fax ? QStringLiteral("0755%1").arg(i, 8, 10, QLatin1Char('0')) : QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
}

bool Run(CAdoConnection& db, const QString& sql)
{
    CAdoRecordSet rs(&db);
    return rs.Open(sql);
}

long long CountOf(CAdoConnection& db, const QString& sql)
{
    CAdoRecordSet rs(&db);
    int32_t n = -1;
    if (!rs.Open(sql) || rs.IsEOF() || !rs.GetCollect(0, n))
        return -1;
    return n;
}

std::unique_ptr<MediaSendList> MakeList(bool fax, CMainFrame& frame, CAdoConnection& db)
{
    std::unique_ptr<MediaSendList> list;
    if (fax) {
        auto made = std::make_unique<DLG_SendFax>();
        made->SetMainFrame(&frame);
        list = std::move(made);
    } else {
        auto made = std::make_unique<DLG_SendMms>();
        made->SetMainFrame(&frame);
        list = std::move(made);
    }
    list->SetDatabase(&db);
    return list;
}

struct Figures {
    double longestGapMs = 0;
    double ms = 0;
    bool whole = false;   // every number in the list and its mirror
};

// The import of `path` (`numbers` lines) into a fresh list, the wizard acted on as the user does.
Figures Import(bool fax, CMainFrame& frame, CAdoConnection& db, const QString& path, int numbers)
{
    Figures f;
    std::unique_ptr<MediaSendList> list = MakeList(fax, frame, db);
    list->show();
    QCoreApplication::processEvents();
    const QString table = fax ? QStringLiteral("faxsendtemp") : QStringLiteral("mmssendtemp");
    QElapsedTimer sinceTurn;
    QTimer act;
    act.setInterval(1);
    QObject::connect(&act, &QTimer::timeout, [&] {
        auto* wizard = qobject_cast<DLG_User_InportP2*>(QApplication::activeModalWidget());
        if (!wizard)
            return;
        act.stop();
        if (!wizard->PreviewFile(path))
            std::abort();
        for (int column : {0, 1}) {
            wizard->OnColumnClick(column);
            platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + column)->trigger();
            wizard->ColumnMenu()->close();
        }
        // The run's gaps from its start: the preview is the user's step before it.
        f.longestGapMs = 0;
        sinceTurn.restart();
        wizard->accept();
        if (wizard->isVisible())
            wizard->reject();
    });
    act.start();
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        f.longestGapMs = std::max(f.longestGapMs, bench::Ms(sinceTurn));
        sinceTurn.restart();
    });
    platform::Prompts::QueueAnswer(platform::IDNO);   // no duplicate check
    QElapsedTimer t;
    t.start();
    sinceTurn.start();
    turns.start(5);
    list->OnListCommand(MediaSendList::ID_IMPORT);
    f.longestGapMs = std::max(f.longestGapMs, bench::Ms(sinceTurn));
    turns.stop();
    f.ms = bench::Ms(t);
    f.whole = list->RowCount() == numbers
              && CountOf(db, QStringLiteral("select count(*) from %1").arg(table)) == numbers;
    list.reset();
    return f;
}

// One block of the wizard's added at once, the way a paste adds its numbers.
Figures OneBlock(bool fax, CMainFrame& frame, CAdoConnection& db, int numbers)
{
    Figures f;
    const int rows = std::min(numbers, int(DLG_User_InportP2::kBatchRows));
    std::vector<RecipientRecord> entries;
    for (int i = 0; i < rows; ++i)
        entries.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(fax, i), {}, {}));
    std::unique_ptr<MediaSendList> list = MakeList(fax, frame, db);
    list->show();
    list->SetDuplicateAnswers(false, true);
    QCoreApplication::processEvents();
    // The mirror meets the database (and is emptied) before the timer.
    list->AddRecipients(1, entries.data());
    platform::Prompts::QueueAnswer(platform::IDNO);   // the question above 2,000 rows
    QElapsedTimer t;
    t.start();
    list->AddRecipients(int(entries.size()), entries.data());
    f.ms = bench::Ms(t);
    f.longestGapMs = f.ms;
    f.whole = list->RowCount() == rows + 1;
    list.reset();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int numbers = bench::SizeArgument(argc, argv, 1, 100000);
    const QString dbPath = run.Home() + QStringLiteral("/bench.dat");
    CAdoConnection db;
    if (!CAdoConnection::CreateDB(dbPath, QStringLiteral("pw")) || !db.ConnectAccess(dbPath, QStringLiteral("pw")))
        return 1;
    for (const char* table : {"Back", "faxsendtemp", "mmssendtemp"}) {
        if (!Run(db, dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))))
            return 1;
    }
    for (const dbschema::Index& index : dbschema::Indexes())
        Run(db, dbschema::CreateIndexSql(index));
    CMainFrame frame;
    frame.Create();
    frame.KillTimer(1);
    frame.m_nRights = int(UserRights::RIGHT_SEND);

    bench::Verdict verdict("SendListImportBench", numbers);
    const int rounds = numbers <= 10000 ? 3 : 1;
    for (bool fax : {true, false}) {
        const QString path = run.Home() + (fax ? QStringLiteral("/faxes.txt") : QStringLiteral("/mobiles.txt"));
        {
            QByteArray text;
            for (int i = 0; i < numbers; ++i)
                text += platform::ToAnsi(QStringLiteral("客户%1,%2\r\n").arg(i).arg(Number(fax, i)));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                return 1;
        }
        bool whole = true;
        double importMs = 0;
        const bench::Medians gaps = bench::Alternate(
            rounds,
            [&] {
                const Figures f = Import(fax, frame, db, path, numbers);
                whole = whole && f.whole;
                importMs = f.ms;
                return f.longestGapMs;
            },
            [&] {
                const Figures f = OneBlock(fax, frame, db, numbers);
                whole = whole && f.whole;
                return f.longestGapMs;
            });
        std::printf("%s list: %d numbers imported in %.0f ms, longest gap %.1f ms; one block added at once %.1f ms\n",
                    fax ? "fax" : "MMS", numbers, importMs, gaps.path, gaps.base);
        verdict.Line(bench::MedianName(fax ? "import into the fax list, longest gap" : "import into the MMS list, longest gap",
                                       rounds, ", every number in the list and its mirror"),
                     gaps, whole);
        verdict.Check(fax ? "fax list: no gap over 500 ms" : "MMS list: no gap over 500 ms", gaps.path <= kLongestGapMs);
    }
    return verdict.Exit();
}
