/*
 * Derives the names of an account's files and does the careful copying and moving of databases.
 * AccountFileStem is the root of both the live database path and the log backup folder, and its
 * refusal of a name passes through them as nullopt. The path builders only compute and create
 * nothing on disk. CopyTemplateTo and KeepDatabaseAside change files and report failure through
 * their return value, leaving the prompt to the caller.
 */
#include "foundation/localdata/LocalFiles.h"

#include "foundation/database/DatabasePassword.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/FileSync.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "public/ado/AdoReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace localdata {

// Corp 12 with the user name "a/b\c" gives "12_a_b_c".
std::optional<QString> AccountFileStem(int32_t corpId, const QString& userName)
{
    // With '/' and '\' replaced the name is one plain name behind "<corp>_": dots ("li..wei")
    // cannot leave the folder. Only an empty name or one holding NUL is refused.
    if (userName.isEmpty() || userName.contains(QChar(0)))
        return std::nullopt;
    QString user = userName;
    user.replace(QLatin1Char('/'), QLatin1Char('_'));
    user.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QString::number(corpId) + QLatin1Char('_') + user;
}

std::optional<QString> LiveDatabasePath(const QString& folder, int32_t corpId, const QString& userName)
{
    const auto stem = AccountFileStem(corpId, userName);
    if (!stem)
        return std::nullopt;
    return QDir(folder).filePath(*stem + QStringLiteral(".dat"));
}

std::optional<QString> LogBackupFolder(const QString& folder, int32_t corpId, const QString& userName)
{
    const auto stem = AccountFileStem(corpId, userName);
    if (!stem)
        return std::nullopt;
    return QDir(folder).filePath(QStringLiteral("Bak_") + *stem);
}

// The fields are zero-padded from year to minute, so the names sort by time. An underscore parts
// hour and minute, as Windows allows no colon in a file name. Two calls within the same minute
// give the same name.
QString AutoLogBackupFileName(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::asprintf("SmsLog_自动备份%04d%02d%02d %02d_%02d.bak", d.year(), d.month(), d.day(), t.hour(),
                             t.minute());
}

// The part between prefix and suffix is not looked at, so the shortest match is "SmsLog_.bak" with
// 11 characters. The comparison is case-sensitive.
bool IsLogBackupName(const QString& fileName)
{
    const QLatin1String prefix("SmsLog_");
    const QLatin1String suffix(".bak");
    return fileName.size() >= prefix.size() + suffix.size() && fileName.startsWith(prefix) && fileName.endsWith(suffix);
}

void RemoveLogBackupLeftovers(const QString& folder)
{
    ado::ConnectionObject::RemoveLeftovers(folder, IsLogBackupName);
}

QString AutoBackupFolder(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("AutoBackAddress"));
}

// Month and day are padded to two digits, so 7 March ends in "0307". RemoveAutoBookCopyLeftovers
// expects exactly these eight digits; change the two together.
QString AutoBookCopyPath(const QString& backupFolder, const QString& book, const QDate& date)
{
    return QDir(backupFolder).filePath(book + QString::asprintf("_%04d%02d%02d.dat", date.year(), date.month(), date.day()));
}

// The draft shares the folder of its target, so it can take the final name by a rename. The suffix
// also appears in the pattern of RemoveAutoBookCopyLeftovers.
QString AutoBookCopyDraftPath(const QString& copyPath)
{
    return copyPath + QStringLiteral(".new");
}

// The pattern is anchored and the book name escaped, so only a whole name counts: "GAddress_" with
// eight digits and ".dat" matches, with or without ".new", but a name with four digits or further
// text does not.
void RemoveAutoBookCopyLeftovers(const QString& backupFolder, const QString& book)
{
    // "<book>_YYYYMMDD.dat" and its draft "<book>_YYYYMMDD.dat.new"
    const QRegularExpression copyName(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(book) + QStringLiteral("_\\d{8}\\.dat(?:\\.new)?")));
    ado::ConnectionObject::RemoveLeftovers(backupFolder,
                                           [&copyName](const QString& target) { return copyName.match(target).hasMatch(); });
}

// Returns the path itself when it is free, otherwise the first free numbered one: with "log.bak"
// and "log_2.bak" taken, "log_3.bak". Nothing is reserved, so the answer holds only until someone
// else creates that file.
QString FreeFileName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString dir = info.path();
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension: ".bak" becomes ".bak_2". Only the last dot counts,
    // so "a.b.bak" becomes "a.b_2.bak".
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QDir(dir).filePath(base + QLatin1Char('_') + QString::number(n) + ext);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Template and copy use the same password, so the new file opens with the one OpenAccountDatabase
// passes.
bool CopyTemplateTo(const QString& templatePath, const QString& target, bool replace, QString* why)
{
    const QString password = foundation::LocalDatabasePassword();
    ado::CopyFailure failure;
    if (CAdoConnection::CopyDB(templatePath, password, target, password, replace, &failure))
        return true;
    // The text is written only on failure, and the caller may pass null. The source flag of the
    // failure picks the general text; otherwise the text carries the reason built from the native
    // error and its description.
    if (why) {
        *why = failure.source ? kCopyFailedText
                              : kDatabaseNotMadeText.arg(ado::Reason(failure.error.native, failure.error.description));
    }
    return false;
}

void LogAppError(const QString& text)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(text);
}

// Returns the new path, or an empty string when the rename failed and the file is still under its
// old name. The old name stays in front, so "12_li.dat" becomes "12_li.dat.bad-" with the time
// stamp, and "-2", "-3" and so on follow when that is taken.
QString KeepDatabaseAside(const QString& path)
{
    const QString stamp = platform::Clock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".bad-") + stamp;
    // The journal name must be free too: SQLite finds a rollback journal by the database's name,
    // so a stray one would be taken for that of the moved file.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-journal")); ++n)
        target = path + QStringLiteral(".bad-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        return QString();
    platform::MakePrivateFile(target);
    // A rollback journal belongs to its database: it goes along under the matching name.
    const QString journal = path + QStringLiteral("-journal");
    // Left behind, the journal would bear the name belonging to the fresh database that is to take
    // over this path.
    if (QFileInfo::exists(journal) && QFile::rename(journal, target + QStringLiteral("-journal")))
        platform::MakePrivateFile(target + QStringLiteral("-journal"));
    // The renames change the folder's entries, not the file contents, so it is the folder that
    // gets flushed.
    platform::SyncFolderOf(path);
    return target;
}

}  // namespace localdata
