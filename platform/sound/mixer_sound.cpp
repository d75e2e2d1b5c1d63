#include "platform/sound/mixer_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound/sound_file.h"

namespace plat {
namespace {

constexpr int kRate = 44100;
constexpr int kChunkFrames = 2048;
constexpr int kFirstChannels = 8;

// The one output device. Channels and the music stream are owned by players, named
// by serial number so that a stale owner never matches a new player.
struct Mixer {
  int users = 0;
  std::vector<std::uint32_t> channelOwner;  // 0: free
  const void* musicSegment = nullptr;
  std::uint32_t musicOwner = 0;
  std::uint32_t lastSerial = 0;
};

Mixer& TheMixer() {
  // Never destroyed: players inside the game's static objects leave it at exit.
  static Mixer* mixer = new Mixer;
  return *mixer;
}

void Discard(int, const char*, void*) {}

// The synthesiser writes its own complaints to the standard streams; a file it
// cannot play has already failed to load, so they say nothing the caller does not know.
void SilenceSynthesiser() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
    fluid_set_log_function(level, &Discard, nullptr);
}

bool JoinMixer() {
  Mixer& m = TheMixer();
  if (m.users == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kChunkFrames, nullptr, 0) != 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // Named outright, so that the MIDI sound never depends on what the system defaults to.
    Mix_SetSoundFonts(kGeneralMidiSoundFont);
    SilenceSynthesiser();
    const int wanted = static_cast<int>(m.channelOwner.size());
    Mix_AllocateChannels(wanted > kFirstChannels ? wanted : kFirstChannels);
  }
  ++m.users;
  return true;
}

