#pragma once
// The one clock of the program: wall-clock time and the millisecond tick count
// (GetTickCount: 32 bits, wraps after 49.7 days). Tests freeze and move it.
#include <QDateTime>
#include <cstdint>

namespace platform::Clock {

QDateTime Now();              // local time
uint32_t GetTickCount();      // milliseconds, wraps at 2^32

// Test control. After Freeze the clock only moves with Advance/SetNow/SetTickCount.
void Freeze(const QDateTime& now, uint32_t tickCount = 0);
void SetNow(const QDateTime& now);
void SetTickCount(uint32_t tickCount);
void Advance(int64_t milliseconds);   // moves both the wall clock and the tick count
void UseSystem();
bool IsFrozen();

// True when midnight starting the day `days` after `day` lies before `now` (all local). Compared
// by date and time of day: a local date-time built per list row costs a time-zone look-up.
inline bool MidnightAfterDaysPassed(const QDate& day, int days, const QDateTime& now)
{
    const QDate due = day.addDays(days);
    return due < now.date() || (due == now.date() && now.time() > QTime(0, 0));
}

// Setting the computer's clock needs rights this program does not have: always false here.
bool SetSystemTime(const QDateTime& when);

}  // namespace platform::Clock
