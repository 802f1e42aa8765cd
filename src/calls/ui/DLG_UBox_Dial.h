#pragma once
// "Linvora": the phone box's dial pad, a small top-level window with twelve keys, the number
// in large red digits, the recent calls and a status line. It dials through the box, and
// recognises calls dialled on the handset's own keys. It lives as long as the main frame.
#include "platform/WindowMessages.h"

#include <QDialog>
#include <QPointer>

class CEditEx;
class CMainFrame;
class CReportCtrl;
class QLabel;
class QPushButton;
namespace platform {
class WindowTimers;
}

class DLG_UBox_Dial : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    enum : int {
        IDD = 332,
        IDC_NUMBER = 1730,
        IDC_STATUS = 1738,
        IDC_RECENT = 1765,
        IDC_KEY_FIRST = 1714,   // 1714..1725: 1 2 3 4 5 6 7 8 9 * 0 #
        IDC_KEY_LAST = 1725,
        IDC_BACK = 1726,
        IDC_RECENT_TOGGLE = 1727,
        IDC_SETUP = 1728,
        IDC_DIAL = 1729,
    };
    enum : unsigned { kTimerStatus = 1, kTimerHandset = 7 };
    static constexpr int kMaxNumberChars = 20;
    static constexpr int kStatusMs = 2000;
    static inline const QString kRecentColumns = QStringLiteral("电话号码,130; 时间,80;");

    explicit DLG_UBox_Dial(QWidget* parent = nullptr);
    ~DLG_UBox_Dial() override;

    void SetMainFrame(CMainFrame* frame);
    void OnCallStarted();
    void OnCallEnded();
    // Shows the pad in front and puts `number` into it (also during a call, after the status).
    void SetDialNumber(const QString& number);
    void AddRecentCall(const QString& number, int direction, int answered);

    // The keys (by control id), "<--", "记录 >>", "拨 号" and "参数设置".
    void OnKey(int controlId);
    void OnBack();
    void OnToggleRecent();
    void OnDial();
    void OnSetup();
    // A key pressed on the handset (event 9).
    void OnHandsetKey(QChar key);

    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    void OnTimer(unsigned id);
    platform::WindowTimers& Timers() { return *m_timers; }

    QString Number() const { return m_number; }
    bool InCall() const { return m_inCall; }
    bool RecentShown() const { return m_recentShown; }
    QString StatusText() const;
    CReportCtrl* Recent() const { return m_recent; }
    CEditEx* NumberField() const { return m_numberEdit; }

protected:
    bool event(QEvent* e) override;

private:
    void ShowStatus(const QString& text);
    void AppendKey(QChar key);
    void ShowNumber();

    QPointer<CMainFrame> m_frame;
    platform::WindowTimers* m_timers = nullptr;
    QString m_number;
    bool m_inCall = false;
    bool m_recentShown = true;   // the first toggle, made when the window opens, hides the list
    CEditEx* m_numberEdit = nullptr;
    QLabel* m_status = nullptr;
    CReportCtrl* m_recent = nullptr;
    QPushButton* m_toggle = nullptr;
    QWidget* m_keys = nullptr;
};
