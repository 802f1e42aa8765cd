// bench_ImportBench [lines]: a GBK csv of 1,000,000 lines (by default) imported by the import
// wizard into the personal book's top with the duplicate check on (the worker thread reading,
// the user-interface thread checking and inserting in batches), beside the simplest correct
// baseline in the same run: the same file read and split on one thread and its rows inserted
// with the raw SQLCipher API in one transaction, on a copy of the same empty database.
// Target: the wizard within 3x of raw.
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
    QElapsedTimer t;
    t.start();
    sqlite3* db = bench::OpenKeyed(dbPath, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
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
        for (int i = 0; i < 3; ++i) {
            const QString s = i < f.size() ? f[i] : QString();
            bench::BindText(insert, i + 1, s);
        }
        bench::StepInsert(insert);
        ++*rows;
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::GuiRun run(argc, argv);
    const int lines = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;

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
    std::printf("import of %d lines into the personal book, duplicate check on: wizard %.0f ms (%lld rows), "
                "raw SQLCipher parse and insert %.0f ms (%lld rows), ratio %.2f (target 3)\n",
                lines, ms, rows, rawMs, rawRows, ms / rawMs);
    return rows == lines && rawRows == lines ? 0 : 1;
}
