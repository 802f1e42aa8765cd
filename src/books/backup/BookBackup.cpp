/*
 * Copies the rows of one address book into a separate database file and back. SpecOfBook supplies
 * the tables and columns for both directions. A backup is built in a temporary copy of the
 * template, upgraded over its own connection, then filled by one INSERT from the live connection
 * with the file attached, and only then takes the chosen name. A restore converts a Jet file
 * through BackupSource, checks the columns and row count over a separate connection, and only then
 * deletes and refills the live table. Both writes run in InAttachedTransaction, which keeps the
 * order attach, transaction, commit or rollback, detach.
 */
#include "books/backup/BookBackup.h"

#include "foundation/database/UpgradeDatabase.h"
#include "foundation/jet/JetProcess.h"
#include "foundation/jet/JetReader.h"
#include "platform/FileSync.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "public/SAStatusLog/SAStatusLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <functional>
#include <set>

namespace books::backup {

namespace {

// Name the backup file is attached under. It is formatted into the SQL unquoted, so it must stay a
// plain identifier.
const QString kSchema = QStringLiteral("pravlen_book_file");

const QStringList kPersonalColumns = {
    QStringLiteral("UserType"), QStringLiteral("GroupID"), QStringLiteral("Name"),   QStringLiteral("NickName"),
    QStringLiteral("Sex"),      QStringLiteral("Birthday"), QStringLiteral("Ltd"),   QStringLiteral("Addr"),
    QStringLiteral("Job"),      QStringLiteral("Tel"),     QStringLiteral("Fax"),    QStringLiteral("Email"),
    QStringLiteral("Mobile"),   QStringLiteral("QQ"),      QStringLiteral("CreateTime"), QStringLiteral("BZ")};

QStringList Split(const char* names)
{
    return QString::fromLatin1(names).split(QLatin1Char(','));
}

// Date columns of all the books together. Make keeps those a book really has, compared with case:
// the member book gets Birthday, InDate, OutDate and CreateTime. A new date column must be added
// here too, or ValueExpr treats it as text.
const QStringList kDates = Split("Birthday,Birthday2,BuyDate,RegDate,SCDate,BXDate,InDate,OutDate,CreateTime");

BookSpec Make(const char* table, const char* fileTable, const QStringList& columns)
{
    BookSpec spec{QString::fromLatin1(table), QString::fromLatin1(fileTable), columns, {}};
    for (const QString& c : columns)
        if (kDates.contains(c))
            spec.dateColumns.append(c);
    return spec;
}

// The value a column is written with: a date that is not a valid date, and an empty text, as NULL.
QString ValueExpr(const BookSpec& book, const QString& column, const QString& source)
{
    // The name is qualified as well as quoted: SQLite may read a lone double-quoted name that
    // matches no column as a text, while src."Name" then fails.
    const QString ref = QStringLiteral("%1.\"%2\"").arg(source, column);
    // isdate is not built into SQLite, so the connection that runs the statement has to provide
    // it.
    if (book.dateColumns.contains(column))
        return QStringLiteral("CASE WHEN isdate(%1) THEN %1 ELSE NULL END").arg(ref);
    return QStringLiteral("NULLIF(%1,'')").arg(ref);
}

QString ColumnList(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted.append(QLatin1Char('"') + c + QLatin1Char('"'));
    return quoted.join(QLatin1Char(','));
}

bool Attach(CAdoConnection& live, const QString& path, const QString& password)
{
    const CAdoVariant key = password.isEmpty() ? CAdoVariant(QString()) : CAdoVariant(ado::KeyBytes(password));
    // Path and key are bound, so a quote in a file name cannot break the statement; the schema
    // name is formatted in.
    return live.Execute(QStringLiteral("ATTACH DATABASE ? AS %1 KEY ?").arg(kSchema), {CAdoVariant(path), key}) != nullptr;
}

void Detach(CAdoConnection& live)
{
    // The work is done or rolled back by now; a backup left attached is detached with the
    // connection, and the next attach of the same name fails and says so.
    (void)live.Execute(QStringLiteral("DETACH DATABASE %1").arg(kSchema));
}

// Runs `statement` between attach and detach inside one transaction; the rows it changed, or -1.
int InAttachedTransaction(CAdoConnection& live, const QString& path, const QString& password,
                          const std::function<int()>& statement)
{
    if (!Attach(live, path, password))
        return -1;
    // Stays -1 when the transaction cannot be opened, so the caller sees a failure and not zero
    // rows.
    int rows = -1;
    {
        // The inner block ends the transaction before Detach, because SQLite refuses to detach a
        // database that a transaction still uses.
        CAdoTransaction transaction(live);
        if (transaction.IsOpen()) {
            rows = statement();
            // A negative count skips Commit, and a failed Commit turns a good count into -1.
            if (rows < 0 || !transaction.Commit())
                rows = -1;
        }
    }   // rolled back here unless committed, before the file is detached
    Detach(live);
    return rows;
}

QString TempPathFor(const QString& path)
{
    // The temporary file lies beside the target, so the final rename stays on one volume, and the
    // process id keeps two running clients apart: Address.bak in process 4120 gives
    // Address.bak.4120.part.
    return path + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
}

}  // namespace

const BookSpec* SpecOfBook(int book)
{
    static const BookSpec personal = Make("paddress", "paddress", kPersonalColumns);
    // The public book is stored in the file's paddress table with the personal columns, so a file
    // written from either book also fits a restore of the other.
    static const BookSpec publicBook = Make("gaddress", "paddress", kPersonalColumns);
    static const BookSpec dealer = Make(
        "kaddress", "kaddress",
        Split("UserType,GroupID,Name,CarNum,Province,Addr,Corp,Postcode,Tel,Mobile,SFZ,Birthday,BuyDate,RegDate,SCDate,"
              "BuyProvince,BuyCity,CarType,FDJNum,DPNum,SCNum,FWNum,FWName,CreateTime,BZ"));
    static const BookSpec owner = Make(
        "caddress", "caddress",
        Split("UserType,GroupID,Name,CarNum,CarType,FDJNum,DPNum,BuyDate,BXDate,CreateTime,BZ,LXR,Addr,Corp,Postcode,"
              "Tel,Mobile,Birthday,LXR2,Addr2,Corp2,Postcode2,Tel2,Mobile2,Birthday2"));
    static const BookSpec member = Make(
        "saddress", "saddress",
        Split("UserType,GroupID,BH,Name,NickName,Sex,Birthday,InDate,OutDate,Tel,Email,Mobile,Addr,YWY,Price,CreateTime,BZ"));
    switch (book) {
    case 1: return &personal;
    case 2: return &dealer;
    case 3: return &owner;
    case 5: return &member;
    case 6: return &publicBook;
    default: return nullptr;
    }
}

Result WriteBackup(CAdoConnection& live, const BookSpec& book, const QString& path, const QString& password,
                   const QString& templatePath, const Confinement& confinement)
{
    const QString temp = TempPathFor(path);
    // QFile::copy does not overwrite, so a leftover from an earlier run with the same process id
    // would make the copy fail.
    QFile::remove(temp);
    if (!QFile::copy(templatePath, temp))
        return {Status::CopyFailed, 0};
    // The copy takes over the template's permissions; a read-only template would otherwise give a
    // file that cannot be upgraded or filled.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    {
        CAdoConnection file;
        if (!file.ConnectAccess(temp, password)) {
            QFile::remove(temp);
            return {Status::OpenFailed, 0};
        }
        CAdoRecordSet rs(&file);
        const bool upgraded = foundation::UpgradeDatabase(&file, &rs);
        // Record set and connection are closed before the file is removed or attached by the live
        // connection; Windows does not delete a file that is held open.
        rs.Close();
        file.Close();
        if (!upgraded) {
            QFile::remove(temp);
            return {Status::OpenFailed, 0};
        }
    }

