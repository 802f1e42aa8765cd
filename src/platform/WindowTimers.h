#pragma once
// Per-window timers with the numeric ids the windows use (SetTimer/KillTimer/OnTimer).
// Tests read the armed interval and call the owner's OnTimer directly.
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>

namespace platform {

class WindowTimers : public QObject {
    Q_OBJECT
public:
    WindowTimers(QObject* owner, std::function<void(unsigned id)> onTimer);
    ~WindowTimers() override;

    // Arms timer `id` to fire every `milliseconds`; an armed timer is restarted with the
    // new interval.
    void SetTimer(unsigned id, int milliseconds);
    bool KillTimer(unsigned id);
    void KillAll();
    bool IsArmed(unsigned id) const;
    std::optional<int> Interval(unsigned id) const;

private:
    std::function<void(unsigned)> m_onTimer;
    std::map<unsigned, QTimer*> m_timers;
};

}  // namespace platform
