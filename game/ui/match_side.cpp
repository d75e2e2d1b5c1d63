/*
 * Board-mark pulse: alpha climbs linearly to 170 at t 20, then falls back to 0 at t 40.
 */
#include "game/ui/match_side.h"

std::uint8_t MarkPulseAlpha(std::int32_t t) {
  if (t < 20) return static_cast<std::uint8_t>(t * 170 / 20);
  return static_cast<std::uint8_t>(170 - (t - 20) * 170 / 20);
}
