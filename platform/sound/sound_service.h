#pragma once
// Sound: players that each own a mixer channel on one shared output device, a
// loader for WAV and MIDI files, and the segments it loads. A player plays one
// segment at a time; starting another replaces it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/service.h"

namespace plat {

// A loaded sound effect or piece of music. Deleting it stops it wherever it plays.
class SoundSegment {
 public:
  virtual ~SoundSegment() = default;
  // Asks the segment to play as a standard MIDI file; wave data refuses.
  [[nodiscard]] virtual bool MarkStandardMidi() = 0;
};

// Where a player's wave sounds come out: a channel of its own.
class SoundPath {
 public:
  virtual ~SoundPath() = default;
};

// Handed back for a segment that was started; whoever asked for it owns it.
class SoundState {
 public:
  explicit SoundState(const SoundSegment* segment) : segment_(segment) {}
  const SoundSegment* Segment() const { return segment_; }

 private:
  const SoundSegment* segment_;
};

class SoundLoader {
 public:
  virtual ~SoundLoader() = default;
  // The native folder that file names are relative to.
  [[nodiscard]] virtual bool SetSearchFolder(const std::string& folder) = 0;
  // `fileName` is a game path ('\' separators); nullptr when it is missing or not WAV or MIDI.
  virtual std::unique_ptr<SoundSegment> Load(std::string_view fileName) = 0;
};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Joins the shared output device and takes the player's own channel.
  [[nodiscard]] virtual bool Open() = 0;
  // The player's own channel; nullptr before Open.
  virtual SoundPath* DefaultPath() = 0;
  [[nodiscard]] virtual bool Download(SoundSegment& segment) = 0;
  virtual void Unload(SoundSegment& segment) = 0;
  // Starts the segment in place of what the player was playing; a null path is the
  // player's own. nullptr when it cannot be started.
  virtual std::unique_ptr<SoundState> Play(SoundSegment& segment, SoundPath* path) = 0;
  // True only while this segment is the one the player is playing.
  virtual bool IsPlaying(const SoundSegment& segment) = 0;
  [[nodiscard]] virtual bool Stop(const SoundSegment& segment) = 0;
  [[nodiscard]] virtual bool StopAll() = 0;
  // Another channel of this player's own.
  virtual std::unique_ptr<SoundPath> CreatePath() = 0;
  // Hundredths of a decibel; 0 is full volume.
  [[nodiscard]] virtual bool SetMasterVolume(std::int32_t volume) = 0;
  [[nodiscard]] virtual bool SetMasterTempo(float factor) = 0;
  // Stops the player and leaves the device; it is not opened again.
  virtual void Close() = 0;
};

class SoundService {
 public:
  virtual ~SoundService() = default;
  virtual std::unique_ptr<SoundPlayer> CreatePlayer() = 0;
  virtual std::unique_ptr<SoundLoader> CreateLoader() = 0;
};

template <>
SoundService& ServiceSlot<SoundService>::Default();

inline SoundService& GetSound() { return ServiceSlot<SoundService>::Get(); }
using ScopedSound = ScopedService<SoundService>;

}  // namespace plat
