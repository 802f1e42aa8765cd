// bench_ImportBench [lines]: a GBK csv of 1,000,000 lines (by default) imported by the import
// wizard into the personal book's top with the duplicate check on (the worker thread reading,
// the user-interface thread checking and inserting in batches), beside the simplest correct
// baseline in the same run: the same file read and split on one thread, the same duplicate
// look-up per line and its rows inserted with the raw SQLCipher API in one transaction, on a
// copy of the same empty database (opened and keyed before the timer). Every stored row of the
// two books is compared. Target: the wizard within 2x of raw.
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
                       "INSERT INTO paddress (UserType, GroupID, Name, Mobile, BZ, CreateTime) "
                       "VALUES ('1', '', ?, ?, ?, '2024-01-01 08:00:00')",
                       -1, &insert, nullptr);
    import::LineReader reader;
    if (!reader.Open(file))
        std::abort();
    QByteArray bytes;
    *rows = 0;
    while (reader.ReadLine(bytes)) {
        QString line = platform::FromAnsi(bytes);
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
    const QString ours = run.Home() + QStringLiteral("/ours.dat");
    const QString raw = run.Home() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(ours, password) || !QFile::copy(ours, raw))
        return 1;
    const QString file = run.Home() + QStringLiteral("/contacts.csv");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < lines; ++i)
            out.write(platform::ToAnsi(QStringLiteral("联系人%1,139%2,导入的备注\r\n").arg(i).arg(i, 8, 10, QLatin1Char('0'))));
    }

    CAdoConnection db;
    if (!db.ConnectAccess(ours, password))
        return 1;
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
        return 1;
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
    long long rows = 0;
    {
        CAdoRecordSet rs(&db);
        rs.Open(QStringLiteral("select count(*) from paddress where UserType='1'"));
        int32_t n = 0;
        rs.GetCollect(0, n);
        rows = n;
    }
    long long rawRows = 0;
    const double rawMs = RawImport(raw, file, &rawRows);
    db.Close();
    const char* rowsSql = "select UserType, GroupID, Name, Mobile, BZ from paddress order by UserID";
    const bool same = bench::FileRowsDigest(ours, rowsSql) == bench::FileRowsDigest(raw, rowsSql);
    std::printf("import of %d lines into the personal book, duplicate check on: wizard %lld rows, raw %lld rows\n",
                lines, rows, rawRows);
    bench::Verdict verdict("ImportBench", lines);
    verdict.Line("import wizard, duplicate check on, every row compared", ms, rawMs, same);
    verdict.Check("every line stored", rows == lines && rawRows == lines);
    return verdict.Exit();
}
