#pragma once
// A 3 x 11 cell pattern (movement, territory, skill range) laid over the board
// with its centre cell (row 1, column 5) on the card's own cell.
#include <array>
#include <cstdint>

constexpr int kPatternRows = 3;
constexpr int kPatternCols = 11;
constexpr int kPatternSize = kPatternRows * kPatternCols;

using CardPattern = std::array<std::uint8_t, kPatternSize>;

// A cell outside the grid is never set.
inline bool IsPatternCellSet(const CardPattern& pattern, int row, int col) {
  if (row < 0 || row >= kPatternRows || col < 0 || col >= kPatternCols) return false;
  return pattern[static_cast<std::size_t>(row * kPatternCols + col)] != 0;
}

// Battle copies hold exactly 0 or 1 per cell.
inline CardPattern NormalisedPattern(const CardPattern& pattern) {
  CardPattern out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = pattern[i] != 0 ? 1 : 0;
  return out;
}
