/*
 * Keeps one QTimer per id, made at the first SetTimer and afterwards stopped and restarted, not
 * deleted. Beside it stands the Clock tick of its last arming or firing. Real timeouts and FireDue
 * both go through Fire, which renews that tick and then calls the owner's handler.
 */
#include "platform/WindowTimers.h"

#include "platform/Clock.h"

namespace platform {

WindowTimers::WindowTimers(QObject* owner, std::function<void(unsigned)> onTimer)
    : QObject(owner), m_onTimer(std::move(onTimer))
{
}

WindowTimers::~WindowTimers() = default;

void WindowTimers::SetTimer(unsigned id, int milliseconds)
{
    // A new id gets a null slot here, and the reference lets the new QTimer fill it.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { Fire(id); });
    }
    m_armedAt[id] = Clock::GetTickCount();
    timer->start(std::max(0, milliseconds));
}

void WindowTimers::Fire(unsigned id)
{
    // Stamped before the handler, which may itself re-arm the timer or read ArmedAt.
    m_armedAt[id] = Clock::GetTickCount();
    if (m_onTimer)
        m_onTimer(id);
}

std::optional<uint32_t> WindowTimers::ArmedAt(unsigned id) const
{
    auto it = m_armedAt.find(id);
    // The tick outlives a stop, so only an active timer's counts.
    if (it == m_armedAt.end() || !IsArmed(id))
        return std::nullopt;
    return it->second;
}

std::vector<unsigned> WindowTimers::FireDue()
{
    // Collected before any handler runs, so a timer that a handler adds is not fired in this pass.
    std::vector<unsigned> due;
    const uint32_t now = Clock::GetTickCount();
    for (const auto& [id, timer] : m_timers) {
        // Unsigned subtraction survives the tick count's wrap: armed at 0xFFFFFFF0 and read at
        // 0x10, it gives 32 ms.
        if (timer->isActive() && now - m_armedAt[id] >= static_cast<uint32_t>(timer->interval()))
            due.push_back(id);
    }
    std::vector<unsigned> fired;
    for (unsigned id : due) {
        // An earlier timer's handler may have stopped or re-armed this one.
        auto armed = ArmedAt(id);
        auto interval = Interval(id);
        if (!armed || !interval || now - *armed < static_cast<uint32_t>(*interval))
            continue;
        fired.push_back(id);
        Fire(id);
    }
    return fired;
}

bool WindowTimers::KillTimer(unsigned id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end() || !it->second->isActive())
        return false;
    it->second->stop();
    return true;
}

void WindowTimers::KillAll()
{
    for (auto& [id, timer] : m_timers)
        timer->stop();
}

bool WindowTimers::IsArmed(unsigned id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

std::optional<int> WindowTimers::Interval(unsigned id) const
{
    auto it = m_timers.find(id);
    if (it == m_timers.end() || !it->second->isActive())
        return std::nullopt;
    return it->second->interval();
}

}  // namespace platform
