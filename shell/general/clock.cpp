/*
 * Returns Allegro's time unless a test has put a fixed value in its place.
 */
#include "shell/general/clock.h"

#include <allegro5/allegro.h>

namespace timing {
namespace {
bool testClockSet = false;
double testClockValue = 0.0;
}  // namespace

double clockSeconds() { return testClockSet ? testClockValue : al_get_time(); }

void setTestClock(double seconds) {
  testClockSet = true;
  testClockValue = seconds;
}

// Coming from the real clock, this freezes time at now plus `seconds`.
void advanceTestClock(double seconds) { setTestClock(clockSeconds() + seconds); }

void useRealClock() { testClockSet = false; }

}  // namespace timing
