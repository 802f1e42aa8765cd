// bench_PersonalBackupBench [contacts]: backup and restore of a personal book of 200,000
// contacts (by default, every column filled) through the book backup code, each beside the
// raw SQLCipher baseline in the same run on a twin copy of the database: the template copied,
// the copy opened on a connection of its own, then attached, and one INSERT … SELECT of the
// same rows (for the restore, the file opened apart and counted, then the book emptied and
// filled from it in one transaction). Three rounds, alternating, their medians compared; the
// rows of both backup files and of both books after the restores are compared in every round.
// Target: each within 2x of raw.
#include "BenchSupport.h"
#include "books/backup/BookBackup.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using bench::Exec;
using bench::Ms;

void Generate(const QString& path, int contacts)
{
    sqlite3* db = bench::OpenRaw(path);
    Exec(db, "BEGIN");
    Exec(db, "INSERT INTO paddress (UserType, GroupID, Name, CreateTime) VALUES ('0', '(', '大客户', '2024-01-01 08:00:00')");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO paddress (UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Addr, Job, Tel, "
                       "Fax, Email, Mobile, QQ, CreateTime, BZ) VALUES ('1', '(', ?1, '昵称', '男', '1990-01-02 00:00:00', "
                       "'某某公司', '某地某路', '经理', '010-12345678', '010-87654321', 'a@b.cn', ?2, '123456', "
                       "'2024-01-01 08:00:00', '备注文字')",
                       -1, &insert, nullptr);
    for (int i = 0; i < contacts; ++i) {
        const QByteArray name = QStringLiteral("客户%1").arg(i).toUtf8();
        const QByteArray mobile = QByteArray::number(13900000000LL + i);
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, mobile.constData(), int(mobile.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

const char* kColumns = "UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Addr, Job, Tel, Fax, Email, Mobile, "
                       "QQ, CreateTime, BZ";

void Attach(sqlite3* db, const QString& path)
{
    const QByteArray key = ado::KeyBytes(foundation::LocalDatabasePassword());
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS f KEY ?2", -1, &attach, nullptr);
    const QByteArray file = QFile::encodeName(path);
    sqlite3_bind_text(attach, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(attach, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(attach) != SQLITE_DONE)
        std::abort();
    sqlite3_finalize(attach);
}

// The file opened and keyed on a connection of its own and read once (`check`), then closed, as
// both commands open it before they touch the book: the backup to bring the copy to the current
// schema, the restore to see that the file is a book before the book is emptied.
void OpenApart(const QString& path, const char* check)
{
    sqlite3* file = bench::OpenRaw(path);
    Exec(file, check);
    sqlite3_close(file);
}

double RawBackup(sqlite3* db, const QString& path)
{
    QFile::remove(path);
    QElapsedTimer t;
    t.start();
    if (!QFile::copy(foundation::TemplateDatabasePath(), path))
        std::abort();
    OpenApart(path, "SELECT count(*) FROM sqlite_master");
    Attach(db, path);
    Exec(db, "BEGIN");
    Exec(db, QStringLiteral("INSERT INTO f.paddress (%1) SELECT %1 FROM main.paddress").arg(QLatin1String(kColumns)).toUtf8().constData());
    Exec(db, "COMMIT");
    Exec(db, "DETACH DATABASE f");
    return Ms(t);
}

double RawRestore(sqlite3* db, const QString& path)
{
    QElapsedTimer t;
    t.start();
    OpenApart(path, "SELECT count(*) FROM paddress");
    Attach(db, path);
    Exec(db, "BEGIN");
    Exec(db, "DELETE FROM main.paddress");
    Exec(db, QStringLiteral("INSERT INTO main.paddress (%1) SELECT %1 FROM f.paddress").arg(QLatin1String(kColumns)).toUtf8().constData());
    Exec(db, "COMMIT");
    Exec(db, "DETACH DATABASE f");
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int contacts = bench::SizeArgument(argc, argv, 1000, 200000);
    if (!QFile::exists(foundation::TemplateDatabasePath())
        && !foundation::CreateTemplateDatabase(foundation::TemplateDatabasePath(), foundation::LocalDatabasePassword()))
        return 1;
    CAdoConnection db;
    sqlite3* raw = bench::MakeTwinDatabases(home.path(), [contacts](const QString& path) { Generate(path, contacts); }, db);
    const books::backup::BookSpec& spec = *books::backup::SpecOfBook(1);
    const QString password = foundation::LocalDatabasePassword();
    const QString oursFile = home.path() + QStringLiteral("/ours.bak");
    const QString rawFile = home.path() + QStringLiteral("/raw.bak");

    // Three rounds, the path first in even rounds and the baseline first in odd ones, their
    // medians compared; every round's backup files and books compared.
    const QByteArray rowsSql = QStringLiteral("select %1 from paddress order by Mobile, Name, UserType")
                                   .arg(QLatin1String(kColumns)).toUtf8();
    const QString book = home.path() + QStringLiteral("/ours.dat");
    std::vector<double> backups, rawBackups, restores, rawRestores;
    int rows = 0;
    bool sameBackup = true, sameBook = true;
    for (int run = 0; run < 3; ++run) {
        const auto path = [&] {
            QElapsedTimer t;
            t.start();
            const auto written = books::backup::WriteBackup(db, spec, oursFile, password, foundation::TemplateDatabasePath());
            backups.push_back(Ms(t));
            if (written.status != books::backup::Status::Done)
                std::abort();
            rows = written.rows;
            t.start();
            const auto restored = books::backup::RestoreBackup(db, spec, oursFile, password);
            restores.push_back(Ms(t));
            if (restored.status != books::backup::Status::Done || restored.rows != rows)
                std::abort();
        };
        const auto baseline = [&] {
            rawBackups.push_back(RawBackup(raw, rawFile));
            rawRestores.push_back(RawRestore(raw, rawFile));
        };
        if (run % 2 == 0) {
            path();
            baseline();
        } else {
            baseline();
            path();
        }
        sameBackup = sameBackup && bench::SameFileRows(oursFile, rawFile, rowsSql.constData());
        long long rawBookRows = 0, bookRows = 0;
        sameBook = sameBook
                   && bench::FileRowsDigest(book, rowsSql.constData(), &bookRows)
                          == bench::RowsDigest(raw, rowsSql.constData(), &rawBookRows)
                   && bookRows == rawBookRows && bookRows > 0;
    }
    sqlite3_close(raw);
    db.Close();
    const double backup = bench::Median(backups), rawBackup = bench::Median(rawBackups);
    const double restore = bench::Median(restores), rawRestore = bench::Median(rawRestores);
    std::printf("personal book of %d rows\n", rows);
    bench::Verdict verdict("PersonalBackupBench", contacts);
    verdict.Line("backup, median of three, the files' rows compared", backup, rawBackup, sameBackup);
    verdict.Line("restore, median of three, the books' rows compared", restore, rawRestore, sameBook);
    return verdict.Exit();
}
