#pragma once
// Names and file handling of the per-account local database and its backups, all inside the
// data folder (the program folder):
//   live file             "<corp>_<user>.dat"
//   SMS-log backups       "Bak_<corp>_<user>/SmsLog_自动备份YYYYMMDD HH_MM.bak"
//   automatic book copies "AutoBackAddress/GAddress_YYYYMMDD.dat", "PAddress_YYYYMMDD.dat"
// In <user> every '/' and '\' becomes '_'; a name that would still leave the folder (NUL,
// "..") is refused.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace localdata {

// "<corp>_<user>" with '/' and '\' of the user name replaced by '_'; nothing when the result
// is not a plain name inside its folder.
std::optional<QString> AccountFileStem(int32_t corpId, const QString& userName);
// folder/<corp>_<user>.dat
std::optional<QString> LiveDatabasePath(const QString& folder, int32_t corpId, const QString& userName);
// folder/Bak_<corp>_<user>
std::optional<QString> LogBackupFolder(const QString& folder, int32_t corpId, const QString& userName);
// "SmsLog_自动备份YYYYMMDD HH_MM.bak" for the local time `when`.
QString AutoLogBackupFileName(const QDateTime& when);
// folder/AutoBackAddress
QString AutoBackupFolder(const QString& folder);
// backupFolder/<book>_YYYYMMDD.dat (book: "GAddress" or "PAddress")
QString AutoBookCopyPath(const QString& backupFolder, const QString& book, const QDate& date);

// `path`, or when a file of that name exists already the first free "<base>_<n><ext>"
// (n from 2), so that an earlier backup is never replaced.
QString FreeFileName(const QString& path);

// Writes a copy of the template to `target` through a temporary file that is flushed to disk
// and renamed over the target (the folder entry is flushed too): the target is then either
// the whole copy or what it was before. With `replace` false an existing target is left
// alone and the result is false.
bool CopyTemplateTo(const QString& templatePath, const QString& target, bool replace);

// Moves a database file that cannot be opened (and its rollback journal) out of the way to
// "<path>.bad-YYYYMMDD-HHMMSS" (a free name). Returns the new path, or "" when it could not
// be moved, in which case the file is where it was.
QString KeepDatabaseAside(const QString& path);

// Flushes a file or a folder entry to disk; false when it could not be done.
bool SyncToDisk(const QString& path);

}  // namespace localdata
