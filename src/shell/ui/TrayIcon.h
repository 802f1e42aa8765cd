#pragma once
// The notification-area icon of a window. Mouse actions on it reach the owner as the callback
// window message (wParam = the icon's ID, lParam = WM_LBUTTONUP, WM_LBUTTONDBLCLK or
// WM_RBUTTONDOWN). Where the desktop has no notification area (the offscreen platform, a bare
// X server) the icon is kept only as state: added or not, its picture and tip.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    CTrayIcon(QObject* owner, unsigned id, unsigned callbackMessage);
    ~CTrayIcon() override;

    // Adds the icon (or replaces picture and tip when already added).
    bool Add(const QIcon& icon, const QString& tip);
    // Removes the icon; false when it was not added.
    bool Remove();

    bool IsAdded() const { return m_added; }
    // True when a real notification area shows the icon.
    bool IsShownBySystem() const;
    unsigned Id() const { return m_id; }
    QString Tip() const { return m_tip; }
    QIcon Icon() const { return m_icon; }

    // Hands a mouse action to the owner as the callback message; the system icon calls this.
    void Notify(unsigned mouseMessage);

private:
    QPointer<QObject> m_owner;
    unsigned m_id;
    unsigned m_callback;
    bool m_added = false;
    QIcon m_icon;
    QString m_tip;
    QSystemTrayIcon* m_system = nullptr;
};
