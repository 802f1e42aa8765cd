// The main frame's start-up sequence after the login and its session timers 4, 10 and 12.
#include "shell/ui/CMainFrame.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/ModalRun.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/postlogin/BirthdayScan.h"
#include "shell/ShellCommands.h"
#include "shell/ShellMessages.h"
#include "shell/WideField.h"
#include "shell/login/LoginRecords.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/PostLogin.h"
#include "shell/postlogin/RecordingUploads.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CPravlenApp.h"

#include <QAction>
#include <QEventLoop>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstring>

using namespace postlogin;
using platform::Prompts;

namespace {

const QString kFileMenu = QStringLiteral("文件(&F)");
constexpr int kSettleMs = 200;          // pause between the tree's set-up and the database

// The fields read this way lie at offsets such as 129 and 445, which are not aligned for an
// int32_t, hence the copy. The caller keeps at + 4 within the kept reply.
int32_t ReplyInt(const std::array<uint8_t, LOGIN_REPLY_KEPT_BYTES>& reply, size_t at)
{
    int32_t v;
    std::memcpy(&v, reply.data() + at, sizeof v);
    return v;
}

}  // namespace

uint32_t CMainFrame::CompanyFlagsWord() const
{
    return static_cast<uint32_t>(ReplyInt(m_loginReply, 445));
}

// True means that an add-in window was waiting, not that the message went out: it is also returned
// when no sendAddinMessage call is registered.
bool CMainFrame::NotifyAddin(unsigned message, int64_t lParam)
{
    if (!m_hAddinWnd || !m_bAddinWaiting)
        return false;
    if (m_services.sendAddinMessage)
        m_services.sendAddinMessage(m_hAddinWnd, message, lParam);
    return true;
}

// The add-in's window is noted before the login runs, because FinishLogin later reports to it
// through NotifyAddin. When RunLogin returns false, none of the session's set-up happens.
void CMainFrame::RunStartup()
{
    // Status pane 1 takes what the status bar leaves beside the other panes.
    SizeNoticePane();

    // Started by the spreadsheet add-in: its window waits for the login's outcome.
    if (const CPravlenApp* app = CPravlenApp::Instance()) {
        const shell::AppCommandLine& line = app->CommandLine();
        if (line.addinOpen) {
            m_hAddinWnd = line.addinWindow;
            m_bAddinWaiting = 1;
        }
    }

    if (!RunLogin())
        return;
    FinishLogin();
}

// Brings the frame from a successful login to a running session. The local database and the public
// book come before the requests and timers, and a failure of either closes the frame and returns
// false, so no request of this method is sent and neither session timer starts.
bool CMainFrame::FinishLogin()
{
    // Title: the product, the account's display name and its edition.
    const QString displayName = login::ReadWide(m_loginReply.data() + 13, 58);
    // The new title is built on the present one, so this step belongs to a single run per window:
    // another would append the name and edition again.
    setWindowTitle(FrameTitle(windowTitle(), displayName, ReplyInt(m_loginReply, 129)));

    m_pCurrentAccount = RememberAccount(m_accounts, m_loginAccount);
    SaveSettings();

    const uint32_t company = CompanyFlagsWord();
    if (!(company & CompanyFlags::COMPANY_CHANNEL_BINDING))
        DeleteMenuCommand(kFileMenu, shell::cmd::ID_CHANNEL_SETUP);

    m_pFuncView->Setup(this, false);

    // A short pause that keeps painting (the window has just been shown).
    {
        QEventLoop settle;
        QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
        platform::RunLoopWithoutInput(settle, this);
    }

    // The database has to be open before the book is synchronised, since the downloaded rows are
    // written into it.
    if (!OpenLocalDatabase(false)) {
        OnClose();
        return false;
    }
    if (!SyncPublicBook(false)) {
        OnClose();
        return false;
    }
    // The downloads are in: what the frame stores later it stores as ever.
    m_bLoginStoreHeld = false;
    m_bLoginHeldTold = false;
    m_pDatabase->SetBusyTimeout(-1);

    SetLeftPaneWidth(200);

    SendRequest(CMD_GET_KEYWORDS, QByteArray());
    RequestBlockedNumbers();
    RequestNotice();
    CheckForUpdate(0);
    RequestServerTime();

    // The page gets the settings unless the modem setting and the company flag are both on. One of
    // them alone is not enough to skip the call.
    if (!(m_settings.ModemReceive && (company & CompanyFlags::COMPANY_RECEIVE_SERVICES))
        && m_services.receivedSmsLoadSettings)
        m_services.receivedSmsLoadSettings(m_settings);

    // Without the phone-box flag the button stays on the toolbar but loses its menu and shows the
    // spare icon.
    if (!(company & CompanyFlags::COMPANY_PHONE_BOX)) {
        if (QAction* phone = FindCommand(shell::cmd::ID_TB_PHONE)) {
            phone->setMenu(nullptr);
            phone->setIcon(m_toolbarImages.value(m_nSpareIcon));
        }
    }

    if (m_services.receivedSmsLoadList)
        m_services.receivedSmsLoadList();
    if (m_services.requestNotices)
        m_services.requestNotices();
    if (m_services.requestQueryCommands)
        m_services.requestQueryCommands();

    m_bLoginCompleted = 1;

    // The window is brought forward only when an add-in was waiting. Without a registered
    // addinStatus call the mask sent is 0.
    if (NotifyAddin(WM_ADDIN_READY, m_services.addinStatus ? m_services.addinStatus() : 0)) {
        showMaximized();
        raise();
        activateWindow();
    }

    // The timers start last, so their handlers find the database open and the downloads done.
    // Keep-alive runs every 100 seconds, and the after-login step comes 2 seconds from now.
    SetTimer(kTimerKeepAlive, kKeepAliveMs);
    SetTimer(kTimerAfterLogin, kAfterLoginMs);
    m_bSessionRunning = 1;
    UpdateCommandUI();
    StartAutoBackup();
    return true;
}

