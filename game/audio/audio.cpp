/*
 * Wraps the platform sound service for the game. InitAudio makes a player, opens it, takes its
 * default path and makes a loader rooted at the current folder, and sets ready_ only when every
 * step succeeds. Each other method first tests ready_, so before a successful InitAudio, or after
 * a failed one, calls return false, Failed or 0, or do nothing. Loaded segments go into slots the
 * caller owns, and the player is handed them by reference to download, play, stop and unload them.
 * CloseDown, run by the destructor and at the start of InitAudio, tears everything down in a fixed
 * order.
 */
#include "game/audio/audio.h"

#include <cstring>
#include <string>

#include "config/error_caption.h"
#include "game/engine/log_file.h"
#include "platform/dialog/message_box.h"
#include "platform/files.h"
#include "platform/program_file.h"
#include "platform/text.h"

namespace {

// The path buffers the loader was built around: 259 characters and the terminator.
constexpr std::size_t kPathChars = 260;

// Counts characters, not bytes: a lead byte and its trail byte count as one. For "a", a two-byte
// character and "b", the count is 3.
std::size_t CharacterCount(const char* text) {
  std::size_t count = 0;
  for (const char* p = text; *p; ++p, ++count) {
    // The skip happens only when the next byte is not the terminator, so a lone lead byte at the
    // end counts once and the loop never steps past the null.
    if (plat::IsLeadByte(*p) && p[1]) ++p;
  }
  return count;
}

}  // namespace

Audio::Audio() = default;

Audio::~Audio() { CloseDown(); }

bool Audio::PlaySegment(plat::SoundSegment* segment, std::uint32_t /*flags*/,
                        std::unique_ptr<plat::SoundState>* state, plat::SoundPath* audioPath) {
  // Every segment starts as the primary one, so no flag changes how it plays.
  if (!ready_ || !segment) return false;
  std::unique_ptr<plat::SoundState> started = performance_->Play(*segment, audioPath);
  if (!started) return false;
  // With a null state pointer, the started state is destroyed when the call returns.
  if (state) *state = std::move(started);
  return true;
}

bool Audio::InitAudio(plat::Window* const* /*window*/) {
  CloseDown();  // a second call starts over rather than mixing old and new objects
  performance_ = plat::GetSound().CreatePlayer();
  // A failure here or below returns with ready_ still false, so every other call keeps refusing
  // until a later InitAudio succeeds.
  if (!performance_) {
    LogEntry("ERROR!! Audio::パフォーマンスの作成に失敗しました！");
    return false;
  }
  if (!performance_->Open()) {
    LogEntry("ERROR!! Audio::パフォーマンスの初期化に失敗しました！");
    return false;
  }
  defaultPath_ = performance_->DefaultPath();
  if (!defaultPath_) {
    LogEntry("ERROR!! Audio::オーディオパスの取得に失敗しました！");
    return false;
  }
  loader_ = plat::GetSound().CreateLoader();
  if (!loader_) {
    LogEntry("ERROR!! Audio::ローダーの作成に失敗しました！");
    return false;
  }
  const std::string folder = plat::GetFiles().CurrentFolder();
  // The folder must be non-empty and at most 259 characters; otherwise InitAudio fails without a
  // log entry.
  if (folder.empty() || folder.size() >= kPathChars) return false;
  if (!loader_->SetSearchFolder(folder)) return false;
  LogEntry("　■ Complete InitAudio.");
  ready_ = true;
  return true;
}

bool Audio::LoadSegment(std::unique_ptr<plat::SoundSegment>* slot, const char* fileName) {
  if (!ready_) return false;
  // A null name is read as empty so that CharacterCount always has a string to walk.
  if (!fileName) fileName = "";
  std::unique_ptr<plat::SoundSegment> loaded;
  // A name of 260 characters or more never reaches the loader, so loaded stays empty and the
  // failure path below logs it and shows the warning box.
  if (CharacterCount(fileName) < kPathChars) loaded = loader_->Load(fileName);
  // The slot is overwritten even when loading failed, which drops whatever segment it held. With a
  // null slot, a loaded segment is destroyed and the call reports failure.
  if (slot) *slot = std::move(loaded);
  if (slot && *slot) return true;
  LogEntry("ERROR!! Audio::セグメントのロードに失敗!\n", "file::", fileName);
  plat::ShowMessageBox("Audioファイルの読み込みに失敗しました！", kErrorCaption, plat::BoxIcon::Warning);
  return false;
}

bool Audio::LoadMidi(std::unique_ptr<plat::SoundSegment>* slot, const char* fileName) {
  // LoadSegment returns true only when slot and *slot are both set, so the dereference below has a
  // segment.
  if (!ready_ || !LoadSegment(slot, fileName)) return false;
  return (*slot)->MarkStandardMidi();
}

bool Audio::Download(std::unique_ptr<plat::SoundSegment>* slot) {
  if (!ready_) return false;
  // An empty or null slot counts as downloaded.
  if (!slot || !*slot) return true;
  return performance_->Download(**slot);
}

void Audio::Unload(std::unique_ptr<plat::SoundSegment>* slot) {
  if (ready_ && slot && *slot) performance_->Unload(**slot);
}

AudioResult Audio::Stop(plat::SoundSegment* segment) {
  if (!ready_ || !segment) return AudioResult::Failed;
  return performance_->Stop(*segment) ? AudioResult::Ok : AudioResult::Failed;
}

AudioResult Audio::StopAll() {
  if (!ready_) return AudioResult::Failed;
  return performance_->StopAll() ? AudioResult::Ok : AudioResult::Failed;
}

int Audio::IsPlaying(plat::SoundSegment* segment) {
  if (!ready_ || !segment) return 0;
  return performance_->IsPlaying(*segment) ? 1 : 0;
}

int Audio::CreateAudioPath(std::unique_ptr<plat::SoundPath>* audioPath) {
  if (!ready_ || !audioPath) return 0;
  *audioPath = performance_->CreatePath();
  return *audioPath ? 1 : 0;
}

bool Audio::SetMasterVolume(std::int32_t volume) { return ready_ && performance_->SetMasterVolume(volume); }

bool Audio::SetMasterTempo(float tempo) { return ready_ && performance_->SetMasterTempo(tempo); }

char* Audio::GetModuleDirectory(const void* /*module*/) {
  static char folder[256];
  std::memset(folder, 0, sizeof folder);
  // A path that does not fit would leave a wrong folder behind, so it gives none.
  const std::string file = plat::ProgramFile();
  // For a path of 256 bytes or more, the zeroed buffer is returned as the empty answer.
  if (file.size() >= sizeof folder) return folder;
  const std::size_t cut = file.rfind('/');
  // Copies up to and including the last '/', so "/opt/game/run" gives "/opt/game/". A path with no
  // '/' gives an empty buffer. Because the size is below 256, cut + 1 is at most 255 and the
  // zeroed tail ends the string.
  if (cut != std::string::npos) std::memcpy(folder, file.data(), cut + 1);
  return folder;
}

// The player is closed before the loader goes. The path pointer, which the player owns, is cleared
// before the player is destroyed so that it never points into a freed player.
void Audio::CloseDown() {
  if (performance_) performance_->Close();
  loader_.reset();
  defaultPath_ = nullptr;
  performance_.reset();
  ready_ = false;
}
