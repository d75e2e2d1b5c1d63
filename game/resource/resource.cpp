/*
 * Fills in the resource layer's file tables and loads them: the constructor binds each archive to
 * its path, InitResource loads every archive and then the sounds and music, and ReleaseResource
 * unloads the sounds and music. Each table is indexed by the header's ArchiveNo, SoundNo and
 * MusicNo numbers, so its order must match theirs.
 */
#include "game/resource/resource.h"

#include "game/engine/log_file.h"

const char* const kArchivePaths[kArchiveCount] = {
    "resource\\card.tpk",         "resource\\map.tpk",       "resource\\charactor.tpk",
    "resource\\mapcharactor.tpk", "resource\\bg.tpk",        "resource\\castle.tpk",
    "resource\\mapcastle.tpk",    "resource\\resbox.tpk",    "resource\\sys.tpk",
    "resource\\numbers.tpk",      "resource\\deckmake2.tpk", "resource\\bat_ef.tpk",
    "resource\\phase_effect.tpk",
};

const char* const kSoundFiles[kSoundCount] = {
    "wave\\decide9.wav", "wave\\decide2.wav",  "wave\\cursor5.wav", "wave\\cancel3.wav", "wave\\decide1.wav",
    "wave\\decide4.wav", "wave\\status1.wav",  "wave\\status2.wav", "wave\\sword.wav",   "wave\\sword1.wav",
    "wave\\reflect.wav", "wave\\decide11.wav", "wave\\fire.wav",
};

const char* const kMusicFiles[kMusicCount] = {
    "midi\\infinitdreme_gm.mid",
    "midi\\roi_de_noir.mid",
    "midi\\heart_breaker_gm.mid",
};

// Entry i is built from kArchivePaths[i]; a new archive needs an entry here as well as in the path
// table and the enum.
kvrCResource::kvrCResource()
    : Archives{CResList(kArchivePaths[0]), CResList(kArchivePaths[1]),  CResList(kArchivePaths[2]),
               CResList(kArchivePaths[3]), CResList(kArchivePaths[4]),  CResList(kArchivePaths[5]),
               CResList(kArchivePaths[6]), CResList(kArchivePaths[7]),  CResList(kArchivePaths[8]),
               CResList(kArchivePaths[9]), CResList(kArchivePaths[10]), CResList(kArchivePaths[11]),
               CResList(kArchivePaths[12])} {}

kvrCResource::~kvrCResource() = default;

// The first archive that fails stops the load with false, leaving later archives and every sound
// and piece of music unloaded, while earlier archives stay loaded. A sound or music file that
// fails is only skipped, and the result stays true.
bool kvrCResource::InitResource() {
  for (CResList& archive : Archives) {
    if (!archive.LoadAll(GetDirectGraphics())) return false;
  }
  LogEntry("　■ Complete InitResource.");
  for (int i = 0; i < kSoundCount; ++i) {
    if (EffectPlayer.LoadSegment(&SoundEffects[i], kSoundFiles[i])) EffectPlayer.Download(&SoundEffects[i]);
  }
  LogEntry("　■ Complete LoadSounds.");
  for (int i = 0; i < kMusicCount; ++i) {
    if (MusicPlayer.LoadMidi(&MusicSegments[i], kMusicFiles[i])) MusicPlayer.Download(&MusicSegments[i]);
  }
  LogEntry("　■ Complete LoadMidis.");
  return true;
}

void kvrCResource::ReleaseResource() {
  // Each slot is unloaded from its player before its segment is freed by reset; the archives are
  // left as they are.
  for (auto& slot : SoundEffects) {
    EffectPlayer.Unload(&slot);
    slot.reset();
  }
  for (auto& slot : MusicSegments) {
    MusicPlayer.Unload(&slot);
    slot.reset();
  }
  LogEntry("　■ Complete ReleaseResource.");
}

void kvrCResource::PlaySound(std::int32_t number) {
  if (number < 0 || number >= kSoundCount) return;
  EffectPlayer.PlaySegment(SoundEffects[number].get(), 0, nullptr, nullptr);
}

CResItem* kvrCResource::GetImage(std::int32_t archive, std::int32_t index) {
  // An archive number out of range gives null; an index out of range is left to GetItem.
  if (archive < 0 || archive >= kArchiveCount) return nullptr;
  return Archives[archive].GetItem(index);
}
