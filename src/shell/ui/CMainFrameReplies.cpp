// The main frame's own replies: the session and account replies are handled here, the rest
// go to the handler of the feature they belong to.
#include "shell/ui/CMainFrame.h"

#include "foundation/ui/controls/CPictureEx.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "shell/replies/FrameReplies.h"
#include "shell/service/ServiceRequests.h"

#include <QCursor>
#include <QLoggingCategory>

#include <cstring>

// Replies from the server enter through OnServerReply, which picks a handler by command code and
// updates the state that the commands and other features read. Some replies complete a round trip
// begun by a menu command: a dialog hook is shown with the body, and the request it returns is
// sent back. Others arrive as news, such as notices, server messages or a forced logout. Password,
// clock and channel changes span several messages, so what was asked is remembered in members
// between them.
Q_LOGGING_CATEGORY(lcFrame, "pravlen.frame")

using platform::Prompts;

void CMainFrame::LogMissingHook(const char* what) const
{
    qCWarning(lcFrame, "No %s is registered: nothing was opened or sent", what);
}

// Runs only when the server has accepted the change. Without a pending password it does nothing,
// so a stray success reply cannot blank the stored one.
void CMainFrame::TakeChangedPassword()
{
    if (!m_pendingPassword)
        return;
    // The next change checks against the new password; the file keeps it only while
    // "save password" is on (the settings file leaves it out otherwise).
    shell::SetWide(m_loginAccount.Password, *m_pendingPassword);
    // The login account and the current account are separate copies and both must change, because
    // OnChangePassword prefers the current one when it exists.
    if (m_pCurrentAccount)
        shell::SetWide(m_pCurrentAccount->Password, *m_pendingPassword);
    m_pendingPassword.reset();
    SaveSettings();
}

