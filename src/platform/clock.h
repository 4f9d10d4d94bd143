// The wall clock, with a fixed clock for tests.
//
// Every reading of the date or time of day in the runtime (DATE(), TIME(),
// SECONDS(), time stamps of logs) goes through here, so a test can pin the
// moment with set_test_clock.
#pragma once

#include <ctime>

namespace plat {

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  int millis = 0;
};

// Seconds since the epoch: the real clock, or the fixed test clock.
std::time_t now();
// The moment in local time, with milliseconds (0 on the fixed clock).
LocalTime local_now();
// Local time of a given moment.
LocalTime local_time(std::time_t t);

// Fixes the clock at `t` (it does not advance); 0 goes back to the real clock.
void set_test_clock(std::time_t t);

}  // namespace plat
