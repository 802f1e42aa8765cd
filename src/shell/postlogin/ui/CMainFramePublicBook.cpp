// The main frame's public-book download (request 2095), its reply, the login notices, and
// the frame's own reply handler.
#include "shell/ui/CMainFrame.h"

#include "foundation/localdata/LocalCleanup.h"
#include "platform/Prompt.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/PostLogin.h"
#include "shell/postlogin/PublicBook.h"
#include "shell/session/ui/FuncView.h"

#include <QScopeGuard>
#include <QtEndian>

#include <cstring>

using namespace postlogin;
using platform::Prompts;

namespace {

// A finished result reports this much progress, which ends the wait.
constexpr int kResultProgress = 5;

void LogReply(const QString& text)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(text);
}

}  // namespace

bool CMainFrame::SyncPublicBook(bool refreshOnly)
{
    // A refresh of the session holds the copy for its own download only (the login's ends in FinishLogin).
    const auto refreshed = qScopeGuard([this, refreshOnly] {
        if (refreshOnly)
            m_bLoginStoreHeld = false;
    });
    if (CheckRight(UserRights::RIGHT_PUBLIC_BOOK, false)) {
        // The local copy is emptied before the book arrives, and again when the download
        // starts over on a new link.
        const auto empty = [this] {
            // A copy the login leaves as it is because another program took the database during
            // the login (the user was not told at its start) is told when it holds nothing.
            if (m_bLoginStoreHeld) {
                if (!m_bLoginHeldTold)
                    CopyNotEmptied(QStringLiteral("gaddress"));
            } else if (!localdata::EmptyTable(*m_pRecordSetA, QStringLiteral("gaddress"))) {
                CopyNotEmptied(QStringLiteral("gaddress"));
            }
            m_strAllowedGroupName.clear();
        };
        m_copyFailure.clear();
        empty();
        if (SendSynchronousRequest(CMD_SYNC_PUBLIC_BOOK, MakePublicBookSyncRequest(m_nCorpID, kPublicBookDownload), {},
                                   empty)
            != platform::IDOK)
            return false;
        TellCopyFailure(QStringLiteral("公用通讯录"));
        if (m_bMigrationNeeded) {
            if (m_nRole != 0) {
                Prompts::MessageBox(this, QStringLiteral("需要使用管理员帐号登录进行通迅录转移后才能登录！"),
                                    QStringLiteral("错误"), platform::MB_ICONWARNING);
                return false;
            }
            const int answer = Prompts::MessageBox(
                this,
                QStringLiteral("首次使用新版本登录，是否需要进行通讯录转移？\r\n\r\n通迅录转移不会丢失原有的数据。\r\n"
                               "转移后只能使用新的版本登录。"),
                QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
            if (answer == platform::IDYES)
                SendSynchronousRequest(CMD_SYNC_PUBLIC_BOOK, MakePublicBookSyncRequest(m_nCorpID, kPublicBookMigrate));
            // After a migration the user logs in again.
            return false;
        }
        if (m_bGroupDeleted) {
            Prompts::MessageBox(this, QStringLiteral("允许操作的公用通讯录组已被删除，请与管理员联系！"),
                                QStringLiteral("错误"), platform::MB_ICONWARNING);
            return false;
        }
        if (refreshOnly) {
            m_pFuncView->SetPublicRoot(m_nAllowedGroupID, m_strAllowedGroupName, m_strAllowedGroupCode);
            m_pFuncView->RefreshGAddressTree();
        }
    }
    if (refreshOnly)
        return true;

    // The tree is built once the book and its root group are known.
    m_pFuncView->SetPublicRoot(m_nAllowedGroupID, m_strAllowedGroupName, m_strAllowedGroupCode);
    m_pFuncView->BuildTree();

    const auto replyInt = [this](size_t at) { return qFromLittleEndian<int32_t>(m_loginReply.data() + at); };
    for (const CreditNotice& notice : CreditNotices(m_nRole, replyInt(133), replyInt(137)))
        Prompts::MessageBox(this, notice.text, notice.caption, platform::MB_ICONINFORMATION);
    return true;
}

void CMainFrame::OnPublicBookReply(const dispatch::Reply& reply)
{
    // Pieces count only while the download is awaited.
    if (!m_bSyncWait)
        return;
    const std::optional<PublicBookPiece> piece = ParsePublicBookPiece(reply.body);
    if (!piece) {
        LogReply(QStringLiteral("公用通讯录下载: 回复长度 %1 不足，已丢弃").arg(reply.body.size()));
        return;
    }
    DLG_GetUser* wait = WaitDialog();
    if (piece->isResult) {
        switch (piece->count) {
        case kMigrationNeeded:
            wait->SetProgress(kResultProgress, kResultProgress);
            m_bMigrationNeeded = 1;
            break;
        case kMigrationDone:
            Prompts::MessageBox(this, QStringLiteral("转移通讯录成功，请退出后重新登录！"), QStringLiteral("信息"),
                                platform::MB_ICONINFORMATION);
            wait->SetProgress(kResultProgress, kResultProgress);
            break;
        default:   // kAllowedGroupDeleted
            wait->SetProgress(kResultProgress, kResultProgress);
            m_bGroupDeleted = 1;
            break;
        }
        return;
    }

    m_strAllowedGroupCode = piece->allowedGroupCode;
    m_nAllowedGroupID = piece->allowedGroupUserId;
    if (piece->recordCount > 0 && m_bLoginStoreHeld) {
        // The local copy stays as it is; the root group's name is read from the piece.
        if (const std::optional<QString> name = AllowedGroupNameIn(*piece, m_nAllowedGroupID))
            m_strAllowedGroupName = *name;
    } else if (piece->recordCount > 0) {
        const StoreResult stored = StorePublicBookRows(*m_pDatabase, *piece, m_nAllowedGroupID);
        if (stored.allowedGroupSeen)
            m_strAllowedGroupName = stored.allowedGroupName;
        if (stored.failed) {
            LogReply(QStringLiteral("公用通讯录下载: %1 条记录未能写入").arg(stored.failed));
            NoteCopyFailure(stored.failure);
        }
        // A piece kept none of its rows (the file held meanwhile): the rest are not tried, each
        // would wait for the lock again.
        if (!stored.committed) {
            m_bLoginStoreHeld = true;
            NoteCopyFailure(stored.failure);
        }
    }
    if (piece->shortBody)
        LogReply(QStringLiteral("公用通讯录下载: 回复声明 %1 条记录，实际只有 %2 条").arg(piece->count).arg(piece->recordCount));
    if (piece->piecesDone == piece->piecesTotal)
        SaveSettings();
    wait->SetProgress(piece->piecesTotal, piece->piecesDone);
    // Through the gateway the next piece comes back with the answer to a request.
    if (m_settings.UseGateway != 0)
        OnKeepAliveTimer();
}