// Returns 1 when the reply is dealt with here and 0 when the code is not known here. CMD_CHANNEL
// is the exception: it is handled and still returns 0.
int CMainFrame::OnServerReply(const dispatch::Reply& reply)
{
    const QByteArrayView body = reply.body;
    switch (reply.code) {
    case CMD_CHANGE_PASSWORD:
        // A first byte of 0 means success. An empty body counts as a refusal, so the password is
        // not changed on an incomplete reply.
        if (!body.isEmpty() && body[0] == 0) {
            TakeChangedPassword();
            Prompts::MessageBox(this, QStringLiteral("修改密码成功，请记住新的密码!"), QStringLiteral("信息"),
                                platform::MB_ICONINFORMATION);
        } else {
            // Dropped before the message, so a later reply cannot store a password that was
            // refused.
            m_pendingPassword.reset();
            Prompts::MessageBox(this, QStringLiteral("修改密码失败，请检测!"), QStringLiteral("错误"),
                                platform::MB_ICONWARNING);
        }
        return 1;
    case CMD_SYNC_USERS:
        OnUserListReply(reply);
        return 1;
    case CMD_SYNC_PUBLIC_BOOK:
        OnPublicBookReply(reply);
        return 1;
    case CMD_GET_USER_INFO:
        if (!m_services.userInfoDialog) {
            LogMissingHook("account-information dialog");
            return 1;
        }
        // The hook returns a request only when there is something to store; an empty result sends
        // nothing.
        if (const auto request = m_services.userInfoDialog(body))
            SendRequest(CMD_SET_USER_INFO, *request);
        return 1;
    case CMD_PERSONAL_SETTINGS:
        if (!m_services.personalSettingsDialog) {
            LogMissingHook("personal-settings dialog");
            return 1;
        }
        if (const auto request = m_services.personalSettingsDialog(body))
            SendRequest(CMD_SET_PERSONAL_SETTINGS, *request);
        return 1;
    case CMD_SET_USER_INFO:
    case CMD_SET_PERSONAL_SETTINGS: {
        const bool personal = reply.code == CMD_SET_PERSONAL_SETTINGS;
        const replies::DefaultTextReply stored =
            personal ? replies::ParsePersonalSettingsStored(body) : replies::ParseUserInfoStored(body);
        // If the server did not store the change, the local copies stay as they are.
        if (!stored.stored)
            return 1;
        // The login reply is kept as raw bytes, so the new default text and its four-byte switch
        // are written into it in place. Code that reads the reply later then sees the new values
        // without another login.
        std::memcpy(m_loginReply.data() + replies::kDefaultTextOnAt, &stored.defaultTextOn, 4);
        platform::WriteWide(m_loginReply.data() + replies::kDefaultTextAt, replies::kDefaultTextChars, stored.defaultText);
        // Only the personal settings bring a mobile number. It is assigned before the reloads, so
        // the hooks already find the new number, and an unchanged number reloads nothing.
        if (personal && stored.mobile != m_strOwnMobile) {
            m_strOwnMobile = stored.mobile;
            for (const auto* reload : {&m_services.reloadReminders, &m_services.reloadMailSms, &m_services.reloadSpList})
                if (*reload)
                    (*reload)();
        }
        return 1;
    }
    case CMD_GET_NOTICE:
    case CMD_NOTICE:
        OnNoticeReply(body);
        return 1;
    case CMD_SEND_FEEDBACK:
        if (service::FeedbackAccepted(body))
            Prompts::MessageBox(this, QStringLiteral("你的意见提交成功，非常感谢！"), QStringLiteral("信息"),
                                platform::MB_ICONINFORMATION);
        else
            Prompts::MessageBox(this, QStringLiteral("你的意见提交失败，请与管理员联系！"), QStringLiteral("信息"),
                                platform::MB_ICONWARNING);
        return 1;
    case CMD_SERVER_MESSAGE:
        // The whole body is text with two bytes to a character: 40 bytes give at most 20
        // characters.
        Prompts::MessageBox(this, replies::TextAt(body, 0, body.size() / 2), QStringLiteral("服务器信息"),
                            platform::MB_ICONINFORMATION);
        return 1;
    case CMD_USER_MOBILE:
        m_strOwnMobile = replies::TextAt(body, 8, 32);
        return 1;
    case CMD_GET_KEYWORDS:
        m_keywords = replies::ParseKeywords(body);
        return 1;
    case CMD_UPDATE_LIST:
        OnUpdateList(body, false);   // sent unasked
        return 1;
    case CMD_CHECK_UPDATE:
        // Only this answer can belong to a check the user asked for, so the manual flag is passed
        // on here and not for the unasked list.
        OnUpdateList(body, m_bManualUpdate != 0);
        return 1;
    case CMD_DOWNLOAD_UPDATE:
        OnUpdateChunk(body);
        return 1;
    case CMD_LOGIN_EXTENSION:
        // A body that cannot be parsed keeps the previous extension. The commands are refreshed
        // because the whitelist command depends on WhiteListEnabled.
        if (const auto ext = replies::ParseLoginExtension(body)) {
            m_loginExt = *ext;
            UpdateCommandUI();
        }
        return 1;
    case CMD_SERVER_TIME:
        OnServerTimeReply(body);
        return 1;
    case CMD_CHANNEL:
        OnChannelReply(body);
        return 0;
    case CMD_RECHARGE:
        // An answer that comes after the recharge dialog has gone is dropped.
        if (m_pRechargeDlg && m_services.rechargeReply)
            m_services.rechargeReply(body);
        return 1;
    case CMD_GET_BLOCKED_NUMBERS: {
        // The new list is complete before it replaces the old one.
        QStringList numbers = replies::ParseBlockedNumbers(body);
        // The set must be built before numbers is moved from, or it could come out empty. List and
        // set hold the same numbers and are replaced together.
        QSet<QString> set(numbers.cbegin(), numbers.cend());
        m_blockedNumbers = std::move(numbers);
        m_blockedNumberSet = std::move(set);
        return 1;
    }
    case CMD_FORCED_LOGOUT: {
        const replies::LogoutReply logout = replies::ParseLogout(body);
        // A body under 5 bytes never logs the user out, even if the id matches. The close is
        // queued, so it runs after this reply has been dispatched.
        if (body.size() >= 5 && logout.userId == m_nUserID) {
            // The server logged this account out.
            QMetaObject::invokeMethod(this, [this] { OnClose(); }, Qt::QueuedConnection);
        } else if (logout.refresh == 1 && logout.refreshUser == m_nUserID) {
            if (m_services.requestNotices)
                m_services.requestNotices();
        }
        return 1;
    }
    default:
        return 0;
    }
}

