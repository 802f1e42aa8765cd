// The phone-box state the main frame holds for the connection, the dial pad and the call
// pop-ups.
#include "platform/ControlId.h"
#include "platform/PostCall.h"
#include "shell/ShellCommands.h"
#include "shell/ui/CMainFrame.h"

#include <QAction>
#include <QThread>
#include <QToolBar>

bool CMainFrame::IsPhoneBoxEnabled() const
{
    return m_settings.PhoneBoxEnabled != 0;
}

bool CMainFrame::SetPhoneBoxState(int state)
{
    if (state < 0 || state > 4)
        return false;
    m_nPhoneBoxState = state;
    // The toolbar shows the latest state; from another thread that happens on the
    // user-interface thread as soon as it gets to it.
    auto show = [this] {
        if (!m_wndToolBar)
            return;
        for (QAction* button : m_wndToolBar->actions()) {
            if (platform::GetControlId(button) == static_cast<int>(shell::cmd::ID_TB_PHONE)) {
                button->setIcon(m_toolbarImages.value(m_nPhoneBoxState + 6));
                return;
            }
        }
    };
    if (QThread::currentThread() == thread())
        show();
    else
        platform::PostCall(this, show);
    return true;
}

void CMainFrame::RemoveCallPopup(QWidget* popup)
{
    std::lock_guard lock(m_callPopupLock);
    const qsizetype at = m_callPopups.indexOf(popup);
    if (at < 0)
        return;
    if (m_pCurrentCallPopup == popup)
        m_pCurrentCallPopup = nullptr;
    m_callPopups.removeAt(at);
}
