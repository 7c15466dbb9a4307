#pragma once
// The one clock of the program. Everything time-based (timers' bookkeeping, menu item
// delays, tooltips, click guards, input repeat, animations) reads it, so tests can set it.

namespace timing {

// Seconds on the platform's clock (al_get_time), or the time a test has set.
double clockSeconds();

// Makes clockSeconds() return `seconds` until the next call or useRealClock().
void setTestClock(double seconds);
void advanceTestClock(double seconds);
void useRealClock();

}  // namespace timing
