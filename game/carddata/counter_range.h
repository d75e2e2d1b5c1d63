#pragma once
// The counters of cards and sides are 32-bit. A change that would take one past either
// end of the range leaves it at that end, a figure the screen can still show, instead of
// wrapping it round to the other sign.
#include <algorithm>
#include <cstdint>
#include <limits>

inline std::int32_t ClampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// counter + n, stopping at the range's ends; n may be negative.
inline std::int32_t SaturatingAdd(std::int32_t counter, std::int32_t n) {
  return ClampToInt32(std::int64_t{counter} + n);
}
