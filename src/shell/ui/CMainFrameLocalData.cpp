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
#include "platform/WindowTimers.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/PostLogin.h"
#include "shell/session/ui/FuncView.h"

#include <QScopeGuard>
#include <QtEndian>

#include <utility>

namespace {

// What an apply of the kept store did.
struct KeptApply {
    bool retry = false;      // records are left that a later apply may store
    bool toldLeft = false;   // the user was told so (and that this session stores them)
    int stored = 0;          // records stored now
};

// Stores the submit results that the last run of the account could not store before it ended
// (kept beside the database), before any send list can send their numbers again. A store still
// locked leaves them kept at once; the lists then refuse to send their rows until they are stored.
// `tell`: the user is told what became of them. `retry` is true when records are left that a
// later apply may store (left for the lock or a write that failed, not refused by the database
// for their own reason): the kept retry of the session tries them again, and the words say so.
// Without `wait` nothing is tried while a writer uses the kept store (`retry` then).
KeptApply StoreKeptResults(CAdoConnection& db, QObject* parent, bool tell, bool wait = true)
{
    KeptApply apply;
    const std::optional<foundation::KeptResultsOutcome> tried =
        wait ? foundation::ApplyKeptResults(db) : foundation::TryApplyKeptResults(db);
    if (!tried) {
        apply.retry = true;
        return apply;
    }
    const foundation::KeptResultsOutcome& kept = *tried;
    apply.stored = kept.stored;
    apply.retry = kept.left > int(kept.leftNumbers.size() + kept.leftRecords.size()) || !kept.stuck.isEmpty();
    if (tell) {
        for (const foundation::KeptNotice& notice : foundation::KeptResultsNotices(kept, apply.retry)) {
            if (notice.warning) {
                platform::Prompts::MessageBox(parent, notice.text, QStringLiteral("错误"), platform::MB_ICONWARNING);
                apply.toldLeft = apply.retry;
            } else {
                platform::Prompts::MessageBox(parent, notice.text, QStringLiteral("信息"),
                                              platform::MB_ICONINFORMATION);
            }
        }
    }
    foundation::ForgetOldKeptFiles(kept);   // named above
    return apply;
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
    // Another program holding the database would make each write of the login wait the busy
    // time on the window's thread: the login then writes nothing. It tells the user once, and
    // the kept retry stores what is kept and runs the clean-up once the database is free.
    m_bLoginStoreHeld = opened.heldByAnother;
    m_bLoginHeldTold = opened.heldByAnother;
    // A lock another program takes during the login holds each of its statements as long as the
    // kept apply's at most (FinishLogin gives the connection its busy time back).
    if (!refreshTree)
        m_pDatabase->SetBusyTimeout(foundation::kApplyBusyMs);
    // A refresh of the session holds it for its own download only (the login's ends with the public book's).
    const auto refreshed = qScopeGuard([this, refreshTree] {
        if (refreshTree)
            m_bLoginStoreHeld = false;
    });
    m_bKeptApplied = false;
    m_bCleanupLeft = m_bLoginStoreHeld;
    m_nKeptStoredLater = 0;
    bool retry = m_bLoginStoreHeld;
    if (m_bLoginStoreHeld) {
        platform::Prompts::MessageBox(this, kDatabaseHeldText, QStringLiteral("信息"), platform::MB_ICONINFORMATION);
        m_bKeptWaitTold = true;
    } else {
        const KeptApply apply = StoreKeptResults(*m_pDatabase, this, true);
        retry = apply.retry;
        m_bKeptWaitTold = apply.toldLeft;
        m_bKeptApplied = true;
    }
    if (retry)
        SetTimer(postlogin::kTimerKeptRetry, postlogin::kKeptRetryMs);
    if (m_pFuncView)
        m_pFuncView->SetDatabase(m_pDatabase.get());
    if (!m_bLoginStoreHeld) {
        CleanupLocalData(false);
        CheckSmsLogSize();
    }

    if (!CheckRight(UserRights::RIGHT_ACCOUNTS, false))
        return true;
    // The local copy of the account list is emptied before the new one arrives, and again when
    // the download starts over on a new link.
    const auto empty = [this] {
        // A copy that cannot be emptied is left as it is (its rows not added again).
        if (!m_bLoginStoreHeld && !localdata::EmptyTable(*m_pRecordSetA, QStringLiteral("users")))
            CopyNotEmptied(QStringLiteral("users"));
    };
    m_copyFailure.clear();
    m_bUsersCopyStopped = false;
    empty();
    QByteArray body(4, '\0');
    qToLittleEndian<int32_t>(m_nCorpID, body.data());
    if (SendSynchronousRequest(CMD_SYNC_USERS, std::move(body), {}, empty) != platform::IDOK)
        return false;
    TellCopyFailure(QStringLiteral("帐号列表"));
    if (refreshTree && m_pFuncView)
        m_pFuncView->RefreshUserTree();
    return true;
}

void CMainFrame::OnKeptRetryTimer()
{
    if (!m_pDatabase || !m_pDatabase->IsOpen()) {
        KillTimer(postlogin::kTimerKeptRetry);
        return;
    }
    // Asked without waiting: while the other program holds on, or a writer copies what it cannot
    // store into the kept store (or takes its copies out), a tick costs the window nothing.
    if (localdata::HeldByAnother(*m_pDatabase, 0) || foundation::KeptStoreBusy())
        return;
    if (m_bCleanupLeft) {
        m_bCleanupLeft = false;
        CleanupLocalData(false);
        CheckSmsLogSize();
    }
    // The user hears of the kept records once: from the first apply of the session.
    const KeptApply apply = StoreKeptResults(*m_pDatabase, this, !m_bKeptApplied, false);
    m_bKeptWaitTold = m_bKeptWaitTold || apply.toldLeft;
    m_bKeptApplied = true;
    m_nKeptStoredLater += apply.stored;
    // The inbox lists what came in since its last load (its page then answers each once).
    if (apply.stored > 0 && m_services.receivedSmsLoadList)
        m_services.receivedSmsLoadList();
    if (apply.retry)
        return;
    KillTimer(postlogin::kTimerKeptRetry);
    // The user was told that the records would be stored in this session: now they are.
    if (std::exchange(m_bKeptWaitTold, false) && m_nKeptStoredLater > 0) {
        platform::Prompts::MessageBox(this, foundation::kKeptStoredLaterText.arg(m_nKeptStoredLater),
                                      QStringLiteral("信息"), platform::MB_ICONINFORMATION);
    }
    m_nKeptStoredLater = 0;
}

void CMainFrame::PauseKeptRetry()
{
    if (!m_timers->IsArmed(postlogin::kTimerKeptRetry))
        return;
    KillTimer(postlogin::kTimerKeptRetry);
    m_bKeptRetryPaused = true;
}

void CMainFrame::ResumeKeptRetry()
{
    if (std::exchange(m_bKeptRetryPaused, false))
        SetTimer(postlogin::kTimerKeptRetry, postlogin::kKeptRetryMs);
}

void CMainFrame::NoteCopyFailure(QString why)
{
    if (!m_copyFailure.isEmpty())
        return;
    if (why.isEmpty() && m_pDatabase)
        why = ado::ReasonOf(*m_pDatabase);
    m_copyFailure = why.isEmpty() ? QStringLiteral("本地数据库无法写入") : why;
}

void CMainFrame::CopyNotEmptied(const QString& table)
{
    m_bLoginStoreHeld = true;
    const QString why = m_pDatabase ? ado::ReasonOf(*m_pDatabase) : QString();
    CAdoRecordSet rs(m_pDatabase.get());
    int32_t rows = 0;
    if (rs.Open(QStringLiteral("select count(*) from %1").arg(table)) && !rs.IsEOF() && rs.GetCollect(0, rows) && rows > 0)
        return;
    NoteCopyFailure(why);
}

void CMainFrame::TellCopyFailure(const QString& what)
{
    if (m_copyFailure.isEmpty())
        return;
    platform::Prompts::MessageBox(this, kCopyIncompleteText.arg(what, std::exchange(m_copyFailure, {})),
                                  QStringLiteral("错误"), platform::MB_ICONWARNING);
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
    const localdata::UserListOutcome outcome =
        localdata::OnUserListReply(*m_pDatabase, reply.body, m_bSyncWait != 0, !m_bLoginStoreHeld && !m_bUsersCopyStopped);
    if (!outcome.handled)
        return;
    // A piece that could not be written: the rest of the list are not tried. The file held by
    // another program meanwhile holds the public book's copy too (each of its writes would wait
    // for the lock again); a write refused for a reason of its own leaves the book to be tried.
    if (outcome.written < 0) {
        m_bUsersCopyStopped = true;
        if (m_pDatabase->LastFailureIsLock())
            m_bLoginStoreHeld = true;
        NoteCopyFailure();
    }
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
