// The commands of the main frame's menu bar, toolbar and tray menu, and when each is enabled.
#include "shell/ui/CMainFrame.h"

#include "foundation/localdata/ui/DLG_CompDB.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/ui/OpenUrl.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoTransaction.h"
#include "shell/ShellCommands.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/replies/FrameReplies.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "shell/update/UpdateFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStatusBar>
#include <QToolBar>

using namespace shell::cmd;
using platform::Prompts;

namespace {

// Menu, toolbar and tray commands all enter through OnCommand, which asks IsCommandEnabled first
// and then acts directly, shows a dialog or sends a request whose answer arrives later in
// OnServerReply. Dialogs of other features are reached through the hooks in m_services, and
// several commands log a missing hook instead of failing. UpdateCommandUI paints the same enable
// conditions on the menu and toolbar, so what is shown and what is obeyed come from one place. The
// handlers below share the logged-in account, the settings and the local database with the rest of
// the frame.
const QString kMaintenanceDone = QStringLiteral("数据维护成功完成，现将退出本软件，请手工重新启动！");
const QString kNoBrowser = QStringLiteral("无法打开网页，请确认已安装浏览器。");
const QString kNoFileOpener = QStringLiteral("无法打开文件，请确认已安装能打开它的程序。");

}  // namespace

// Has no side effects of its own, because both UpdateCommandUI and OnCommand call it. An id
// without a case is enabled, so a new command with a condition needs a case here.
bool CMainFrame::IsCommandEnabled(unsigned id)
{
    switch (id) {
    case ID_TB_SEND_SMS:
    case ID_TB_SEND_MMS:
    case ID_TRAY_SEND_SMS:
    case ID_TRAY_SEND_MMS:
        // With no user id yet (below 1) the send commands stay enabled. Once there is one,
        // CheckRight decides from the two send rights.
        return m_nUserID < 1 || CheckRight(UserRights::RIGHT_SEND_ACCOUNTS | UserRights::RIGHT_SEND, false);
    case ID_CALL_TYPES:
        // Needs all three: the company's phone-box flag, role 0 and the accounts right.
        return (CompanyFlagsWord() & CompanyFlags::COMPANY_PHONE_BOX) && m_nRole == 0
               && CheckRight(UserRights::RIGHT_ACCOUNTS, false);
    case ID_WHITELIST:
        return CheckRight(UserRights::RIGHT_ACCOUNTS, false) && m_loginExt.WhiteListEnabled != 0;
    case ID_VIEW_SMS_LIST:
        // The same hook answers the question and does the work: false here only asks, true in
        // OnCommand acts. A hook that is not set disables the command, which is why OnCommand can
        // call it without testing it again.
        return m_services.viewSmsList && m_services.viewSmsList(CurrentPage(), false);
    default:
        return true;
    }
}

// Call this after anything that changes a bar's visibility, the rights or the login extension.
// Only the four ids in the loop are enabled or greyed here; the tray and list commands rely on the
// test in OnCommand.
void CMainFrame::UpdateCommandUI()
{
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // whole main window is hidden, and the check mark would then be lost.
    if (QAction* a = FindCommand(ID_VIEW_TOOLBAR))
        a->setChecked(m_wndToolBar && !m_wndToolBar->isHidden());
    if (QAction* a = FindCommand(ID_VIEW_STATUS_BAR))
        a->setChecked(m_wndStatusBar && !m_wndStatusBar->isHidden());
    for (unsigned id : {ID_TB_SEND_SMS, ID_TB_SEND_MMS, ID_CALL_TYPES, ID_WHITELIST})
        if (QAction* a = FindCommand(id))
            a->setEnabled(IsCommandEnabled(id));
}

void CMainFrame::ToggleBar(QWidget* bar)
{
    if (!bar)
        return;
    // Visible becomes what hidden was: a hidden bar gives setVisible(true), a shown one
    // setVisible(false). The check marks are refreshed afterwards, since they read the new state.
    bar->setVisible(bar->isHidden());
    UpdateCommandUI();
}

