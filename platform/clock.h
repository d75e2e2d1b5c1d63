#pragma once
// Milliseconds for frame pacing, local time for the log, seconds for reseeding.
#include <cstdint>

#include "platform/service.h"

namespace plat {

struct LocalTime {
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Wrapping unsigned 32-bit milliseconds since an arbitrary start.
  virtual std::uint32_t Milliseconds() = 0;
  virtual LocalTime Local() = 0;
  // Seconds since the epoch, as time(nullptr) gives them.
  virtual std::int64_t UnixSeconds() = 0;
};

class SystemClock final : public Clock {
 public:
  std::uint32_t Milliseconds() override;
  LocalTime Local() override;
  std::int64_t UnixSeconds() override;
};

// A clock that moves only when the test moves it.
class ManualClock final : public Clock {
 public:
  std::uint32_t Milliseconds() override { return ms_; }
  LocalTime Local() override { return local_; }
  std::int64_t UnixSeconds() override { return unix_; }
  void Advance(std::uint32_t ms) { ms_ += ms; }
  void SetMilliseconds(std::uint32_t ms) { ms_ = ms; }
  void SetLocal(int hour, int minute) { local_ = {hour, minute}; }
  void SetUnixSeconds(std::int64_t s) { unix_ = s; }

 private:
  std::uint32_t ms_ = 0;
  LocalTime local_{};
  std::int64_t unix_ = 1000000;
};

template <>
Clock& ServiceSlot<Clock>::Default();

inline Clock& GetClock() { return ServiceSlot<Clock>::Get(); }
using ScopedClock = ScopedService<Clock>;

}  // namespace plat