    const int rows = InAttachedTransaction(live, temp, password, [&]() -> int {
        QStringList values;
        for (const QString& c : book.columns) {
            QString value = ValueExpr(book, c, QStringLiteral("src"));
            // A confined account's codes lose the group's prefix. substr counts from 1, so with
            // code "0102" the text starts at 5 and "010203" becomes "03". A row whose code equals
            // the group's gets an empty text, as this replaces the NULLIF expression.
            if (c.compare(QLatin1String("GroupID"), Qt::CaseInsensitive) == 0 && confinement.userId > 0)
                value = QStringLiteral("substr(src.GroupID, %1)").arg(confinement.code.size() + 1);
            values.append(value);
        }
        QString sql = QStringLiteral("INSERT INTO %1.\"%2\" (%3) SELECT %4 FROM main.\"%5\" AS src")
                          .arg(kSchema, book.fileTable, ColumnList(book.columns), values.join(QLatin1Char(',')), book.table);
        AdoParams params;
        if (confinement.userId > 0) {
            // Only the confining group's subtree, without the group's own row.
            sql += QStringLiteral(" WHERE src.UserID<>? AND substr(src.GroupID,1,?)=?");
            // The values follow the question marks in the text: the group's own UserID, the prefix
            // length, the prefix.
            params = {CAdoVariant(confinement.userId), CAdoVariant(int32_t(confinement.code.size())),
                      CAdoVariant(confinement.code)};
        }
        // The file's table numbers its rows itself, so inserting by UserID carries the book's
        // order into the new numbers, by which a restore sorts.
        sql += QStringLiteral(" ORDER BY src.UserID");
        // Zero rows is a success here: an empty book gives a valid file, which RestoreBackup later
        // answers with Empty.
        int32_t written = 0;
        if (!live.Execute(sql, params, &written))
            return -1;
        return written;
    });
    if (rows < 0) {
        QFile::remove(temp);
        return {Status::WriteFailed, 0};
    }
    // The finished file takes the chosen name in one step, its folder's entry flushed after:
    // the backup the user was told of is there after a power cut.
    if (!platform::CommitWhole(temp, path, nullptr, platform::FolderEntry::Synced))
        return {Status::WriteFailed, 0};
    return {Status::Done, rows};
}