void CMainFrame::OnAfterLoginTimer()
{
    // Stopped first to make the step run once: the message box below keeps handling events, and a
    // timer still running would enter this method again while it is open.
    KillTimer(kTimerAfterLogin);
    LoadPhoneBox();
    // Rights are tested one by one: a mask of both would pass with either.
    if (!CheckRight(UserRights::RIGHT_PUBLIC_BOOK, false) || !CheckRight(UserRights::RIGHT_PERSONAL_BOOK, false))
        return;
    const QDate today = platform::Clock::Now().date();
    // Using today as both ends of the window limits the search to one day, and only the number of
    // rows found matters here.
    if (FindBirthdays(today.month(), today.day(), today.month(), today.day(), true, true) > 0)
        Prompts::MessageBox(this,
                            QStringLiteral("提示:今天你有客户生日！\r\n如需要查看详情，请在查看菜单里执行\"查找生日用户\"操作。"),
                            QStringLiteral("提示"), platform::MB_ICONINFORMATION);
}

// The box needs both the company's flag and the user's setting. The upload timer starts only when
// the load reports success, so without the phone box nothing pumps the queue.
void CMainFrame::LoadPhoneBox()
{
    if (!(CompanyFlagsWord() & CompanyFlags::COMPANY_PHONE_BOX) || !m_settings.PhoneBoxEnabled)
        return;
    if (m_services.loadPhoneBox && m_services.loadPhoneBox())
        SetTimer(kTimerUpload, kUploadPumpMs);
}

int CMainFrame::AddUpload(int uploadId, const QString& path)
{
    return m_uploads->Add(uploadId, path);
}

void CMainFrame::PumpUpload()
{
    if (m_services.pumpUpload)
        m_services.pumpUpload();
}

// Returns the number of rows found in the chosen books. A null list only counts them; otherwise
// each row is appended after the items already there, since the list is not cleared first.
int CMainFrame::FindBirthdays(int fromMonth, int fromDay, int toMonth, int toDay, bool publicBook, bool personalBook,
                              CReportCtrl* list)
{
    const std::vector<birthday::BirthdayRow> rows = birthday::FindBirthdayRows(
        m_pDatabase.get(), birthday::BirthdayWindow{fromMonth, fromDay, toMonth, toDay}, publicBook, personalBook);
    if (list) {
        for (const birthday::BirthdayRow& row : rows) {
            const int at = list->InsertItem(list->GetItemCount(), row.name, 0);
            list->SetItemText(at, 1, row.nickName);
            list->SetItemText(at, 2, row.mobile);
            list->SetItemText(at, 3, row.monthDay);
            list->SetItemText(at, 4, row.remark);
        }
    }
    return int(rows.size());
}

// Going back to position 0 lets a new notice start from its lead text, even if an earlier one was
// halfway through.
void CMainFrame::StartNotice(const QString& notice)
{
    m_strNotice = NoticeLead() + notice;
    m_nNoticePos = 0;
    SetTimer(kTimerNotice, kNoticeStepMs);
}

void CMainFrame::ScrollNotice()
{
    // ScrollNoticeStep moves m_nNoticePos itself, so each call shows the next position and must
    // happen once per timer tick.
    SetPaneText(PANE_NOTICE, ScrollNoticeStep(m_strNotice, m_nNoticePos));
}

// A manual check is sent whatever the setting says, while CheckForUpdate(0) with AutoUpdateCheck
// off sends nothing. The kind of check is remembered in either case, before the request goes out.
void CMainFrame::CheckForUpdate(int manual)
{
    m_bManualUpdate = manual;
    if (manual || m_settings.AutoUpdateCheck)
        SendRequest(CMD_CHECK_UPDATE, MakeUpdateCheckRequest(m_nCorpID, m_nUserID, manual != 0));
}

void CMainFrame::RequestBlockedNumbers()
{
    SendRequest(CMD_GET_BLOCKED_NUMBERS, MakeBlockedNumbersRequest(m_nCorpID, m_nUserID));
}

void CMainFrame::RequestNotice()
{
    SendRequest(CMD_GET_NOTICE, QByteArray());
}

void CMainFrame::RequestServerTime()
{
    SendRequest(CMD_SERVER_TIME, MakeServerTimeRequest());
}
