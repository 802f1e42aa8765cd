/*
 * Opens one account's local database and hands it over ready for use: a pending compaction first,
 * then the live file opened, created or replaced, then the schema upgrade. The compaction needs to
 * come before the connection, and the record sets are bound only once that connection stands. The
 * result starts as Failed, so an early return needs to set nothing, and by then a prompt has told
 * the user why. ReplaceUnreadable handles the case of a file that is there but does not open.
 */
#include "foundation/localdata/AccountDatabase.h"

#include "foundation/ConnectionSettings.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/UpgradeDatabase.h"
#include "foundation/database/KeptResults.h"
#include "foundation/localdata/LocalCleanup.h"
#include "foundation/localdata/LocalFiles.h"
#include "platform/DataFolder.h"
#include "platform/FileSync.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <QFile>
#include <QFileInfo>

namespace localdata {
namespace {

const QString kErrorCaption = QStringLiteral("错误");
const QString kFatalCaption = QStringLiteral("致命错误");

void Warn(QObject* parent, const QString& text, const QString& caption)
{
    platform::Prompts::MessageBox(parent, text, caption, platform::MB_ICONWARNING);
}

// The live file is there but does not open. Its fresh replacement is made first, beside it,
// and checked to open: only then is the live file moved aside and the fresh one put in its
// place. A template that does not open with the password moves nothing.
bool ReplaceUnreadable(const AccountFiles& files, const QString& live, const QString& password, CAdoConnection& connection,
                       OpenResult& result, QObject* promptParent)
{
    // The fresh copy lies in the live file's own folder, so putting it in place is a plain rename
    // within one file system.
    const QString fresh = live + QStringLiteral(".fresh");
    QString why;
    // Replacing is allowed here: a ".fresh" file left by an earlier attempt holds only a copy of
    // the template, nothing of the account.
    if (!CopyTemplateTo(files.templatePath, fresh, true, &why)) {
        LogAppError(QStringLiteral("Local database %1 cannot be opened, and no fresh one can be made from the template").arg(live));
        Warn(promptParent, why, kFatalCaption);
        return false;
    }
    // Never overwrite what could still hold the account's data.
    result.keptAside = KeepDatabaseAside(live);
    // An empty path means the live file is still in its place. The fresh copy goes and the status
    // stays Failed, so the account's data is not touched.
    if (result.keptAside.isEmpty()) {
        QFile::remove(fresh);
        LogAppError(QStringLiteral("Local database %1 cannot be opened nor moved aside").arg(live));
        Warn(promptParent, kCannotKeepAsideText.arg(live), kFatalCaption);
        return false;
    }
    LogAppError(QStringLiteral("Local database %1 cannot be opened; kept as %2").arg(live, result.keptAside));
    Warn(promptParent, kKeptAsideText.arg(result.keptAside), kErrorCaption);
    // QFile::rename does not overwrite, so this works only because the live name was freed just
    // before. The connection is tried only after a successful rename. If either step fails, the
    // status stays Failed while keptAside already names the old file.
    if (!QFile::rename(fresh, live) || !connection.ConnectAccess(live, password, -1)) {
        QFile::remove(fresh);
        Warn(promptParent, kReopenFailedText, kFatalCaption);
        return false;
    }
    platform::SyncFolderOf(live);
    result.status = OpenStatus::Replaced;
    return true;
}

}  // namespace

OpenResult OpenAccountDatabase(const AccountFiles& files, CAdoConnection& connection, CAdoRecordSet& recordSetA,
                               CAdoRecordSet& recordSetB, ConnectionSettings& settings,
                               const std::function<bool()>& saveSettings, QObject* promptParent)
{
    OpenResult result;
    const auto live = LiveDatabasePath(files.folder, files.corpId, files.userName);
    if (!live) {
        Warn(promptParent, kBadAccountNameText, kFatalCaption);
        return result;
    }
    result.livePath = *live;
    const QString password = foundation::LocalDatabasePassword();

    // The flag is cleared only after a successful compaction. A failed one warns the user and the
    // opening goes on with the file as it is.
    if (settings.CompactPending != 0) {
        if (CAdoConnection::CompDB(*live, password)) {
            settings.CompactPending = 0;
            // Calling an empty std::function would throw, so a caller without a way to save may
            // pass none; the flag is then cleared in memory only.
            if (saveSettings)
                saveSettings();
            result.compacted = true;
        } else {
            // Stays pending: the next opening tries again.
            Warn(promptParent, kCompactFailedText, kErrorCaption);
        }
    }

    // Read once, before the first attempt to connect, because it decides between the two ways on:
    // a missing file is made from the template, while a file that is there but does not open must
    // go to ReplaceUnreadable and be kept.
    const bool exists = QFileInfo::exists(*live);
    if (exists && connection.ConnectAccess(*live, password, -1)) {
        result.status = OpenStatus::Opened;
    } else if (!exists) {
        QString why;
        if (!CopyTemplateTo(files.templatePath, *live, false, &why)) {
            Warn(promptParent, why, kFatalCaption);
            return result;
        }
        if (!connection.ConnectAccess(*live, password, -1)) {
            Warn(promptParent, kReopenFailedText, kFatalCaption);
            return result;
        }
        result.status = OpenStatus::Created;
    } else if (!ReplaceUnreadable(files, *live, password, connection, result, promptParent)) {
        return result;
    }
    // Files of earlier versions were readable by others.
    platform::MakePrivateFile(*live);

    recordSetA.SetAdoConnection(&connection);
    recordSetB.SetAdoConnection(&connection);
    // Asked before the upgrade, since the probe needs a connection with no transaction open. Its
    // answer, negated, tells the upgrade whether it may write.
    result.heldByAnother = HeldByAnother(connection, foundation::kApplyBusyMs);
    foundation::UpgradeDatabase(&connection, &recordSetA, !result.heldByAnother);
    recordSetA.Close();
    return result;
}

}  // namespace localdata
