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

#include <QtEndian>

namespace {
constexpr int kKeepAliveMs = 100000;
constexpr int kReplyWatchdogMs = 90000;
}  // namespace

bool CMainFrame::SendRequest(uint32_t code, QByteArray body)
{
    SetTimer(2, kKeepAliveMs);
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

int CMainFrame::SendSynchronousRequest(uint32_t code, QByteArray body, const QString& title)
{
    DLG_GetUser* wait = WaitDialog();
    wait->SetTitle(title);
    SendRequest(code, std::move(body));
    m_bSyncWait = 1;
    const int result = wait->DoModal();
    m_bSyncWait = 0;
    return result;
}

platform::LRESULT CMainFrame::OnPacket(platform::WPARAM wParam)
{
    KillTimer(3);
    SetStatusText(QStringLiteral("成功接收到服务器返回!"));
    const auto* packet = reinterpret_cast<const SocketPacket*>(wParam);
    if (!packet)
        return 1;
    const dispatch::Reply reply{packet->head.Command, &packet->head, packet->body};
    m_router.Route(reply, CurrentPage(), m_bChangingChannel);
    return 1;   // the packet is freed with its message
}

platform::LRESULT CMainFrame::OnSocketError(platform::WPARAM, platform::LPARAM)
{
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
    KillTimer(3);
    SetStatusText(QStringLiteral("网络超时，正在重连..."));
    m_pSocket->Close();
    ConnectionSettings copy = m_settings;
    shell::SetWide(copy.Server, m_strConnectedServer);
    m_pSocket->Connect(shell::LinkOptionsFrom(copy), true);
    OnKeepAliveTimer();
}

int CMainFrame::CheckRight(uint32_t mask, bool show)
{
    return rights::CheckRight(static_cast<uint32_t>(m_nRights), mask, show, this);
}

bool CMainFrame::IsNumberHidden() const
{
    return rights::IsNumberHidden(static_cast<uint32_t>(m_nRights));
}
