// The main frame's request sender, reply dispatcher, keep-alive and reply watchdog.
#include "shell/ui/CMainFrame.h"

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "shell/WideField.h"
#include "shell/login/LoginLink.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/net/ProcessSocket.h"
#include "shell/postlogin/PostLogin.h"

#include <QtEndian>

#include <utility>

namespace {
constexpr int kReplyWatchdogMs = 90000;
}  // namespace

bool CMainFrame::SendRequest(uint32_t code, QByteArray body)
{
    SetTimer(postlogin::kTimerKeepAlive, postlogin::kKeepAliveMs);
    SetTimer(3, kReplyWatchdogMs);
    SetStatusText(QStringLiteral("正在向服务器发出请求..."));
    if (code < 256)
        return m_pSocket->SendPacket(static_cast<uint8_t>(code), std::move(body));
    return m_pSocket->SendPacket(code, std::move(body));
}

DLG_GetUser* CMainFrame::WaitDialog()
{
    if (!m_pWaitDlg)
        m_pWaitDlg = new DLG_GetUser(this);
    return m_pWaitDlg;
}

int CMainFrame::SendSynchronousRequest(uint32_t code, QByteArray body, const QString& title,
                                       std::function<void()> restart)
{
    DLG_GetUser* wait = WaitDialog();
    wait->SetTitle(title);
    std::optional<PendingSync> outer = std::exchange(m_sync, PendingSync{code, body, std::move(restart)});
    SendRequest(code, std::move(body));
    m_bSyncWait = 1;
    const int result = wait->DoModal();
    m_bSyncWait = 0;
    m_sync = std::move(outer);
    if (result == platform::IDABORT) {
        platform::Prompts::MessageBox(this, QStringLiteral("网络连接中断，取服务器资料失败，请检查网络连接!"),
                                      QStringLiteral("失败"), platform::MB_OK | platform::MB_ICONWARNING);
    }
    return result;
}

bool CMainFrame::SyncWaitExpectsPieces() const
{
    return m_sync && m_bSyncWait && m_pWaitDlg && m_pWaitDlg->IsRunning() && !m_pWaitDlg->IsCompleting();
}

void CMainFrame::FailSyncWait()
{
    m_pWaitDlg->Fail();
}

platform::LRESULT CMainFrame::OnPacket(platform::WPARAM wParam)
{
    KillTimer(3);
    SetStatusText(QStringLiteral("成功接收到服务器返回!"));
    const auto* packet = reinterpret_cast<const SocketPacket*>(wParam);
    if (!packet)
        return 1;
    if (m_sync && packet->head.Command == m_sync->code)
        m_sync->relinked = false;
    const dispatch::Reply reply{packet->head.Command, &packet->head, packet->body};
    m_router.Route(reply, CurrentPage(), m_bChangingChannel);
    // While more pieces are awaited the watchdog keeps watching the link.
    if (SyncWaitExpectsPieces())
        SetTimer(3, kReplyWatchdogMs);
    return 1;   // the packet is freed with its message
}

platform::LRESULT CMainFrame::OnSocketError(platform::WPARAM, platform::LPARAM)
{
    // The new link of a synchronous request could not be had.
    if (SyncWaitExpectsPieces() && m_sync->relinked)
        FailSyncWait();
    return 1;
}

int CMainFrame::CurrentPage() const
{
    const CBaseView* view = GetBaseView();
    return view ? view->CurrentPage() : -1;
}

void CMainFrame::OnKeepAliveTimer()
{
    QByteArray body(4, '\0');
    qToLittleEndian<uint32_t>(platform::Clock::GetTickCount(), body.data());
    SendRequest(CMD_KEEPALIVE, std::move(body));
}

void CMainFrame::OnReplyWatchdog()
{
    const QString reconnecting = QStringLiteral("网络超时，正在重连...");
    KillTimer(3);
    SetStatusText(reconnecting);
    const bool syncing = SyncWaitExpectsPieces();
    if (syncing && m_sync->relinked) {
        // Sent again on a new link and still no answer: the link cannot be had.
        FailSyncWait();
        return;
    }
    m_pSocket->Close();
    ConnectionSettings copy = m_settings;
    shell::SetWide(copy.Server, m_strConnectedServer);
    const bool started = m_pSocket->Connect(shell::LinkOptionsFrom(copy), true);
    OnKeepAliveTimer();
    if (syncing) {
        if (!started) {
            FailSyncWait();
            return;
        }
        // The request under way goes out again on the new link; its pieces start over.
        m_sync->relinked = true;
        if (m_sync->restart)
            m_sync->restart();
        m_pWaitDlg->Restart();
        SendRequest(m_sync->code, m_sync->body);
    }
    // The keep-alive's "sending" text would hide the reason at once: the reconnect stays on
    // show until the server answers.
    SetStatusText(reconnecting);
}

int CMainFrame::CheckRight(uint32_t mask, bool show)
{
    return rights::CheckRight(static_cast<uint32_t>(m_nRights), mask, show, this);
}

bool CMainFrame::IsNumberHidden() const
{
    return rights::IsNumberHidden(static_cast<uint32_t>(m_nRights));
}
