/*
 * Moves surplus rows of the SMS send log from the live database into a backup file, and decides
 * when that is due. CheckSmsLogSize counts the log, asks if need be, makes the backup through a
 * connection of its own, closes that, and hands the path to MoveSmsLogRows. Both public move
 * functions only supply a callback that names rows; MoveRows does the work: attach, settings,
 * copy, delete, commit, detach. The attached file and the table of picked ids exist on the live
 * connection, so both must be gone before the next move can start there.
 */
#include "foundation/localdata/SmsLogArchive.h"

#include "foundation/ConnectionSettings.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/UpgradeDatabase.h"
#include "foundation/localdata/LocalFiles.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoLog.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoSql.h"
#include "public/ado/AdoTransaction.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <optional>

namespace localdata {
namespace {

const QString kArchiveFatalCaption = QStringLiteral("致命错误");
// Goes into the SQL text unquoted, so it must stay a plain identifier.
const QString kBackupSchema = QStringLiteral("smslog_backup");
// Page cache of each file during a move, as a negative number of KiB.
constexpr int kMoveCacheKiB = -32768;

// Column 1 of a table_info row is the column name. A table that does not exist gives no rows and
// so an empty list, which MoveRows then refuses because SmsID is not in it.
QStringList TableColumns(ado::ConnectionObject& db, const QString& schema, const QString& table)
{
    QStringList columns;
    sqlite3_stmt* stmt = db.Prepare(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        columns.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
    sqlite3_finalize(stmt);
    return columns;
}

QString PragmaText(ado::ConnectionObject& db, const QString& pragma)
{
    sqlite3_stmt* stmt = db.Prepare(QStringLiteral("PRAGMA ") + pragma);
    QString value;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value.toLower();
}

// A failure becomes an empty value instead of an exception: MoveRows calls this outside its try
// blocks with the backup already attached, and a throw there would skip the detach. With no value
// the setting is simply not put back.
std::optional<int> PragmaInt(ado::ConnectionObject& db, const QString& pragma)
{
    try {
        sqlite3_stmt* stmt = db.Prepare(QStringLiteral("PRAGMA ") + pragma);
        std::optional<int> value;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    } catch (const CAdoError&) {
        return std::nullopt;
    }
}

// Only shows the message; it ends nothing, and the caller has to return by itself.
void Fatal(QObject* parent, const QString& text)
{
    platform::Prompts::MessageBox(parent, text, kArchiveFatalCaption, platform::MB_ICONWARNING);
}

}  // namespace

namespace {

// Moves the smslog rows of `live` that `pick` names (or, with `keepPicked`, every row it does
// not name) into the backup file's smslog: one transaction over both files. `pick` fills the
// temporary table temp.smslog_pick (SmsID) inside that transaction.
LogMoveResult MoveRows(CAdoConnection& live, const QString& backupPath, const QString& password,
                       const std::function<void(ado::ConnectionObject&)>& pick, bool keepPicked)
{
    // Starts as a failure with 0 rows, so the early returns below need to set nothing.
    LogMoveResult result;
    if (!live.IsOpen())
        return result;
    ado::ConnectionObject& db = *live.Object();
    const QString step = QStringLiteral("MoveSmsLogRows");
    try {
        // The key goes as its bytes: a text would be converted on its way in.
        db.ExecNoRows(QStringLiteral("ATTACH DATABASE ?1 AS %1 KEY ?2").arg(kBackupSchema),
                      {backupPath, CAdoVariant(ado::KeyBytes(password))});
    } catch (const CAdoError& e) {
        // Nothing is attached yet, so this returns at once instead of passing through the cleanup
        // at the end.
        ado::LogSqlError(QStringLiteral("%1: 附加备份文件失败: %2").arg(step, e.Message()));
        return result;
    }

    // Both files commit together only with rollback journals and full synchronous writes.
    const std::optional<int> mainSync = PragmaInt(db, QStringLiteral("main.synchronous"));
    const std::optional<int> mainCache = PragmaInt(db, QStringLiteral("main.cache_size"));
    // Declared outside the try so that the handler can roll it back; it stays empty while the
    // settings and columns are still being checked.
    std::optional<CAdoTransaction> move;
    try {
        // The indexes of both logs change all over: a larger page cache for the move saves
        // most of the rereading (and deciphering) of their pages.
        db.ExecNoRows(QStringLiteral("PRAGMA main.cache_size=%1").arg(kMoveCacheKiB));
        db.ExecNoRows(QStringLiteral("PRAGMA %1.cache_size=%2").arg(kBackupSchema).arg(kMoveCacheKiB));
        db.ExecNoRows(QStringLiteral("PRAGMA main.synchronous=FULL"));
        db.ExecNoRows(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(kBackupSchema));
        db.ExecNoRows(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(kBackupSchema));
        // One commit over both files needs a rollback journal on the live file too.
        const QString liveJournal = PragmaText(db, QStringLiteral("main.journal_mode"));
        // In WAL mode SQLite commits atomically per file only, and the modes "memory" and "off"
        // leave no journal on disk to recover from. The live file's mode is only checked here, not
        // switched.
        if (liveJournal != QLatin1String("delete") && liveJournal != QLatin1String("truncate")
            && liveJournal != QLatin1String("persist"))
            throw CAdoError(QStringLiteral("journal mode %1 cannot commit two files at once").arg(liveJournal));

        // Every column of the live log that the backup's log has, by name.
        const QStringList backupColumns = TableColumns(db, kBackupSchema, QStringLiteral("smslog"));
        // One list serves both sides of the INSERT, so values travel by name and the two files may
        // hold their columns in a different order. Live columns SmsID, A, B against backup columns
        // b, smsid give "SmsID","B".
        QStringList columns;
        for (const QString& c : TableColumns(db, QStringLiteral("main"), QStringLiteral("smslog"))) {
            if (backupColumns.contains(c, Qt::CaseInsensitive))
                columns.append(adosql::QuoteIdentifier(c));
        }
        // The entries are already quoted, so the name is looked up with its quotes. Copy and
        // delete both select by SmsID, and a missing smslog in either file also ends here, since
        // the list is then empty.
        if (!columns.contains(QStringLiteral("\"SmsID\""), Qt::CaseInsensitive))
            throw CAdoError(QStringLiteral("smslog without SmsID"));
        const QString list = columns.join(QLatin1Char(','));

        move.emplace(live);
        if (move->Level() != 1)
            throw CAdoError(QStringLiteral("cannot begin the move"));
        db.ExecNoRows(QStringLiteral("DROP TABLE IF EXISTS temp.smslog_pick"));
        // The primary key rules out duplicates and NULL. A single NULL in this table would make
        // NOT IN true for no row at all, and nothing would be moved.
        db.ExecNoRows(QStringLiteral("CREATE TEMP TABLE smslog_pick (SmsID INTEGER PRIMARY KEY)"));
        pick(db);
        // The moved rows are named by their own id: rows that share a SendID with a row that
        // stays stay where they belong.
        const QString which = keepPicked ? QStringLiteral("NOT IN") : QStringLiteral("IN");
        // The copy must come before the delete, which removes its source. Both read the same
        // stored ids, so they work on the same rows. With 20000 rows and 7500 picked to stay, NOT
        // IN copies 12500 and the delete must then report 12500 too.
        const int64_t copied = db.ExecNoRows(
            QStringLiteral("INSERT INTO %1.smslog (%2) SELECT %2 FROM main.smslog "
                           "WHERE SmsID %3 (SELECT SmsID FROM temp.smslog_pick) ORDER BY SmsID")
                .arg(kBackupSchema, list, which));
        const int64_t deleted = db.ExecNoRows(
            QStringLiteral("DELETE FROM main.smslog WHERE SmsID %1 (SELECT SmsID FROM temp.smslog_pick)").arg(which));
        // Unequal counts mean that the two statements did not treat the same rows; the throw leads
        // to the rollback, which undoes both.
        if (copied != deleted)
            throw CAdoError(QStringLiteral("copied %1 rows but deleted %2").arg(copied).arg(deleted));
        db.ExecNoRows(QStringLiteral("DROP TABLE temp.smslog_pick"));
        if (!move->Commit())
            throw CAdoError(QStringLiteral("commit failed"));
        // Set only once the commit has succeeded; trouble in the cleanup below is logged but no
        // longer changes the result.
        result.ok = true;
        result.moved = static_cast<int>(copied);
    } catch (const CAdoError& e) {
        // The rollback has to come before the DETACH below, which SQLite refuses for a database
        // still taking part in a transaction.
        if (move)
            move->Rollback();
        ado::LogSqlError(QStringLiteral("%1: 移动发送日志失败: %2").arg(step, e.Message()));
    }
    // Runs after success and failure alike. The cache and synchronous settings of the backup need
    // no restoring, as they end with the detach; those of the live connection would otherwise stay
    // changed.
    try {
        db.ExecNoRows(QStringLiteral("DROP TABLE IF EXISTS temp.smslog_pick"));
        if (mainSync)
            db.ExecNoRows(QStringLiteral("PRAGMA main.synchronous=%1").arg(*mainSync));
        if (mainCache)
            db.ExecNoRows(QStringLiteral("PRAGMA main.cache_size=%1").arg(*mainCache));
        db.ExecNoRows(QStringLiteral("DETACH DATABASE %1").arg(kBackupSchema));
    } catch (const CAdoError& e) {
        ado::LogSqlError(QStringLiteral("%1: 分离备份文件失败: %2").arg(step, e.Message()));
    }
    return result;
}

}  // namespace

// Picks the rows that stay and moves the rest. With `keep` 0 the pick is empty and the whole log
// moves; with `keep` at or above the row count nothing moves and the result is still ok with 0
// rows.
LogMoveResult MoveSmsLogRows(CAdoConnection& live, const QString& backupPath, const QString& password, int keep)
{
    // SQLite reads a negative LIMIT as no limit: all rows would be picked to stay, and the call
    // would report success without moving one.
    if (keep < 0)
        return {};
    return MoveRows(
        live, backupPath, password,
        [keep](ado::ConnectionObject& db) {
            // SmsID settles ties in SubTime, so the cut is definite. Rows without a SubTime sort
            // last in descending order and are the first to be moved.
            db.ExecNoRows(QStringLiteral("INSERT INTO temp.smslog_pick SELECT SmsID FROM main.smslog "
                                         "ORDER BY SubTime DESC, SmsID DESC LIMIT ?1"),
                          {int32_t(keep)});
        },
        true);
}

// Picks the rows that go. An empty list moves nothing and still counts as ok.
LogMoveResult MoveSmsLogRowsById(CAdoConnection& live, const QString& backupPath, const QString& password,
                                 const std::vector<int32_t>& smsIds)
{
    return MoveRows(
        live, backupPath, password,
        [&smsIds](ado::ConnectionObject& db) {
            // OR IGNORE lets an id appear twice in the list. For 5, 5, 9 with no row 9 in the log,
            // the pick holds 5 and 9 and one row moves.
            for (const int32_t id : smsIds)
                db.ExecNoRows(QStringLiteral("INSERT OR IGNORE INTO temp.smslog_pick (SmsID) VALUES (?1)"), {id});
        },
        false);
}

// The live log is untouched until the backup has been made, upgraded and opened, so a refusal or
// failure on the way returns 0 with the log as it was.
int CheckSmsLogSize(const AccountFiles& files, CAdoConnection& live, CAdoRecordSet& recordSetA,
                    ConnectionSettings& settings, const std::function<bool()>& saveSettings, QObject* promptParent)
{
    int32_t rows = 0;
    if (!recordSetA.Open(QStringLiteral("select count(*) from smslog")))
        return 0;
    recordSetA.GetCollect(0, rows);
    recordSetA.Close();
    // 15000 rows still pass silently, 15001 to 49999 bring the question, and from 50000 on the
    // test below skips the message box and goes straight to the backup.
    if (rows <= kLogAskAbove)
        return 0;
    if (rows < kLogForcedFrom
        && platform::Prompts::MessageBox(promptParent, kLogTooLargeQuestion, QStringLiteral("问题"),
                                         platform::MB_YESNO | platform::MB_ICONQUESTION)
               != platform::IDYES)
        return 0;

    const auto folder = LogBackupFolder(files.folder, files.corpId, files.userName);
    if (!folder || !platform::MakePrivateFolder(*folder)) {
        Fatal(promptParent, kLogBackupCopyFailedText);
        return 0;
    }
    RemoveLogBackupLeftovers(*folder);
    // A backup of the same minute is never replaced.
    const QString backup = FreeFileName(QDir(*folder).filePath(AutoLogBackupFileName(platform::Clock::Now())));
    // Without replacing, a file that took the name after FreeFileName looked is not overwritten
    // either.
    if (!CopyTemplateTo(files.templatePath, backup, false)) {
        Fatal(promptParent, kLogBackupCopyFailedText);
        return 0;
    }
    const QString password = foundation::LocalDatabasePassword();
    {
        // The copy is brought to the current schema before the move, which carries over only
        // columns that both logs have. This connection is closed before the live one attaches the
        // same file.
        CAdoConnection copy;
        if (!copy.ConnectAccess(backup, password, -1)) {
            Fatal(promptParent, kLogBackupOpenFailedText);
            return 0;
        }
        CAdoRecordSet rs(&copy);
        foundation::UpgradeDatabase(&copy, &rs);
        rs.Close();
        // Opened only to prove that the table exists and can be read after the upgrade.
        if (!rs.Open(QStringLiteral("smslog"), adCmdTable, adOpenStatic, adLockOptimistic)) {
            Fatal(promptParent, kLogBackupTableFailedText);
            return 0;
        }
        rs.Close();
        copy.Close();
    }

    const LogMoveResult moved = MoveSmsLogRows(live, backup, password, kLogKeepNewest);
    if (!moved.ok) {
        // Nothing was moved: the empty copy goes again.
        QFile::remove(backup);
        platform::Prompts::MessageBox(promptParent, kLogBackupMoveFailedText, QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        return 0;
    }
    platform::Prompts::MessageBox(promptParent, kLogBackupDoneText.arg(moved.moved), QStringLiteral("信息"),
                                  platform::MB_ICONINFORMATION);
    // Deleting rows frees pages inside the database file but does not by itself shrink it, hence
    // the compaction. Without a save callback the mark is set in `settings` alone.
    settings.CompactPending = 1;
    if (saveSettings)
        saveSettings();
    return moved.moved;
}

}  // namespace localdata
