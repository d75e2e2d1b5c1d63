/*
 * Supplies SystemClock as the Clock slot's default, with steady-clock milliseconds, local hour and
 * minute, and epoch seconds.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace plat {

template <>
Clock& ServiceSlot<Clock>::Default() {
  return LastingDefault<SystemClock>();
}

std::uint32_t SystemClock::Milliseconds() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Keeps the low 32 bits, which wrap about every 49.7 days.
  return static_cast<std::uint32_t>(ms);
}

LocalTime SystemClock::Local() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_hour, tm.tm_min};
}

std::int64_t SystemClock::UnixSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace plat
