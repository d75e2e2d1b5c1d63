#pragma once
// The game's sound player: loads WAV and MIDI files as segments and plays them.
// A player that was never made ready refuses every call without a word, which is
// how the sound options take effect. The caller owns the segments in its own slots.
#include <cstdint>
#include <memory>

#include "platform/sound/sound_service.h"

namespace plat {
class Window;
}

enum class AudioResult { Ok, Failed };

class Audio final {
 public:
  Audio();
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  virtual bool PlaySegment(plat::SoundSegment* segment, std::uint32_t flags,
                           std::unique_ptr<plat::SoundState>* state, plat::SoundPath* audioPath);
  virtual bool InitAudio(plat::Window* const* window);
  virtual bool LoadSegment(std::unique_ptr<plat::SoundSegment>* slot, const char* fileName);
  virtual bool LoadMidi(std::unique_ptr<plat::SoundSegment>* slot, const char* fileName);
  virtual bool Download(std::unique_ptr<plat::SoundSegment>* slot);
  virtual void Unload(std::unique_ptr<plat::SoundSegment>* slot);
  virtual AudioResult Stop(plat::SoundSegment* segment);
  virtual AudioResult StopAll();
  virtual int IsPlaying(plat::SoundSegment* segment);
  virtual int CreateAudioPath(std::unique_ptr<plat::SoundPath>* audioPath);
  virtual bool SetMasterVolume(std::int32_t volume);
  virtual bool SetMasterTempo(float tempo);

  // The program's folder with its trailing separator, in one buffer shared by all
  // players; empty when it cannot be told. There are no other modules to ask about.
  char* GetModuleDirectory(const void* module);

 private:
  void CloseDown();

  std::unique_ptr<plat::SoundPlayer> performance_;
  plat::SoundPath* defaultPath_ = nullptr;  // belongs to the performance
  std::unique_ptr<plat::SoundLoader> loader_;
  bool ready_ = false;
};
