#include "platform/WindowTimers.h"

namespace platform {

WindowTimers::WindowTimers(QObject* owner, std::function<void(unsigned)> onTimer)
    : QObject(owner), m_onTimer(std::move(onTimer))
{
}

WindowTimers::~WindowTimers() = default;

void WindowTimers::SetTimer(unsigned id, int milliseconds)
{
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] {
            if (m_onTimer)
                m_onTimer(id);
        });
    }
    timer->start(std::max(0, milliseconds));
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
