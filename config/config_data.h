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
};
static_assert(sizeof(ConfigData) == 6);

inline constexpr const char* kConfigFileName = "config.dat";

// Up to the first six bytes of the file in the current folder; options the file
// does not hold (all of them without a file) read as 0.
ConfigData ReadConfigData();

// Replaces the file in one step; false leaves the old file as it was.
bool WriteConfigData(const ConfigData& data);
