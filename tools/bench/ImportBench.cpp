// bench_ImportBench [lines]: a GBK csv of 1,000,000 lines (by default) imported by the import
// wizard into the personal book's top with the duplicate check on (the worker thread reading,
// the same thread checking and inserting, committing as it goes), beside the simplest correct
// baseline in the same run: the same file read and split on one thread, the same duplicate
// look-up per line and its rows inserted with the raw SQLCipher API in one transaction, each
// row with the values the wizard stores (the fields the file does not give as empty texts, no
// birthday), on a copy of the same empty database (opened and keyed before the timer), on a
// thread of its own as the wizard's work is (a thread just started runs its first
// milliseconds slower than the main thread, whose caches are warm). Three
// rounds of each (forty-one for a small file), alternating, their medians compared; every column
// of every stored row of each round's two books is compared, but the moment of its creation
// (only that both have one). Target: the wizard within 2x of raw.
#include "BenchSupport.h"
#include "books/ui/CFPAddress.h"
#include "foundation/TextHelpers.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "transfer/import/ImportText.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

using bench::Ms;

double RawImport(const QString& dbPath, const QString& file, long long* rows)
{
    sqlite3* db = bench::OpenRaw(dbPath);
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* duplicate = nullptr;
    sqlite3_prepare_v2(db, "select 1 from paddress where Mobile=? and (GroupID is null or length(GroupID)=0) limit 1",
                       -1, &duplicate, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO paddress (UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Addr, Job, Tel, "
                       "Fax, Mobile, Email, QQ, BZ, CreateTime) "
                       "VALUES ('1', '', ?, '', '', NULL, '', '', '', '', '', ?, '', '', ?, '2024-01-01 08:00:00')",
                       -1, &insert, nullptr);
    import::LineReader reader;
    if (!reader.Open(file))
        std::abort();
    QString line;
    *rows = 0;
    while (reader.ReadLine(line)) {
        line.remove(u'\r');
        line.remove(u'\n');
        const QStringList f = line.split(u',');
        bench::BindText(duplicate, 1, f.value(1));
        const bool seen = sqlite3_step(duplicate) == SQLITE_ROW;
        sqlite3_reset(duplicate);
        if (seen)
            continue;
        for (int i = 0; i < 3; ++i) {
            const QString s = i < f.size() ? f[i] : QString();
            bench::BindText(insert, i + 1, s);
        }
        bench::StepInsert(insert);
        ++*rows;
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(duplicate);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = Ms(t);
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::GuiRun run(argc, argv);
    const int lines = bench::SizeArgument(argc, argv, 1000, 1000000);

    const QString password = foundation::LocalDatabasePassword();
    const QString empty = run.Home() + QStringLiteral("/empty.dat");
    if (!foundation::CreateTemplateDatabase(empty, password))
        return 1;
    const QString file = run.Home() + QStringLiteral("/contacts.csv");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < lines; ++i)
            out.write(platform::ToAnsi(QStringLiteral("联系人%1,139%2,导入的备注\r\n").arg(i).arg(i, 8, 10, QLatin1Char('0'))));
    }

    // One import through the wizard into a fresh copy of the empty book; its time, and the rows
    // stored. Null time when the wizard does not take the file.
    const auto wizardRun = [&](const QString& ours, long long* rows) -> std::optional<double> {
        CAdoConnection db;
        if (!QFile::copy(empty, ours) || !db.ConnectAccess(ours, password))
            return std::nullopt;
        CFPAddress page;
        page.SetDatabase(&db);
        const char16_t* titles[] = {u"姓名", u"昵称", u"性别", u"生日", u"公司", u"职务", u"地址",
                                    u"手机号码", u"电话号码", u"传真号码", u"Email", u"QQ号码", u"备注"};
        std::vector<ImportFieldDesc> fields;
        for (int i = 0; i < 13; ++i)
            fields.push_back(MakeImportField(QString::fromUtf16(titles[i]), i));
        DLG_User_InportP2 wizard(&page);
        wizard.SetFields(fields.data(), 13, IMPORT_PERSONAL_BOOK);
        if (!wizard.PreviewFile(file))
            return std::nullopt;
        for (auto [column, descriptor] : {std::pair{0, 0}, {1, 7}, {2, 12}}) {
            wizard.OnColumnClick(column);
            wizard.OnFieldMenu(DLG_User_InportP2::ID_FIELD_FIRST + descriptor);
        }
        wizard.show();
        QCoreApplication::processEvents();   // on screen before the user presses 完成
        platform::GetDlgItem<QCheckBox>(&wizard, DLG_User_InportP2::IDC_DUPLICATES)->setChecked(true);
        QElapsedTimer t;
        t.start();
        wizard.accept();
        const double ms = Ms(t);
        CAdoRecordSet rs(&db);
        rs.Open(QStringLiteral("select count(*) from paddress where UserType='1'"));
        int32_t n = 0;
        rs.GetCollect(0, n);
        *rows = n;
        return ms;
    };

    // A small file imports in a few milliseconds and a large one writes for seconds, where the
    // machine's other work weighs as much as the import: rounds of each, the wizard first in
    // even rounds and the baseline first in odd ones, their medians compared; each round on
    // fresh copies of the empty book. A small file takes forty-one rounds (its progress window
    // and each side's thread are a fixed cost of a few milliseconds that moves from run to run,
    // as a thread's processor is quick or slow to start), a large one three.
    const int rounds = lines <= 100'000 ? 41 : 3;
    const char* rowsSql = "select UserID, UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Addr, Job, Tel, Fax, "
                          "Mobile, Email, QQ, BZ, CreateTime is not null from paddress order by UserID";
    long long rows = 0, rawRows = 0;
    bool same = true, stored = true;
    int round = 0;
    const auto ours = [&] { return run.Home() + QStringLiteral("/ours%1.dat").arg(round); };
    const auto raw = [&] { return run.Home() + QStringLiteral("/raw%1.dat").arg(round); };
    const bench::Medians line = bench::Alternate(
        rounds,
        [&] {
            const std::optional<double> ms = wizardRun(ours(), &rows);
            if (!ms)
                std::abort();
            return *ms;
        },
        [&] {
            if (!QFile::copy(empty, raw()))
                std::abort();
            double ms = 0;
            std::thread worker([&] { ms = RawImport(raw(), file, &rawRows); });
            worker.join();
            return ms;
        },
        [&](int) {
            // The round's books compared, then not needed again.
            same = same && bench::SameFileRows(ours(), raw(), rowsSql);
            stored = stored && rows == lines && rawRows == lines;
            QFile::remove(ours());
            QFile::remove(raw());
            ++round;
        });
    std::printf("import of %d lines into the personal book, duplicate check on: wizard %lld rows, raw %lld rows\n",
                lines, rows, rawRows);
    bench::Verdict verdict("ImportBench", lines);
    verdict.Line(bench::MedianName("import wizard, duplicate check on", rounds, ", every row compared"), line, same);
    verdict.Check("every line stored", stored);
    return verdict.Exit();
}