void CMainFrame::OnNoticeReply(QByteArrayView body)
{
    const replies::NoticeReply notice = replies::ParseNotice(body);
    if (!notice.picture.isEmpty() && m_banner) {
        m_banner->SetLinkCursor(QCursor(Qt::PointingHandCursor));
        m_banner->SetTooltipText(notice.tooltip);
        if (m_banner->Load(notice.picture))
            m_banner->Draw();
        m_banner->show();
    }
    if (!notice.text.isEmpty())
        StartNotice(notice.text);
    // Overwritten by every notice, even with an empty address, which then makes OnWebPlatform do
    // nothing.
    m_strWebPlatform = notice.webAddress;
}

// Mode 0 brings the server's time for comparison. If the user says Yes to the difference, a second
// request goes out, and its answer in mode 1 sets the clock.
void CMainFrame::OnServerTimeReply(QByteArrayView body)
{
    const auto reply = replies::ParseServerTime(body);
    if (!reply)
        return;
    // Taken whatever the mode is; an empty list keeps the characters already known.
    if (reply->count > 0 && !reply->characters.isEmpty())
        m_unsupportedChars = reply->characters;

    const QDateTime server = platform::FromSystemTime(reply->time);
    if (reply->mode == 1) {
        // Only the answer to the user's own Yes may set the clock.
        if (!m_bClockSetAsked)
            return;
        // Cleared before the clock is set, so one Yes allows one attempt, whether it succeeds or
        // fails.
        m_bClockSetAsked = 0;
        if (server.isValid() && platform::Clock::SetSystemTime(server))
            Prompts::MessageBox(this, replies::ClockSetText(server), QStringLiteral("信息"), platform::MB_ICONINFORMATION);
        else
            Prompts::MessageBox(this, QStringLiteral("设置本地时间失败，请检查系统设置！"), QStringLiteral("错误"),
                                platform::MB_ICONWARNING);
        return;
    }
    if (reply->mode != 0)
        return;
    const QDateTime local = platform::Clock::Now();
    if (!replies::ClocksDiffer(server, local))
        return;
    const int answer = Prompts::MessageBox(this, replies::ServerTimeQuestion(server, local), QStringLiteral("提示"),
                                           platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer == platform::IDYES) {
        // Set before the request is sent, so the mode 1 answer finds it.
        m_bClockSetAsked = 1;
        SendRequest(CMD_SERVER_TIME, replies::MakeAdoptServerTimeRequest());
    }
}

void CMainFrame::OnChannelReply(QByteArrayView body)
{
    const int32_t result = platform::ReadInt32(body, 0);
    const int32_t kind = platform::ReadInt32(body, 4);
    // Kind 0 answers the query and leads to the dialog; any other kind reports on a change. For
    // example, result 1 with kind 1 is a success, and result 0 with kind 1 a failure.
    if (kind != 0) {
        if (result != 0)
            Prompts::MessageBox(this,
                                QStringLiteral("设置新的通道成功，发送短信将会采用另一端口号！\r\n\r\n使用前请测试新通道签名是否对应！！"),
                                QStringLiteral("成功"), platform::MB_ICONINFORMATION);
        else
            Prompts::MessageBox(this, QStringLiteral("设置新的通道失败！"), QStringLiteral("失败"), platform::MB_ICONWARNING);
        return;
    }
    if (!m_services.channelDialog) {
        LogMissingHook("channel dialog");
        return;
    }
    if (const auto record = m_services.channelDialog(body))
        SendRequest(CMD_CHANNEL, replies::MakeChannelChange(*record, m_nCorpID));
}
