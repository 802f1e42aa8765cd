#include "foundation/localdata/AccountDatabase.h"

#include "foundation/ConnectionSettings.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/UpgradeDatabase.h"
#include "foundation/localdata/LocalFiles.h"
#include "platform/Prompt.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <QFileInfo>

namespace localdata {
namespace {

const QString kErrorCaption = QStringLiteral("错误");
const QString kFatalCaption = QStringLiteral("致命错误");

void Warn(QObject* parent, const QString& text, const QString& caption)
{
    platform::Prompts::MessageBox(parent, text, caption, platform::MB_ICONWARNING);
}

void LogAppError(const QString& text)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(text);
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

    if (settings.CompactPending != 0) {
        if (CAdoConnection::CompDB(*live, password)) {
            settings.CompactPending = 0;
            if (saveSettings)
                saveSettings();
            result.compacted = true;
        } else {
            // Stays pending: the next opening tries again.
            Warn(promptParent, kCompactFailedText, kErrorCaption);
        }
    }

    const bool exists = QFileInfo::exists(*live);
    if (exists && connection.ConnectAccess(*live, password, -1)) {
        result.status = OpenStatus::Opened;
    } else {
        if (exists) {
            // Never overwrite what could still hold the account's data.
            result.keptAside = KeepDatabaseAside(*live);
            if (result.keptAside.isEmpty()) {
                LogAppError(QStringLiteral("Local database %1 cannot be opened nor moved aside").arg(*live));
                Warn(promptParent, kCannotKeepAsideText.arg(*live), kFatalCaption);
                return result;
            }
            LogAppError(QStringLiteral("Local database %1 cannot be opened; kept as %2").arg(*live, result.keptAside));
            Warn(promptParent, kKeptAsideText.arg(result.keptAside), kErrorCaption);
        }
        // The shipped template is left as it is; the copy gets the schema upgrade below.
        if (!CopyTemplateTo(files.templatePath, *live, false)) {
            Warn(promptParent, kCopyFailedText, kFatalCaption);
            return result;
        }
        if (!connection.ConnectAccess(*live, password, -1)) {
            Warn(promptParent, kReopenFailedText, kFatalCaption);
            return result;
        }
        result.status = exists ? OpenStatus::Replaced : OpenStatus::Created;
    }

    recordSetA.SetAdoConnection(&connection);
    recordSetB.SetAdoConnection(&connection);
    foundation::UpgradeDatabase(&connection, &recordSetA);
    recordSetA.Close();
    return result;
}

}  // namespace localdata
