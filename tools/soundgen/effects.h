#pragma once
// The game's 13 sound effects, synthesised.
#include <cstdint>
#include <vector>

namespace soundgen {

inline constexpr int kEffectRate = 22050;

struct Effect {
  const char* file;  // under wave/
  std::vector<std::int16_t> (*make)();
};

// In the game's sound-number order.
const std::vector<Effect>& Effects();

}  // namespace soundgen
