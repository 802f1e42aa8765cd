// The main frame's local database: opening the account's file, the start-up clean-up, the
// SMS-log size check, the account-list download and the automatic book copies. The work is
// done by foundation/localdata; these methods hand it the frame's state.
#include "shell/ui/CMainFrame.h"

#include "foundation/database/KeptResults.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/database/UpgradeDatabase.h"
#include "foundation/localdata/AccountDatabase.h"
#include "foundation/localdata/AutoBackup.h"
#include "foundation/localdata/LocalCleanup.h"
#include "foundation/localdata/SmsLogArchive.h"
#include "foundation/localdata/UsersTable.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/FuncView.h"

#include <QtEndian>

namespace {

// Stores the submit results that the last run of the account could not store before it ended
// (kept beside the database), before any send list can send their numbers again. A store still
// locked leaves them kept at once; the lists then refuse to send their rows until they are stored.
void StoreKeptResults(CAdoConnection& db, QObject* parent)
{
    const foundation::KeptResultsOutcome kept = foundation::ApplyKeptResults(db);
    for (const foundation::KeptNotice& notice : foundation::KeptResultsNotices(kept)) {
        if (notice.warning)
            platform::Prompts::MessageBox(parent, notice.text, QStringLiteral("错误"), platform::MB_ICONWARNING);
        else
            platform::Prompts::MessageBox(parent, notice.text, QStringLiteral("信息"), platform::MB_ICONINFORMATION);
    }
    foundation::ForgetOldKeptFiles(kept);   // named above
}

}  // namespace

localdata::AccountFiles CMainFrame::LocalFiles() const
{
    localdata::AccountFiles files;
    files.folder = GetAppFolder();
    files.templatePath = foundation::TemplateDatabasePath();
    files.corpId = m_nCorpID;
    if (m_pCurrentAccount)
        files.userName = shell::GetWide(m_pCurrentAccount->UserName);
    return files;
}

bool CMainFrame::UpgradeDatabase(CAdoConnection* connection, CAdoRecordSet* recordSet)
{
    return foundation::UpgradeDatabase(connection, recordSet);
}

bool CMainFrame::OpenLocalDatabase(bool refreshTree)
{
    // Whose file it is comes from the account logged in; without one there is none to open.
    if (!m_pCurrentAccount)
        return false;
    const localdata::OpenResult opened = localdata::OpenAccountDatabase(
        LocalFiles(), *m_pDatabase, *m_pRecordSetA, *m_pRecordSetB, m_settings, [this] { return SaveSettings(); }, this);
    if (!opened.Ok())
        return false;
    StoreKeptResults(*m_pDatabase, this);
    if (m_pFuncView)
        m_pFuncView->SetDatabase(m_pDatabase.get());
    CleanupLocalData(false);
    CheckSmsLogSize();

    if (!CheckRight(UserRights::RIGHT_ACCOUNTS, false))
        return true;
    // The local copy of the account list is emptied before the new one arrives, and again when
    // the download starts over on a new link.
    const auto empty = [this] {
        localdata::EmptyTable(*m_pRecordSetA, QStringLiteral("users"));
    };
    empty();
    QByteArray body(4, '\0');
    qToLittleEndian<int32_t>(m_nCorpID, body.data());
    if (SendSynchronousRequest(CMD_SYNC_USERS, std::move(body), {}, empty) != platform::IDOK)
        return false;
    if (refreshTree && m_pFuncView)
        m_pFuncView->RefreshUserTree();
    return true;
}

void CMainFrame::CleanupLocalData(bool forced)
{
    localdata::CleanupLocalData(*m_pRecordSetA, *m_pRecordSetB, m_settings, forced, [this] { return SaveSettings(); });
}

void CMainFrame::CheckSmsLogSize()
{
    localdata::CheckSmsLogSize(LocalFiles(), *m_pDatabase, *m_pRecordSetA, m_settings, [this] { return SaveSettings(); },
                               this);
}

void CMainFrame::OnUserListReply(const dispatch::Reply& reply)
{
    const localdata::UserListOutcome outcome = localdata::OnUserListReply(*m_pDatabase, reply.body, m_bSyncWait != 0);
    if (!outcome.handled)
        return;
    if (outcome.piecesDone == outcome.piecesTotal)
        SaveSettings();
    WaitDialog()->SetProgress(outcome.piecesTotal, outcome.piecesDone);
    // Through the gateway the next piece comes back only with the answer to a request.
    if (m_settings.UseGateway != 0)
        OnKeepAliveTimer();
}

bool CMainFrame::StartAutoBackup()
{
    if (!m_pAutoBackup)
        m_pAutoBackup = std::make_unique<localdata::AutoBackupWorker>();
    return m_pAutoBackup->Start(LocalFiles(), m_bSessionRunning);
}
