// The main frame's system settings command and the feedback form.
#include "shell/ui/CMainFrame.h"

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "shell/service/AddinRegistration.h"
#include "shell/service/ServiceRequests.h"
#include "shell/service/ui/DLG_SendSetup.h"
#include "shell/service/ui/DLG_YJ.h"

using platform::Prompts;

namespace {

constexpr uint32_t kFeedbackIntervalMs = 300000;
constexpr size_t kDisplayNameAt = 13;    // in the login reply
constexpr size_t kDisplayNameChars = 58;

}  // namespace

void CMainFrame::OnSystemSetup()
{
    DLG_SendSetup dialog(this);
    dialog.SetSettings(m_settings, m_loginExt);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    m_settings = dialog.GetSettings();
    if (m_settings.LastCleanup.wYear == 0)
        m_settings.LastCleanup = platform::ToSystemTime(platform::Clock::Now());
    // The choices hold for this session either way; a file that kept the old ones is told.
    QString why;
    if (!SaveSettings(&why))
        Prompts::MessageBox(this, kSettingsNotSavedText.arg(why), QStringLiteral("错误"), platform::MB_ICONWARNING);
    if (dialog.CleanNow()) {
        CleanupLocalData(true);
        Prompts::MessageBox(this, QStringLiteral("数据维护成功完成，现将退出本软件，请手工重新启动！"), QStringLiteral("信息"),
                            platform::MB_ICONINFORMATION);
        OnClose();
    }
    // The spreadsheet add-in follows the choice.
    service::RegisterAddin(m_settings.AddinOff == 0);
}

void CMainFrame::SubmitFeedback(const QString& type)
{
    // The first submission of a session is never too soon.
    if (m_dwLastFeedback && platform::Clock::GetTickCount() - *m_dwLastFeedback <= kFeedbackIntervalMs) {
        Prompts::MessageBox(this, QStringLiteral("意见/建议的提交时间过于频繁，请稍后再试！"), QStringLiteral("信息"),
                            platform::MB_ICONINFORMATION);
        return;
    }
    DLG_YJ form(this, type);
    if (form.DoModal() != QDialog::Accepted)
        return;
    const QString displayName = platform::ReadWide(m_loginReply.data() + kDisplayNameAt, kDisplayNameChars);
    const _SM_User& account = m_pCurrentAccount ? *m_pCurrentAccount : m_loginAccount;
    const QString userName = shell::GetWide(account.UserName);
    QByteArray request = service::MakeFeedbackRequest(m_nCorpID, m_nUserID, displayName, userName, form.Values());
    m_dwLastFeedback = platform::Clock::GetTickCount();
    SendRequest(CMD_SEND_FEEDBACK, std::move(request));
}
