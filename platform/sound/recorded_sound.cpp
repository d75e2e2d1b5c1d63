/*
 * A headless sound service that only keeps records. The service, every player, loader and segment
 * share one State, which holds the record list, the current frame, the failure to inject, and one
 * playing slot per player. A loader reads and checks a file and hands back a Segment that knows
 * its game file name and whether it is MIDI. A Player must be opened before anything else works;
 * each call then writes a Record and moves the player's slot in State. The test drives failures
 * and frames and reads records back through the service's own methods.
 */
#include "platform/sound/recorded_sound.h"

#include "platform/sound/sound_file.h"

namespace plat {

template <>
SoundService& ServiceSlot<SoundService>::Default() {
  // Until an executable installs the desktop service, nothing is heard.
  return LastingDefault<RecordedSound>();
}

// Fail sets one failing step at a time, and a later call replaces it.
struct RecordedSound::State {
  Failure failure = Failure::None;
  bool failDownload = false;
  std::uint32_t frame = 0;
  std::vector<Record> records;
  // Indexed by player number; CreatePlayer adds a slot and none is ever removed, so a player's
  // number always stays a valid index.
  std::vector<const Segment*> playing;  // by player; null: silent

  // Each record takes the frame from the latest SetFrame, or 0 before any call.
  void Add(Action action, int player, const std::string& file) {
    records.push_back({action, player, file, frame});
  }
  // Runs from the segment's destructor, so a deleted segment stops wherever it plays without a
  // Stop record, and Playing never reads a freed pointer.
  void Forget(const Segment* segment) {
    for (const Segment*& p : playing) {
      if (p == segment) p = nullptr;
    }
  }
};

// Holds State by shared pointer so its destructor can still clear slots after the service object
// is gone.
class RecordedSound::Segment final : public SoundSegment {
 public:
  Segment(std::shared_ptr<State> state, std::string file, bool midi)
      : state_(std::move(state)), file_(std::move(file)), midi_(midi) {}
  ~Segment() override { state_->Forget(this); }
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;
  // Only reports what the loader saw; a wave answers false and nothing changes.
  bool MarkStandardMidi() override { return midi_; }
  const std::string& File() const { return file_; }
  bool Midi() const { return midi_; }

 private:
  std::shared_ptr<State> state_;
  std::string file_;
  bool midi_;
};

// Carries only the creating player's number, which Play checks.
class RecordedSound::Path final : public SoundPath {
 public:
  explicit Path(int player) : player_(player) {}
  int Player() const { return player_; }

