#pragma once
// The popups of a match: banners over the screen and, after each hit, the result at
// the target's cell. They are tasks, not widgets; each draws with additive blending.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "game/engine/task_scheduler.h"

class kvrCResource;
class CGameData;

// The types CEffectTask::ShowEffect takes.
enum EffectType : std::int32_t {
  kEffectMatchStart = 1,
  kEffectMatchWon = 2,
  kEffectMatchLost = 3,
  kEffectStepBanner = 4,
  kEffectHit = 5,
};

// Stages of a popup task; 0 is the first call, 255 the last.
constexpr std::uint8_t kPopupFirstCall = 0;
constexpr std::uint8_t kPopupRunning = 1;
constexpr std::uint8_t kPopupFading = 3;
constexpr std::uint8_t kPopupFinished = 255;

// Every popup task runs at this priority, so a hit's tasks run in creation order.
constexpr std::uint8_t kPopupPriority = 255;

// Numbers archive: digits of damage, digits of healing, result icons.
constexpr std::int32_t kDamageDigit0 = 21;
constexpr std::int32_t kHealDigit0 = 31;
constexpr std::int32_t kNoIcon = -1;

// The work records of the four callbacks.
struct BannerState {
  kvrCResource* game;
  CGameData* data;
  std::int16_t counter;
  std::int16_t image;
};

struct DigitState {
  kvrCResource* game;
  CGameData* data;
  float x, y;
  std::uint8_t counter;
  // The digit's place: 1 the units, counting up to the most significant.
  std::int16_t digitIndex;
};

struct EventIconState {
  kvrCResource* game;
  CGameData* data;
  float x, y;
  std::int16_t counter;
};

struct BattleEffectState {
  kvrCResource* game;
  CGameData* data;
  float x, y;
  std::int16_t image;
  std::int16_t counter;
};

template <class State>
State LoadWork(Task* task) {
  static_assert(std::is_trivially_copyable_v<State> && sizeof(State) <= Task::kClearedWork);
  State s;
  std::memcpy(&s, task->GetWork(), sizeof s);
  return s;
}

template <class State>
void StoreWork(Task* task, const State& s) {
  static_assert(std::is_trivially_copyable_v<State> && sizeof(State) <= Task::kClearedWork);
  std::memcpy(task->GetWork(), &s, sizeof s);
}

int BannerTaskProc(Task* task);
int DigitTaskProc(Task* task);
int EventIconTaskProc(Task* task);
int BattleEffectTaskProc(Task* task);

// The phase_effect image of a step banner in this game state.
std::int16_t StepBannerImage(std::int32_t gameState);
// The number of digits a hit shows.
std::int16_t HitDigitCount(std::int32_t resultKind, std::int32_t damage);
// The numbers image of digit `digitIndex` of a hit.
std::int32_t HitDigitImage(std::int32_t resultKind, std::int32_t damage, std::int32_t digitIndex);
// The numbers image of a result's icon, or kNoIcon.
std::int32_t ResultIconImage(std::int32_t resultKind);
// The sound a hit of this kind plays.
std::int32_t HitSound(std::int32_t resultKind);
