// The login part of the main frame's start-up timer.
#include "shell/ui/CMainFrame.h"

#include "platform/Prompt.h"
#include "shell/ShellMessages.h"
#include "shell/WideField.h"
#include "shell/login/ui/DLG_Login.h"
#include "shell/net/ProcessSocket.h"

#include <QScreen>

#include <cstring>

bool CMainFrame::RunLogin()
{
    DLG_Login dialog(this);
    dialog.SetSettings(m_settings);
    dialog.SetAccounts(m_accounts);
    dialog.SetLink(m_pSocket);
    dialog.SetAppTitle(m_strCustomTitle);
    if (dialog.DoModal() != platform::IDOK) {
        // A waiting spreadsheet add-in hears that the user gave up.
        if (NotifyAddin(WM_ADDIN_CANCELLED, 0)) {
            raise();
            activateWindow();
        }
        OnClose();
        return false;
    }
    // The screen's working area first, so that the window fills it also where no window
    // manager carries out the maximise.
    if (QScreen* where = screen())
        setGeometry(where->availableGeometry());
    showMaximized();
    TakeLoginResults(dialog);
    return true;
}

void CMainFrame::TakeLoginResults(const DLG_Login& dialog)
{
    m_strConnectedServer = dialog.ServerUsed();
    m_settings = dialog.Settings();
    m_pSocket->SetOwner(this);
    m_nUserID = dialog.UserId();
    m_nRole = dialog.Role();
    m_nRights = static_cast<int>(dialog.Rights());
    m_nCorpID = dialog.Account().CorpId;
    m_loginAccount = dialog.Account();
    std::memcpy(m_loginReply.data(), &dialog.LoginRecord(), m_loginReply.size());
    m_strLoginPasswordHex = dialog.PasswordHex();
    if (dialog.HasValidExtension()) {
        m_loginExt = dialog.Extension();
        m_strOwnMobile = shell::GetWide(m_loginExt.UserMobile);
        shell::SetWide(m_settings.AltServer1, shell::GetWide(m_loginExt.AltServer1));
        shell::SetWide(m_settings.AltServer2, shell::GetWide(m_loginExt.AltServer2));
    }
}