 private:
  int player_;
};

class RecordedSound::Player final : public SoundPlayer {
 public:
  Player(std::shared_ptr<State> state, int number)
      : state_(std::move(state)), number_(number), own_(number) {}
  ~Player() override { Close(); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // A player opens once: a second Open fails, and so does one after Close.
  bool Open() override {
    if (open_ || closed_ || state_->failure == Failure::Open) return false;
    open_ = true;
    return true;
  }
  SoundPath* DefaultPath() override {
    return open_ && state_->failure != Failure::DefaultPath ? &own_ : nullptr;
  }

  bool Download(SoundSegment& segment) override {
    auto* s = dynamic_cast<Segment*>(&segment);
    // The cast fails for a segment that came from another service, which is refused.
    if (!open_ || !s || state_->failDownload) return false;
    state_->Add(Action::Download, number_, s->File());
    return true;
  }
  void Unload(SoundSegment& segment) override {
    if (auto* s = dynamic_cast<Segment*>(&segment); open_ && s)
      state_->Add(Action::Unload, number_, s->File());
  }

  std::unique_ptr<SoundState> Play(SoundSegment& segment, SoundPath* path) override {
    auto* s = dynamic_cast<Segment*>(&segment);
    // A null path means the player's own path; a path from another service casts to null and is
    // refused.
    auto* p = path ? dynamic_cast<Path*>(path) : &own_;
    if (!open_ || !s || !p || p->Player() != number_) return nullptr;
    // Only one MIDI piece plays across all players: if player 0 plays a.mid and player 1 then
    // plays b.mid, Playing(0) turns empty and Playing(1) gives "b.mid". Wave segments leave other
    // players alone.
    if (s->Midi()) {
      for (const Segment*& other : state_->playing) {
        if (other && other->Midi()) other = nullptr;
      }
    }
    Now() = s;
    state_->Add(Action::Play, number_, s->File());
    return std::make_unique<SoundState>(&segment);
  }

  // Compares addresses, so a different segment loaded from the same file is not playing.
  bool IsPlaying(const SoundSegment& segment) override { return open_ && Now() == &segment; }

  // Recorded even when this segment was not the one playing; the slot is cleared only when it was.
  bool Stop(const SoundSegment& segment) override {
    auto* s = dynamic_cast<const Segment*>(&segment);
    if (!open_ || !s) return false;
    if (Now() == s) Now() = nullptr;
    state_->Add(Action::Stop, number_, s->File());
    return true;
  }
  bool StopAll() override {
    if (!open_) return false;
    Now() = nullptr;
    state_->Add(Action::StopAll, number_, std::string());
    return true;
  }

  std::unique_ptr<SoundPath> CreatePath() override {
    return open_ ? std::make_unique<Path>(number_) : nullptr;
  }
  bool SetMasterVolume(std::int32_t) override { return open_; }
  bool SetMasterTempo(float) override { return open_; }

  // Writes no record; closed_ keeps Open from succeeding again, and the destructor runs this too.
  void Close() override {
    if (!open_) return;
    Now() = nullptr;
    open_ = false;
    closed_ = true;
  }

 private:
  // A reference into the vector, taken afresh on each call.
  const Segment*& Now() { return state_->playing[static_cast<std::size_t>(number_)]; }

  std::shared_ptr<State> state_;
  const int number_;
  Path own_;
  bool open_ = false;
  bool closed_ = false;
};

class RecordedSound::Loader final : public SoundLoader {
 public:
  // Enough for any piece of music; a wave's first bytes are all that is looked at.
  static constexpr std::size_t kReadLimit = std::size_t{64} << 20;
  explicit Loader(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // On failure the previous folder stays; before any success the folder is empty and names are
  // taken alone.
  bool SetSearchFolder(const std::string& folder) override {
    if (state_->failure == Failure::SearchFolder || !IsSoundFolder(folder)) return false;
    folder_ = folder;
    return true;
  }
  // The segment keeps the name as the game gave it, not the native path, so records show game
  // names; a MIDI file that fails the full check gives null.
  std::unique_ptr<SoundSegment> Load(std::string_view fileName) override {
    std::vector<std::uint8_t> bytes;
    if (!ReadSoundFile(SoundFilePath(folder_, fileName), bytes, kReadLimit)) return nullptr;
    const SoundFileKind kind = LoadableSoundFileKind(bytes);
    if (kind == SoundFileKind::Unknown) return nullptr;
    return std::make_unique<Segment>(state_, std::string(fileName), kind == SoundFileKind::Midi);
  }

 private:
  std::shared_ptr<State> state_;
  std::string folder_;
};

RecordedSound::RecordedSound() : state_(std::make_shared<State>()) {}

// The new player's number is the index of its new slot: the first is 0, the next 1. A refused
// creation adds no slot.
std::unique_ptr<SoundPlayer> RecordedSound::CreatePlayer() {
  if (state_->failure == Failure::CreatePlayer) return nullptr;
  state_->playing.push_back(nullptr);
  return std::make_unique<Player>(state_, static_cast<int>(state_->playing.size()) - 1);
}

std::unique_ptr<SoundLoader> RecordedSound::CreateLoader() {
  if (state_->failure == Failure::CreateLoader) return nullptr;
  return std::make_unique<Loader>(state_);
}

void RecordedSound::Fail(Failure step) { state_->failure = step; }
void RecordedSound::FailDownloads(bool fail) { state_->failDownload = fail; }
void RecordedSound::SetFrame(std::uint32_t frame) { state_->frame = frame; }
const std::vector<RecordedSound::Record>& RecordedSound::Records() const { return state_->records; }

std::vector<RecordedSound::Record> RecordedSound::Of(Action action) const {
  std::vector<Record> out;
  for (const Record& r : state_->records) {
    if (r.action == action) out.push_back(r);
  }
  return out;
}

// An out-of-range number reads as silent rather than failing.
std::string RecordedSound::Playing(int player) const {
  if (player < 0 || static_cast<std::size_t>(player) >= state_->playing.size()) return std::string();
  const Segment* s = state_->playing[static_cast<std::size_t>(player)];
  return s ? s->File() : std::string();
}

// Clears the slot without a record, as if the piece ended by itself; out-of-range numbers are
// ignored.
void RecordedSound::Finish(int player) {
  if (player >= 0 && static_cast<std::size_t>(player) < state_->playing.size()) {
    state_->playing[static_cast<std::size_t>(player)] = nullptr;
  }
}

}  // namespace plat
