#include "platform/Clock.h"

#include <QElapsedTimer>

#include <mutex>

namespace platform::Clock {
namespace {
std::mutex g_clockMutex;
bool g_frozen = false;
QDateTime g_now;
uint64_t g_tick = 0;
// The last local time read from the system and its millisecond: turning a moment into local
// time looks at the system's time zone (a file check each time), so the calls of one
// millisecond share one reading.
QDateTime g_lastRead;
qint64 g_lastReadMs = 0;

const QElapsedTimer& Monotonic()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
}  // namespace

QDateTime Now()
{
    std::lock_guard lock(g_clockMutex);
    if (g_frozen)
        return g_now;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms != g_lastReadMs || !g_lastRead.isValid()) {
        g_lastRead = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        g_lastReadMs = ms;
    }
    return g_lastRead;
}

uint32_t GetTickCount()
{
    std::lock_guard lock(g_clockMutex);
    if (g_frozen)
        return static_cast<uint32_t>(g_tick);
    // Start somewhere other than zero so that code under test meets large values too.
    return static_cast<uint32_t>(static_cast<uint64_t>(Monotonic().elapsed()) + 60'000u);
}

void Freeze(const QDateTime& now, uint32_t tickCount)
{
    std::lock_guard lock(g_clockMutex);
    g_frozen = true;
    g_now = now;
    g_tick = tickCount;
}

void SetNow(const QDateTime& now)
{
    std::lock_guard lock(g_clockMutex);
    if (!g_frozen) {
        g_frozen = true;
        g_tick = 0;
    }
    g_now = now;
}

void SetTickCount(uint32_t tickCount)
{
    std::lock_guard lock(g_clockMutex);
    if (!g_frozen) {
        g_frozen = true;
        g_now = QDateTime::currentDateTime();
    }
    g_tick = tickCount;
}

void Advance(int64_t milliseconds)
{
    std::lock_guard lock(g_clockMutex);
    if (!g_frozen) {
        g_frozen = true;
        g_now = QDateTime::currentDateTime();
        g_tick = 0;
    }
    g_now = g_now.addMSecs(milliseconds);
    g_tick = static_cast<uint32_t>(g_tick + static_cast<uint64_t>(milliseconds));
}

void UseSystem()
{
    std::lock_guard lock(g_clockMutex);
    g_frozen = false;
}

bool IsFrozen()
{
    std::lock_guard lock(g_clockMutex);
    return g_frozen;
}

bool SetSystemTime(const QDateTime&)
{
    return false;
}

}  // namespace platform::Clock
