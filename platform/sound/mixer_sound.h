#pragma once
// The desktop sound service over SDL2_mixer. Every player shares one output device,
// opened by the first player and closed after the last. Wave segments are chunks on
// the player's own channel; MIDI segments are the mixer's one music stream, synthesised
// by FluidSynth with the General MIDI soundfont below, so a MIDI piece started by one
// player replaces one that another player was playing.
#include "platform/sound/sound_service.h"

namespace plat {

inline constexpr const char* kGeneralMidiSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MixerSound final : public SoundService {
 public:
  std::unique_ptr<SoundPlayer> CreatePlayer() override;
  std::unique_ptr<SoundLoader> CreateLoader() override;
};

}  // namespace plat