BackupSource::BackupSource(const QString& path, const QString& password)
{
    if (!jet::IsJetFile(path)) {
        // m_temporary stays empty on this path, so the destructor leaves the user's own file
        // alone.
        m_path = path;
        return;
    }
    QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/pravlen-backup-XXXXXX.db"));
    if (!temporary.open())
        return;
    // The file must outlive this local object; from here the destructor removes it through
    // m_temporary, also when the conversion below fails.
    temporary.setAutoRemove(false);
    m_temporary = temporary.fileName();
    temporary.close();
    QString error;
    if (jet::CopyToSqliteApart(path, m_temporary, password, &error)) {
        m_path = m_temporary;
        return;
    }
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(QStringLiteral("Book backup %1 not read: %2").arg(path, error));
}

BackupSource::~BackupSource()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

Result RestoreBackup(CAdoConnection& live, const BookSpec& book, const QString& filePath, const QString& password)
{
    // A missing file is not made: opening it would create an empty database.
    if (!QFileInfo(filePath).isFile())
        return {Status::OpenFailed, 0};
    // Must live until the end of the function: its destructor deletes the converted file, which is
    // still attached during the transaction below.
    const BackupSource source(filePath, password);
    const QString path = source.Path();
    if (path.isEmpty())
        return {Status::OpenFailed, 0};
    std::set<QString> fileColumns;
    int count = 0;
    {
        CAdoConnection file;
        if (!file.ConnectAccess(path, password))
            return {Status::OpenFailed, 0};
        CAdoRecordSet rs(&file);
        // WHERE 0 yields no rows but still the column names. They are kept in lower case, because
        // SQLite ignores case in names and the set does not.
        if (rs.Open(QStringLiteral("SELECT * FROM \"%1\" WHERE 0").arg(book.fileTable))) {
            for (long i = 0; i < rs.GetFieldsCount(); ++i)
                fileColumns.insert(rs.GetFieldName(int(i)).toLower());
        }
        rs.Close();
        if (fileColumns.empty()) {
            file.Close();
            return {Status::OpenFailed, 0};
        }
        CAdoRecordSet counter(&file);
        int32_t rows = 0;
        const bool counted = counter.Open(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(book.fileTable))
                             && !counter.IsEOF() && counter.GetCollect(0, rows);
        counter.Close();
        file.Close();
        if (!counted)
            return {Status::OpenFailed, 0};
        count = rows;
    }
    // Checked before anything is deleted, so a file without rows leaves the book as it is.
    if (count <= 0)
        return {Status::Empty, 0};

    const int rows = InAttachedTransaction(live, path, password, [&]() -> int {
        // The delete shares the transaction with the insert, so a failed insert brings the old
        // rows back.
        if (!live.Execute(QStringLiteral("DELETE FROM main.\"%1\"").arg(book.table)))
            return -1;
        QStringList values;
        // A column the file's table lacks is filled with NULL instead of failing the statement: a
        // file without QQ still restores the other columns. UserID is not among the columns, so
        // restored rows get new numbers.
        for (const QString& c : book.columns)
            values.append(fileColumns.count(c.toLower()) ? ValueExpr(book, c, QStringLiteral("src"))
                                                         : QStringLiteral("NULL"));
        // In the file's order, so the restored rows keep their order.
        const QString sql = QStringLiteral("INSERT INTO main.\"%1\" (%2) SELECT %3 FROM %4.\"%5\" AS src ORDER BY %6")
                                .arg(book.table, ColumnList(book.columns), values.join(QLatin1Char(',')), kSchema,
                                     book.fileTable,
                                     fileColumns.count(QStringLiteral("userid")) ? QStringLiteral("src.UserID")
                                                                                 : QStringLiteral("src.rowid"));
        int32_t written = 0;
        if (!live.Execute(sql, {}, &written))
            return -1;
        return written;
    });
    if (rows < 0)
        return {Status::WriteFailed, 0};
    return {Status::Done, rows};
}

}  // namespace books::backup
