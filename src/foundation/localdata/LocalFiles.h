#pragma once
// Names and file handling of the per-account local database and its backups, all inside the
// data folder (the program folder):
//   live file             "<corp>_<user>.dat"
//   SMS-log backups       "Bak_<corp>_<user>/SmsLog_自动备份YYYYMMDD HH_MM.bak"
//   automatic book copies "AutoBackAddress/GAddress_YYYYMMDD.dat", "PAddress_YYYYMMDD.dat"
// In <user> every '/' and '\' becomes '_', so the name stays in its folder; only an empty
// user name or one holding NUL is refused. The function tree lists the log backups from the
// same folder names.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace localdata {

// "<corp>_<user>" with '/' and '\' of the user name replaced by '_'; nothing when the user
// name is empty or holds NUL.
std::optional<QString> AccountFileStem(int32_t corpId, const QString& userName);
// folder/<corp>_<user>.dat
std::optional<QString> LiveDatabasePath(const QString& folder, int32_t corpId, const QString& userName);
// folder/Bak_<corp>_<user>
std::optional<QString> LogBackupFolder(const QString& folder, int32_t corpId, const QString& userName);
// "SmsLog_自动备份YYYYMMDD HH_MM.bak" for the local time `when`.
QString AutoLogBackupFileName(const QDateTime& when);
// Whether `fileName` is a name an SMS-log backup takes: "SmsLog_<title>.bak".
bool IsLogBackupName(const QString& fileName);
// Removes from the log-backup folder `folder` what copies and rewrites of its backups left
// there when they were killed midway (every backup gets a name of its own, so no later copy
// would replace them); the backups and every file of another name stay. Run before a backup
// is made there.
void RemoveLogBackupLeftovers(const QString& folder);
// folder/AutoBackAddress
QString AutoBackupFolder(const QString& folder);
// backupFolder/<book>_YYYYMMDD.dat (book: "GAddress" or "PAddress")
QString AutoBookCopyPath(const QString& backupFolder, const QString& book, const QDate& date);
// Where a book copy is made and filled before it takes its name `copyPath`: beside it, under a
// name the removal of leftovers takes.
QString AutoBookCopyDraftPath(const QString& copyPath);
// Removes from the folder of the automatic book copies what copies of `book` killed midway
// left there (each day's copy has a name of its own); the copies and every other file stay.
void RemoveAutoBookCopyLeftovers(const QString& backupFolder, const QString& book);

// `path`, or when a file of that name exists already the first free "<base>_<n><ext>"
// (n from 2), so that an earlier backup is never replaced.
QString FreeFileName(const QString& path);

// Writes a fresh keyed export of the template to `target` under the local database password:
// a file of its own salt, readable by the user alone, checked to open and be whole, made
// under a temporary name, flushed to disk and put in place in one step (the folder entry is
// flushed too). A template that does not open with the password gives false and no file.
// The target is then either the whole copy or what it was before; with `replace` false an
// existing target is left alone and the result is false. `why`, when given, gets what the
// user is told of a copy that was not made: kCopyFailedText for a template that is missing or
// does not read whole, kDatabaseNotMadeText with the cause for a copy that could not be written.
bool CopyTemplateTo(const QString& templatePath, const QString& target, bool replace, QString* why = nullptr);

// What the user is told when the account's database cannot be made from the template.
inline const QString kCopyFailedText = QStringLiteral("系统文件丢失4，请重新安装!");
inline const QString kDatabaseNotMadeText =
    QStringLiteral("无法建立本地数据库文件，请检查磁盘空间和数据文件夹的写入权限后重新登录。\r\n错误原因：%1");

// Moves a database file that cannot be opened (and its rollback journal) out of the way to
// "<path>.bad-YYYYMMDD-HHMMSS" (a free name). Returns the new path, or "" when it could not
// be moved, in which case the file is where it was.
QString KeepDatabaseAside(const QString& path);

// Writes a line to today's "AppError" log: what went wrong where the client worked on its own.
void LogAppError(const QString& text);

}  // namespace localdata
