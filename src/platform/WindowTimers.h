#pragma once
// Per-window timers with the numeric ids the windows use (SetTimer/KillTimer/OnTimer).
// Tests read the armed interval and call the owner's OnTimer directly.
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <vector>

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
    // The program clock's tick count (platform::Clock) when the timer was last armed or last
    // fired: its next tick is due one interval later.
    std::optional<uint32_t> ArmedAt(unsigned id) const;

    // For tests on the frozen program clock: runs every armed timer whose interval has passed
    // on that clock since ArmedAt, as its own tick would, in the order of their ids; returns
    // the ids that fired.
    std::vector<unsigned> FireDue();

private:
    void Fire(unsigned id);

    std::function<void(unsigned)> m_onTimer;
    std::map<unsigned, QTimer*> m_timers;
    std::map<unsigned, uint32_t> m_armedAt;
};

}  // namespace platform
