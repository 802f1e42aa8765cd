#pragma once
// Keeping the SMS send log short: when it holds more than 15000 rows the user is asked, and
// from 50000 rows on without asking, every row but the newest 7500 moves into a backup file
// "Bak_<corp>_<user>/SmsLog_自动备份YYYYMMDD HH_MM.bak" (a copy of the template).
//
// The move is one transaction over both files: the backup is attached to the live
// connection, the moved rows are copied into it and exactly those rows (by SmsID) are
// deleted from the live log, and both files commit together (rollback journals and a master
// journal; full synchronous writes). A crash or a failure leaves the live log as it was with
// the backup empty, or the rows moved; never both or neither.
#include "foundation/localdata/AccountDatabase.h"

#include <QString>

#include <functional>
#include <vector>

class CAdoConnection;
class CAdoRecordSet;
class QObject;
struct ConnectionSettings;

namespace localdata {

inline constexpr int kLogAskAbove = 15000;
inline constexpr int kLogForcedFrom = 50000;
inline constexpr int kLogKeepNewest = 7500;

inline const QString kLogTooLargeQuestion = QStringLiteral(
    "发送日志的记录数过大，会影响发送短信的速度！\r\n建议备份或删除发送日志过多的内容，现在是否自动备份发送日志？");
inline const QString kLogBackupDoneText = QStringLiteral("自动备份发送日志成功，此次备份数量为:%1！");
inline const QString kLogBackupCopyFailedText = QStringLiteral("系统文件丢失1，请重新安装!");
inline const QString kLogBackupOpenFailedText = QStringLiteral("系统文件丢失2，请重新安装!");
inline const QString kLogBackupTableFailedText = QStringLiteral("系统文件丢失3，请重新安装!");
inline const QString kLogBackupMoveFailedText = QStringLiteral("自动备份发送日志失败，发送日志没有改动！");

struct LogMoveResult {
    bool ok = false;
    int moved = 0;    // rows now in the backup and gone from the live log
};

// Moves every smslog row of `live` but the newest `keep` (by SubTime, then SmsID) into the
// smslog of the database file `backupPath` (same password, current schema), in one
// transaction over both files. On failure nothing changed in either file.
LogMoveResult MoveSmsLogRows(CAdoConnection& live, const QString& backupPath, const QString& password, int keep);
// The same for exactly the rows whose SmsID is listed (ids without a row are passed over).
LogMoveResult MoveSmsLogRowsById(CAdoConnection& live, const QString& backupPath, const QString& password,
                                 const std::vector<int32_t>& smsIds);

// The check the opening runs: counts the live log through recordSetA and, when it is too
// large (asking between the limits), makes the backup file, moves the rows, tells the user,
// and asks for a compaction at the next opening. Returns the rows moved (0: none).
int CheckSmsLogSize(const AccountFiles& files, CAdoConnection& live, CAdoRecordSet& recordSetA,
                    ConnectionSettings& settings, const std::function<bool()>& saveSettings,
                    QObject* promptParent = nullptr);

}  // namespace localdata
