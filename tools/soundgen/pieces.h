#pragma once
// The game's 3 pieces of music as General MIDI files. Each ends on a whole bar with
// every note released, and its last chord leads back to its first, so playing it
// again from the start loops it cleanly.
#include <cstdint>
#include <vector>

namespace soundgen {

struct Piece {
  const char* file;  // under midi/
  std::vector<std::uint8_t> (*make)();
};

// In the game's music-number order.
const std::vector<Piece>& Pieces();

}  // namespace soundgen
