#pragma once
// The six option bytes of config.dat, in file order. A byte counts as set when
// it is not 0.
#include <cstddef>
#include <cstdint>

struct ConfigData {
  static constexpr std::size_t kSize = 6;

  std::uint8_t skipConfigAtStartup = 0;
  std::uint8_t playBgm = 0;
  std::uint8_t playSoundEffects = 0;
  std::uint8_t autoPhaseCommands = 0;
  std::uint8_t fastScroll = 0;
  std::uint8_t fastAiPhase = 0;

  // Option byte i (0 to 5) as the file holds it; 0 for any other i.
  std::uint8_t Byte(int i) const {
    switch (i) {
      case 0: return skipConfigAtStartup;
      case 1: return playBgm;
      case 2: return playSoundEffects;
      case 3: return autoPhaseCommands;
      case 4: return fastScroll;
      case 5: return fastAiPhase;
      default: return 0;
    }
  }
  // The options a file of `size` bytes gives: missing bytes are 0, extra ones ignored.
  static ConfigData FromBytes(const std::uint8_t* data, std::size_t size) {
    std::uint8_t b[kSize] = {};
    for (std::size_t i = 0; i < size && i < kSize; ++i) b[i] = data[i];
    return ConfigData{b[0], b[1], b[2], b[3], b[4], b[5]};
  }
};
