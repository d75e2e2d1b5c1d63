#pragma once
// The middle layer of the game object: the glyph font, the 13 image archives, the sound
// effects and music with their players, and the fields of the screen and match interface
// that the widgets, the frame and the turn-phase sequencer share.
#include <cstdint>
#include <memory>

#include "game/audio/audio.h"
#include "game/engine/font.h"
#include "game/engine/graphics.h"
#include "game/engine/res_list.h"
#include "platform/sound/sound_service.h"

class CWidget;
class CCard;
class CSkill;

// The game's client area, which the back buffer and every screen are laid out on.
inline constexpr std::int32_t kScreenWidth = 800;
inline constexpr std::int32_t kScreenHeight = 600;

// Archive numbers.
enum ArchiveNo : std::int32_t {
  kArcCard = 0,
  kArcMap = 1,
  kArcCharactor = 2,
  kArcMapCharactor = 3,
  kArcBg = 4,
  kArcCastle = 5,
  kArcMapCastle = 6,
  kArcResBox = 7,
  kArcSys = 8,
  kArcNumbers = 9,
  kArcDeckMake = 10,
  kArcBattleEffect = 11,
  kArcPhaseEffect = 12,
  kArchiveCount = 13,
};

// Sound numbers; a widget or popup names its sound by one of these, 999 meaning none.
enum SoundNo : std::int32_t {
  kSndDecide9 = 0,
  kSndDecide2 = 1,
  kSndCursor5 = 2,
  kSndCancel3 = 3,
  kSndDecide1 = 4,
  kSndDecide4 = 5,
  kSndStatus1 = 6,
  kSndStatus2 = 7,
  kSndSword = 8,
  kSndSword1 = 9,
  kSndReflect = 10,
  kSndDecide11 = 11,
  kSndFire = 12,
  kSoundCount = 13,
  kSndNone = 999,
};

// Music numbers.
enum MusicNo : std::int32_t {
  kMusicOutsideMatch = 0,
  kMusicUnused = 1,
  kMusicMatch = 2,
  kMusicCount = 3,
};

extern const char* const kArchivePaths[kArchiveCount];
extern const char* const kSoundFiles[kSoundCount];
extern const char* const kMusicFiles[kMusicCount];

class kvrCResource : public kvrCGraphics {
 public:
  kvrCResource();
  ~kvrCResource() override;

  bool InitResource();
  void ReleaseResource();

  // Plays sound effect `number` on the effect player; a number outside the table (999
  // included) or a sound that did not load is silent.
  void PlaySound(std::int32_t number);
  // The texture item `index` of archive `archive`, or null.
  CResItem* GetImage(std::int32_t archive, std::int32_t index);

  kvrCFont Font;
  float ScrollX = 0;
  float ScrollY = 0;
  CWidget* HeldCard = nullptr;
  std::int32_t Phase = 0;
  std::int32_t PhaseCounter = 0;
  std::int16_t PoolListOffset = 0;
  std::int16_t DeckListOffset = 0;
  std::int16_t ListPageSize = 0;
  std::int32_t DeckTab = 0;
  std::int32_t CommandMode = 0;
  const CCard* DetailCard = nullptr;
  const CSkill* DetailSkill = nullptr;
  bool DetailPinned = false;
  bool HotSeat = false;
  bool SecondPlayerActing = false;
  CResList Archives[kArchiveCount];
  std::unique_ptr<plat::SoundSegment> SoundEffects[kSoundCount];
  Audio EffectPlayer;
  std::unique_ptr<plat::SoundSegment> MusicSegments[kMusicCount];
  Audio MusicPlayer;
};
