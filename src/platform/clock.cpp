/*
 * Reads the wall clock unless fixed_clock is nonzero; then now and local_now both answer that
 * fixed second, and local_now leaves millis at 0.
 */
#include "platform/clock.h"

#include <chrono>

namespace plat {
namespace {
std::time_t fixed_clock = 0;
}  // namespace

std::time_t now() { return fixed_clock != 0 ? fixed_clock : std::time(nullptr); }

LocalTime local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  return lt;
}

LocalTime local_now() {
  if (fixed_clock != 0) return local_time(fixed_clock);
  auto tp = std::chrono::system_clock::now();
  LocalTime lt = local_time(std::chrono::system_clock::to_time_t(tp));
  // The milliseconds come from the same time point as the seconds, so the two always agree.
  lt.millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000);
  return lt;
}

void set_test_clock(std::time_t t) { fixed_clock = t; }

}  // namespace plat
