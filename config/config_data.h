#pragma once
// config.dat: the six option bytes the settings program writes and the game reads.
// No header and no version; any byte other than 0 counts as set.
#include <cstdint>

struct ConfigData {
  std::uint8_t skipConfigAtStartup = 0;
  std::uint8_t playBgm = 0;
  std::uint8_t playSoundEffects = 0;
  std::uint8_t autoPhaseCommands = 0;
  std::uint8_t fastScroll = 0;
  std::uint8_t fastAiPhase = 0;

  // Option byte i (0 to 5) in file order; 0 for any other i.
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
};
static_assert(sizeof(ConfigData) == 6);

inline constexpr const char* kConfigFileName = "config.dat";

// Up to the first six bytes of the file in the current folder; options the file
// does not hold (all of them without a file) read as 0.
ConfigData ReadConfigData();

// Replaces the file in one step; false leaves the old file as it was.
bool WriteConfigData(const ConfigData& data);
