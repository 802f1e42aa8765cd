/*
 * Keeps the icon's state itself and mirrors it to a QSystemTrayIcon where the desktop offers a
 * tray, translating Qt's activation reasons into window messages for the owner.
 */
#include "shell/ui/TrayIcon.h"

#include "platform/WindowMessages.h"
#include "shell/ShellMessages.h"

#include <QSystemTrayIcon>

CTrayIcon::CTrayIcon(QObject* owner, unsigned id, unsigned callbackMessage)
    : QObject(owner), m_owner(owner), m_id(id), m_callback(callbackMessage)
{
}

CTrayIcon::~CTrayIcon() = default;

bool CTrayIcon::Add(const QIcon& icon, const QString& tip)
{
    m_icon = icon;
    m_tip = tip;
    m_added = true;
    // Tested on each Add until a system icon exists, so a tray that appears later is picked up by
    // the next Add.
    if (!m_system && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_system = new QSystemTrayIcon(this);
        connect(m_system, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger: Notify(WM_LBUTTONUP); break;
            case QSystemTrayIcon::DoubleClick: Notify(WM_LBUTTONDBLCLK); break;
            case QSystemTrayIcon::Context: Notify(WM_RBUTTONDOWN); break;
            default: break;
            }
        });
    }
    if (m_system) {
        m_system->setIcon(icon);
        m_system->setToolTip(tip);
        m_system->show();
    }
    return true;
}

bool CTrayIcon::Remove()
{
    if (!m_added)
        return false;
    m_added = false;
    // Only hidden, not deleted: a later Add reuses the object and its connection.
    if (m_system)
        m_system->hide();
    return true;
}

bool CTrayIcon::IsShownBySystem() const
{
    return m_added && m_system && m_system->isVisible();
}

void CTrayIcon::Notify(unsigned mouseMessage)
{
    // The QPointer turns null when the owner is destroyed, and a removed icon sends nothing.
    if (m_added && m_owner)
        platform::SendMessage(m_owner, m_callback, m_id, static_cast<platform::LPARAM>(mouseMessage));
}
