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

// Setting the computer's clock needs rights this program does not have: always false here.
bool SetSystemTime(const QDateTime& when);

}  // namespace platform::Clock