void CMainFrame::OnCommand(unsigned id)
{
    // A command chosen while its condition does not hold does nothing.
    if (!IsCommandEnabled(id))
        return;
    switch (id) {
    case ID_APP_ABOUT:
    case ID_ABOUT_KEY:
        OnAppAbout();
        break;
    case ID_APP_EXIT:
        OnClose();
        break;
    case ID_VIEW_TOOLBAR:
        ToggleBar(m_wndToolBar);
        break;
    case ID_VIEW_STATUS_BAR:
        ToggleBar(m_wndStatusBar);
        break;
    case ID_TRAY_SHOW:
        ShowMainWindow(false);
        break;
    case ID_TRAY_EXIT:
        // Both ways out are queued, so they run from the event loop after this command has
        // returned. With a session running the frame closes through OnClose; without one the
        // application just quits.
        if (m_bSessionRunning.load())
            QMetaObject::invokeMethod(this, [this] { OnClose(); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        break;
    case ID_CHANGE_PASSWORD:
        OnChangePassword();
        break;
    case ID_USER_INFO:
    case ID_TB_USER_INFO:
        // The first step of a round trip: the answer opens the account dialog in OnServerReply,
        // which sends CMD_SET_USER_INFO if the dialog returns a request.
        SendRequest(CMD_GET_USER_INFO, replies::MakeUserInfoRequest(m_nCorpID, m_nUserID));
        break;
    case ID_CHANNEL_SETUP:
        m_bChangingChannel = 1;
        // This only queries. OnChannelReply opens the dialog on the answer and sends the change
        // under the same command code.
        SendRequest(CMD_CHANNEL, replies::MakeChannelQuery(m_nCorpID));
        break;
    case ID_DATA_MAINTENANCE:
        OnDataMaintenance();
        break;
    case ID_SYSTEM_SETUP:
        OnSystemSetup();
        break;
    case ID_TB_FEEDBACK:
        SubmitFeedback(QStringLiteral("意见建议"));
        break;
    case ID_SEND_SMS:
        ShowSendList(ISendList::SMS, false);
        break;
    case ID_VIEW_SMS_LIST:
        m_services.viewSmsList(CurrentPage(), true);
        break;
    case ID_SEND_FAX:
        ShowSendList(ISendList::FAX, false);
        break;
    case ID_SEND_MMS:
        ShowSendList(ISendList::MMS, false);
        break;
    case ID_TB_SEND_SMS:
    case ID_TRAY_SEND_SMS:
        ShowSendList(ISendList::SMS, true);
        break;
    case ID_TB_SEND_MMS:
    case ID_TRAY_SEND_MMS:
        ShowSendList(ISendList::MMS, true);
        break;
    case ID_BIRTHDAY_SMS:
        OnBirthdaySearch();
        break;
    case ID_REGION_LOOKUP:
        if (m_services.makeRegionDialog)
            RunServiceDialog(m_services.makeRegionDialog(this), m_pRegionDlg);
        else
            LogMissingHook("region-lookup dialog");
        break;
    case ID_MAS_SETUP:
        OnMasSetup();
        break;
    case ID_TB_RECHARGE:
        if (m_services.makeRechargeDialog)
            RunServiceDialog(m_services.makeRechargeDialog(this), m_pRechargeDlg);
        else
            LogMissingHook("recharge dialog");
        break;
    case ID_REFERRAL:
        SendRequest(CMD_GET_COMMEND_INFO, replies::MakeReferralRequest(m_nUserID));
        break;
    case ID_CALL_TYPES:
        SendRequest(CMD_EDIT_CALL_TYPES, replies::MakeCorpUserRequest(m_nCorpID, m_nUserID));
        break;
    case ID_WHITELIST:
        SendRequest(CMD_QUERY_WHITELIST, replies::MakeWhiteListQuery(m_nCorpID, m_nUserID));
        break;
    case ID_HELP_DOCUMENT:
        OnHelpDocument();
        break;
    case ID_CHECK_UPDATE:
        CheckForUpdate(1);
        break;
    case ID_TB_ACCOUNT:
        if (m_pFuncView)
            m_pFuncView->SelectPageNode(11);
        break;
    case ID_TB_WEB_PLATFORM:
        OnWebPlatform();
        break;
    case ID_TB_PHONE:
        // Companies with the phone-box flag get the local dial pad; the others ask the server for
        // the phone assistant's link.
        if (CompanyFlagsWord() & CompanyFlags::COMPANY_PHONE_BOX) {
            if (m_services.showDialPad)
                m_services.showDialPad();
            else
                LogMissingHook("dial pad");
        } else {
            SendRequest(CMD_PHONE_ASSISTANT_LINK, replies::MakeCorpUserRequest(m_nCorpID, m_nUserID));
        }
        break;
    default:
        break;
    }
}

// With startNew, every kind other than SMS opens a new MMS list, so callers pass true only for SMS
// or MMS. Fax goes through the other branch.
void CMainFrame::ShowSendList(int kind, bool startNew)
{
    if (!m_pFuncView)
        return;
    if (startNew)
        kind == ISendList::SMS ? m_pFuncView->NewSmsList() : m_pFuncView->NewMmsList();
    else
        m_pFuncView->ShowSendList(kind);
}

void CMainFrame::OnChangePassword()
{
    if (!m_services.changePassword) {
        LogMissingHook("password dialog");
        return;
    }
    // The dialog works on a copy, so the remembered account keeps its old password if the user
    // cancels or the server refuses.
    _SM_User account = m_pCurrentAccount ? *m_pCurrentAccount : m_loginAccount;
    if (!m_services.changePassword(account))
        return;
    // The request carries no old password (the platform's format): the dialog checked it
    // against the remembered account, which takes the new one once the platform accepts it.
    m_pendingPassword = shell::GetWide(account.Password);
    // The new password waits in m_pendingPassword until the reply: TakeChangedPassword stores it
    // on success, and a refusal drops it.
    SendRequest(CMD_CHANGE_PASSWORD, replies::MakeChangePasswordRequest(m_nUserID, shell::GetWide(account.UserName),
                                                                          *m_pendingPassword));
}

void CMainFrame::OnMasSetup()
{
    if (!m_services.masSetup) {
        LogMissingHook("MAS settings dialog");
        return;
    }
    // The dialog edits a copy, so cancelling leaves m_settings and the saved file as they were.
    ConnectionSettings copy = m_settings;
    if (!m_services.masSetup(copy))
        return;
    m_settings = copy;
    SaveSettings();
}

void CMainFrame::OnDataMaintenance()
{
    DLG_CompDB warning(this);
    if (warning.DoModal() != platform::IDOK)
        return;
    m_settings.CompactPending = 1;
    SaveSettings();

    // The three logs go together or not at all.
    CAdoConnection* db = m_pDatabase.get();
    bool ok = false;
    if (db) {
        CAdoTransaction transaction(*db);
        ok = transaction.IsOpen();
        // The first failure ends the loop. If the delete on mmslog fails, faxlog is not tried and
        // Commit is not called, so the rows already deleted from smslog come back with the
        // rollback.
        for (const char* sql : {"delete from smslog", "delete from mmslog", "delete from faxlog"}) {
            if (!ok)
                break;
            ok = db->Execute(QString::fromLatin1(sql)) != nullptr;
        }
        ok = ok && transaction.Commit();
    }   // rolled back here unless committed: no transaction stays open while the user is told
    if (!ok) {
        Prompts::MessageBox(this, QStringLiteral("数据维护失败，日志没有删除，请稍后再试！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return;
    }
    Prompts::MessageBox(this, kMaintenanceDone, QStringLiteral("信息"), platform::MB_ICONINFORMATION);
    // Closing comes last, once the user has read that the program ends now and must be started
    // again by hand.
    OnClose();
}

void CMainFrame::OnBirthdaySearch()
{
    RequestServerTime();
    const bool publicBook = CheckRight(UserRights::RIGHT_PUBLIC_BOOK, false);
    const bool personalBook = CheckRight(UserRights::RIGHT_PERSONAL_BOOK, false);
    // One of the two rights is enough. Both flags are handed to the search, so it knows which
    // books the user may look in.
    if (!publicBook && !personalBook) {
        Prompts::MessageBox(this, QStringLiteral("对不起，你没有公用通讯录与私人通讯录的权限，不能进行查找！"),
                            QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    if (m_services.birthdaySearch)
        m_services.birthdaySearch(publicBook, personalBook);
    else
        LogMissingHook("birthday-search dialog");
}

void CMainFrame::OnWebPlatform()
{
    // The address comes from OnNoticeReply, so the command does nothing until a notice has brought
    // one.
    if (m_strWebPlatform.isEmpty())
        return;
    const QString loginName = m_pCurrentAccount ? shell::GetWide(m_pCurrentAccount->UserName)
                                                : shell::GetWide(m_loginAccount.UserName);
    // Taken once and used for both the digest and the address; two readings of the clock could
    // differ, and the digest would no longer match the stamp sent with it.
    const QString stamp = replies::WebPlatformTimeStamp(platform::Clock::Now());
    const QString digest = replies::WebPlatformDigest(loginName, stamp, m_strLoginPasswordHex);
    // The address carries a signed password digest: it is opened, never logged.
    const QUrl url(replies::WebPlatformUrl(m_strWebPlatform, m_nCorpID, loginName, stamp, digest));
    // An address from the server is opened only as a web page.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return;
    OpenUrl(url);
}

void CMainFrame::OnHelpDocument()
{
    const QString help = update::InstallFolder() + QStringLiteral("/Pravlen.chm");
    // A missing help file is passed over silently. fromLocalFile also makes OpenUrl choose the
    // file wording if opening fails.
    if (QFileInfo::exists(help))
        OpenUrl(QUrl::fromLocalFile(help));
}

// Uses m_openUrl when it is set, otherwise the platform's opener. The latter receives the message
// as a callback, while a failure of m_openUrl is told here.
bool CMainFrame::OpenUrl(const QUrl& url)
{
    // The address is not shown: a web page's carries a signed digest.
    const auto tell = [this, local = url.isLocalFile()] {
        Prompts::MessageBox(this, local ? kNoFileOpener : kNoBrowser, QStringLiteral("错误"), platform::MB_ICONWARNING);
    };
    if (!m_openUrl)
        return platform::OpenUrl(url, this, tell);
    const bool opened = m_openUrl(url);
    if (!opened)
        tell();
    return opened;
}