void LeaveMixer() {
  Mixer& m = TheMixer();
  if (m.users == 0 || --m.users > 0) return;
  Mix_HaltMusic();
  m.musicSegment = nullptr;
  m.musicOwner = 0;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int TakeChannel(std::uint32_t owner) {
  Mixer& m = TheMixer();
  std::size_t ch = 0;
  while (ch < m.channelOwner.size() && m.channelOwner[ch] != 0) ++ch;
  if (ch == m.channelOwner.size()) m.channelOwner.push_back(0);
  m.channelOwner[ch] = owner;
  const int number = static_cast<int>(ch);
  if (m.users > 0 && number >= Mix_AllocateChannels(-1)) Mix_AllocateChannels(number + 1);
  return number;
}

void GiveBackChannel(int ch) {
  Mixer& m = TheMixer();
  if (m.users > 0) Mix_HaltChannel(ch);
  m.channelOwner[static_cast<std::size_t>(ch)] = 0;
}

class MixerSegment final : public SoundSegment {
 public:
  MixerSegment(Mix_Chunk* chunk, Mix_Music* music) : chunk_(chunk), music_(music) {}
  ~MixerSegment() override {
    if (music_) {
      Mixer& m = TheMixer();
      if (m.musicSegment == this) {
        Mix_HaltMusic();
        m.musicSegment = nullptr;
        m.musicOwner = 0;
      }
      Mix_FreeMusic(music_);
    }
    if (chunk_) Mix_FreeChunk(chunk_);  // also halts every channel that plays it
  }
  MixerSegment(const MixerSegment&) = delete;
  MixerSegment& operator=(const MixerSegment&) = delete;

  bool MarkStandardMidi() override { return music_ != nullptr; }
  Mix_Chunk* Chunk() const { return chunk_; }
  Mix_Music* Music() const { return music_; }

 private:
  Mix_Chunk* chunk_;
  Mix_Music* music_;
};

class MixerPath final : public SoundPath {
 public:
  explicit MixerPath(std::uint32_t owner) : owner_(owner), channel_(TakeChannel(owner)) {}
  ~MixerPath() override { GiveBackChannel(channel_); }
  MixerPath(const MixerPath&) = delete;
  MixerPath& operator=(const MixerPath&) = delete;
  std::uint32_t Owner() const { return owner_; }
  int Channel() const { return channel_; }

 private:
  std::uint32_t owner_;
  int channel_;
};

int MixerVolume(std::int32_t hundredthsOfDb) {
  // The mixer cannot amplify, so anything above full volume is full volume.
  if (hundredthsOfDb >= 0) return MIX_MAX_VOLUME;
  const double gain = std::pow(10.0, static_cast<double>(hundredthsOfDb) / 2000.0);
  return static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
}

class MixerPlayer final : public SoundPlayer {
 public:
  MixerPlayer() : serial_(++TheMixer().lastSerial) {}
  ~MixerPlayer() override { Close(); }
  MixerPlayer(const MixerPlayer&) = delete;
  MixerPlayer& operator=(const MixerPlayer&) = delete;

  bool Open() override {
    if (open_ || closed_ || !JoinMixer()) return false;
    open_ = true;
    own_ = std::make_unique<MixerPath>(serial_);
    return true;
  }

  SoundPath* DefaultPath() override { return own_.get(); }

  bool Download(SoundSegment& segment) override { return open_ && dynamic_cast<MixerSegment*>(&segment); }
  void Unload(SoundSegment&) override {}

  std::unique_ptr<SoundState> Play(SoundSegment& segment, SoundPath* path) override {
    auto* s = dynamic_cast<MixerSegment*>(&segment);
    auto* p = path ? dynamic_cast<MixerPath*>(path) : own_.get();
    if (!open_ || !s || !p || p->Owner() != serial_) return nullptr;
    StopEverything();
    if (s->Chunk()) {
      Mix_Volume(p->Channel(), volume_);
      if (Mix_PlayChannel(p->Channel(), s->Chunk(), 0) < 0) return nullptr;
    } else {
      Mix_VolumeMusic(volume_);
      if (Mix_PlayMusic(s->Music(), 0) != 0) return nullptr;
      TheMixer().musicSegment = s;
      TheMixer().musicOwner = serial_;
    }
    return std::make_unique<SoundState>(&segment);
  }

  bool IsPlaying(const SoundSegment& segment) override {
    auto* s = dynamic_cast<const MixerSegment*>(&segment);
    if (!open_ || !s) return false;
    if (s->Music()) return OwnsMusic(s) && Mix_PlayingMusic();
    bool playing = false;
    ForOwnChannels([&](int ch) { playing = playing || (Mix_Playing(ch) && Mix_GetChunk(ch) == s->Chunk()); });
    return playing;
  }

  bool Stop(const SoundSegment& segment) override {
    auto* s = dynamic_cast<const MixerSegment*>(&segment);
    if (!open_ || !s) return false;
    if (s->Music()) {
      if (OwnsMusic(s)) HaltMusic();
    } else {
      ForOwnChannels([&](int ch) {
        if (Mix_GetChunk(ch) == s->Chunk()) Mix_HaltChannel(ch);
      });
    }
    return true;
  }

  bool StopAll() override {
    if (!open_) return false;
    StopEverything();
    return true;
  }

  std::unique_ptr<SoundPath> CreatePath() override {
    if (!open_) return nullptr;
    return std::make_unique<MixerPath>(serial_);
  }

  bool SetMasterVolume(std::int32_t volume) override {
    if (!open_) return false;
    volume_ = MixerVolume(volume);
    ForOwnChannels([&](int ch) { Mix_Volume(ch, volume_); });
    if (TheMixer().musicOwner == serial_) Mix_VolumeMusic(volume_);
    return true;
  }

  // The mixer plays MIDI at the file's own tempo only.
  bool SetMasterTempo(float factor) override { return open_ && factor == 1.0f; }

  void Close() override {
    if (!open_) return;
    StopEverything();
    own_.reset();
    open_ = false;
    closed_ = true;
    LeaveMixer();
  }

 private:
  template <class F>
  void ForOwnChannels(F f) {
    const std::vector<std::uint32_t>& owners = TheMixer().channelOwner;
    for (std::size_t ch = 0; ch < owners.size(); ++ch) {
      if (owners[ch] == serial_) f(static_cast<int>(ch));
    }
  }
  bool OwnsMusic(const MixerSegment* s) const {
    return TheMixer().musicSegment == s && TheMixer().musicOwner == serial_;
  }
  void HaltMusic() {
    Mix_HaltMusic();
    TheMixer().musicSegment = nullptr;
    TheMixer().musicOwner = 0;
  }
  void StopEverything() {
    ForOwnChannels([](int ch) { Mix_HaltChannel(ch); });
    if (TheMixer().musicOwner == serial_) HaltMusic();
  }

  const std::uint32_t serial_;
  bool open_ = false;
  bool closed_ = false;
  std::unique_ptr<MixerPath> own_;
  int volume_ = MIX_MAX_VOLUME;
};

class MixerLoader final : public SoundLoader {
 public:
  bool SetSearchFolder(const std::string& folder) override {
    if (!IsSoundFolder(folder)) return false;
    folder_ = folder;
    return true;
  }

  std::unique_ptr<SoundSegment> Load(std::string_view fileName) override {
    // Decoding converts to the device's format, so a device must be open.
    if (TheMixer().users == 0) return nullptr;
    std::vector<std::uint8_t> bytes;
    // The library takes no more than INT_MAX bytes: a byte past them tells a longer file.
    constexpr std::size_t kReadLimit = static_cast<std::size_t>(INT_MAX) + 1;
    if (!ReadSoundFile(SoundFilePath(folder_, fileName), bytes, kReadLimit) || bytes.size() > INT_MAX) {
      return nullptr;
    }
    // The synthesiser reads a MIDI file only once it plays, and then plays nothing
    // of a damaged one: such a file must fail here, where the caller can tell.
    const SoundFileKind kind = LoadableSoundFileKind(bytes);
    if (kind == SoundFileKind::Unknown) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    if (kind == SoundFileKind::Wave) {
      Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
      return chunk ? std::make_unique<MixerSegment>(chunk, nullptr) : nullptr;
    }
    Mix_Music* music = Mix_LoadMUSType_RW(rw, MUS_MID, 1);
    return music ? std::make_unique<MixerSegment>(nullptr, music) : nullptr;
  }

 private:
  std::string folder_;
};

}  // namespace

std::unique_ptr<SoundPlayer> MixerSound::CreatePlayer() { return std::make_unique<MixerPlayer>(); }
std::unique_ptr<SoundLoader> MixerSound::CreateLoader() { return std::make_unique<MixerLoader>(); }

}  // namespace plat
