/*
 * Runs the match popups as scheduler tasks. ShowEffect starts a banner task for the match and step
 * banners. For a hit it starts the digit, battle-effect and event-icon tasks at the target's cell
 * and plays the sounds. Each task proc copies its state record out of the task's work area, steps
 * a frame counter by stage, draws under additive blending and copies the record back. The task
 * kills itself after its last stage. The free helpers map a game state, result kind and damage to
 * image indices and sounds.
 */
#include "game/ui/effect_popup.h"

#include "game/battle/one_turn.h"
#include "game/engine/effect_task.h"
#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"

namespace {

// The popups add their colour to the screen; the 2-D states blend by alpha again after.
class AdditiveBlend {
 public:
  // With no device nothing is changed, either here or in the destructor. Copying is deleted so the
  // blend is restored exactly once.
  explicit AdditiveBlend(kvrCResource* game) : device_(game->GetDirectGraphics()->GetDevice()) {
    if (!device_) return;
    device_->SetSourceBlend(plat::BlendFactor::One);
    device_->SetTargetBlend(plat::BlendFactor::One);
  }
  ~AdditiveBlend() {
    if (!device_) return;
    device_->SetSourceBlend(plat::BlendFactor::SourceAlpha);
    device_->SetTargetBlend(plat::BlendFactor::InverseSourceAlpha);
  }
  AdditiveBlend(const AdditiveBlend&) = delete;
  AdditiveBlend& operator=(const AdditiveBlend&) = delete;

 private:
  plat::Device* device_;
};

// Out-of-range values are clamped, for example -12 gives 0 and 300 gives 255.
std::uint8_t Alpha(std::int32_t a) { return static_cast<std::uint8_t>(a < 0 ? 0 : a > 255 ? 255 : a); }

// A task of the popup, or null when every record of the pool is in use: the popup
// is then skipped rather than written into a record that does not exist.
Task* StartTask(TaskProc proc) { return kvrCTask::CreateTask(kPopupPriority, proc); }

// The false result lets ShowEffect drop a whole hit when its first task cannot be made.
bool StartDigit(kvrCResource* game, CGameData* data, float x, float y, std::int16_t digitIndex) {
  Task* t = StartTask(DigitTaskProc);
  if (!t) return false;
  DigitState s{};
  s.game = game;
  s.data = data;
  s.x = x;
  s.y = y;
  s.digitIndex = digitIndex;
  StoreWork(t, s);
  return true;
}

// A unit's effect code shows the battle-effect image one below it; None shows none.
void StartBattleEffect(kvrCResource* game, CGameData* data, float x, float y, skillcode::EffectCode code) {
  if (code == skillcode::EffectCode::None) return;
  const std::int32_t image = static_cast<std::int32_t>(code) - 1;
  Task* t = StartTask(BattleEffectTaskProc);
  if (!t) return;
  BattleEffectState s{};
  s.game = game;
  s.data = data;
  s.x = x;
  s.y = y;
  s.image = static_cast<std::int16_t>(image);
  StoreWork(t, s);
}

void StartEventIcon(kvrCResource* game, CGameData* data, float x, float y) {
  Task* t = StartTask(EventIconTaskProc);
  if (!t) return;
  EventIconState s{};
  s.game = game;
  s.data = data;
  s.x = x;
  s.y = y;
  StoreWork(t, s);
}

// The battle never leaves a negative amount; one would read as no amount.
std::int64_t Amount(std::int32_t damage) { return damage < 0 ? 0 : damage; }

}  // namespace

// Unlisted states get image 0, the same image the match-start banner uses.
std::int16_t StepBannerImage(std::int32_t gameState) {
  switch (gameState) {
    case 1:
    case 7: return 4;
    case 2: return 6;
    case 3: return 5;
    case 4: return 7;
    case 6: return 8;
    default: return 0;
  }
}

// Damage 305: v = 305 gives n 2, v = 30 gives n 3, and v = 3 stops the loop, so three digits. Zero
// or negative damage gives one digit.
std::int16_t HitDigitCount(std::int32_t resultKind, std::int32_t damage) {
  if (resultKind == ResultKind::Miss || resultKind == ResultKind::Nullified) return 1;
  std::int16_t n = 1;
  for (std::int64_t v = Amount(damage); v >= 10; v /= 10) ++n;
  return n;
}

// A miss shows the heal zero and a nullified hit the damage zero. Any other kind uses the heal
// digits for Heal and the damage digits otherwise.
std::int32_t HitDigitImage(std::int32_t resultKind, std::int32_t damage, std::int32_t digitIndex) {
  if (resultKind == ResultKind::Miss) return kHealDigit0;
  if (resultKind == ResultKind::Nullified) return kDamageDigit0;
  const std::int32_t first = resultKind == ResultKind::Heal ? kHealDigit0 : kDamageDigit0;
  const std::int64_t amount = Amount(damage);
  if (amount == 0 || digitIndex < 1) return first;
  std::int64_t place = 1;
  // Damage 305, index 3: place grows to 100, and 305 / 100 % 10 = 3 gives kDamageDigit0 + 3. Place
  // stops growing past the amount, so a place above the top digit reads 0.
  for (std::int32_t i = 1; i < digitIndex && place <= amount; ++i) place *= 10;
  return first + static_cast<std::int32_t>(amount / place % 10);
}

// Drain and Raise share one icon. Kinds not listed get kNoIcon, which ends the icon task at once.
std::int32_t ResultIconImage(std::int32_t resultKind) {
  switch (resultKind) {
    case ResultKind::Miss: return 43;
    case ResultKind::Nullified: return 42;
    case ResultKind::Heal: return 44;
    case ResultKind::Critical: return 45;
    case ResultKind::Both: return 46;
    case ResultKind::BothHalf: return 47;
    case ResultKind::Drain:
    case ResultKind::Raise: return 48;
    default: return kNoIcon;
  }
}

std::int32_t HitSound(std::int32_t resultKind) {
  switch (resultKind) {
    case ResultKind::Heal: return kSndDecide11;
    case ResultKind::Miss: return kSndSword1;
    case ResultKind::Nullified: return kSndReflect;
    default: return kSndSword;
  }
}

void CEffectTask::ShowEffect(std::int32_t type, CGameData* gameData, kvrCResource* game) {
  if (!game || !gameData) return;
  // The three match banners map to images 0, 1 and 2. A step banner picks its image from the
  // current game state.
  if (type >= kEffectMatchStart && type <= kEffectStepBanner) {
    Task* t = StartTask(BannerTaskProc);
    if (!t) return;
    BannerState s{};
    s.game = game;
    s.data = gameData;
    s.image = type == kEffectStepBanner ? StepBannerImage(gameData->GameState)
                                        : static_cast<std::int16_t>(type - kEffectMatchStart);
    StoreWork(t, s);
    // The sound plays only when the banner task was created.
    game->PlaySound(kSndDecide4);
    return;
  }
  if (type != kEffectHit) return;
  const CCard* unit = gameData->GetCurrentUnit();
  const CCard* target = unit ? unit->GetTarget() : nullptr;
  if (!target) return;
  const int r = target->GetRow(), c = target->GetCol();
  // Row 1, col 2 gives x = 70 + 30 + 160 = 260 and y = 40 + 200 - 80 = 160.
  const auto x = static_cast<float>(r * 70 + 30 + c * 80);
  const auto y = static_cast<float>(r * 40 + 200 - c * 40);
  const std::int32_t kind = gameData->GetResultKind();
  // The first digit task gets the most significant place and starts the lower places itself.
  // Without it, no sound or other popup follows.
  if (!StartDigit(game, gameData, x, y, HitDigitCount(kind, gameData->GetDamage()))) return;
  game->PlaySound(HitSound(kind));
  StartBattleEffect(game, gameData, x, y, gameData->GetDefenderEffect());
  StartBattleEffect(game, gameData, x, y, gameData->GetAttackerEffect());
  StartEventIcon(game, gameData, x, y);
}

// Over 20 frames the alpha rises from 0 at counter 20 to 255 at counter 10, then falls to 25 at
// counter 1. The image is centred across the screen and lifted 80 px above centre. A missing image
// skips the drawing but the counter still runs.
int BannerTaskProc(Task* task) {
  BannerState s = LoadWork<BannerState>(task);
  // Unlike the hit popups, the first call falls through and draws at once.
  if (task->GetPhase() == kPopupFirstCall) {
    s.counter = 20;
    task->SetPhase(kPopupRunning);
  }
  if (task->GetPhase() == kPopupRunning) {
    const std::int32_t a = s.counter < 10 ? s.counter * 255 / 10 : 255 - (s.counter - 10) * 255 / 10;
    if (const CResItem* item = s.game->GetImage(kArcPhaseEffect, s.image)) {
      const float x = (static_cast<float>(kScreenWidth) - static_cast<float>(item->GetImageWidth())) / 2;
      const float y =
          (static_cast<float>(kScreenHeight) - static_cast<float>(item->GetImageHeight())) / 2 - 80;
      AdditiveBlend blend(s.game);
      s.game->DrawTexture(item, x, y, Alpha(a));
    }
    if (--s.counter <= 0) {
      task->SetPhase(kPopupFinished);
      task->Kill();
    }
    StoreWork(task, s);
    return 0;
  }
  // A banner task in any other stage is ended.
  task->Kill();
  return 0;
}

namespace {

// The stages the hit popups share: the first call sets the counter and draws nothing,
// stage 255 ends the task; `step` runs the others and returns false for a stage it
// does not know, which ends the task too.
template <class State, class Step>
int RunHitPopup(Task* task, int startCounter, Step step) {
  // The record is a copy, so step's changes persist only through the StoreWork below. A stage set
  // to finished ends the task on the next call, without drawing.
  State s = LoadWork<State>(task);
  if (task->GetPhase() == kPopupFirstCall) {
    s.counter = static_cast<decltype(s.counter)>(startCounter);
    task->SetPhase(kPopupRunning);
  } else if (task->GetPhase() == kPopupFinished || !step(task, s)) {
    task->Kill();
  }
  StoreWork(task, s);
  return 0;
}

}  // namespace

int DigitTaskProc(Task* task) {
  // While running, the digit rises and brightens as the counter drops from 19 to 11, for example
  // alpha 12 at 19 and 114 at 11. It then starts the next lower digit 20 px to its right. In the
  // fading stage it fades in place from 127 at 10 to 0, then finishes.
  return RunHitPopup<DigitState>(task, 20, [](Task* t, DigitState& s) {
    const float sx = s.x + s.game->ScrollX, sy = s.y + s.game->ScrollY;
    const CResItem* image = s.game->GetImage(
        kArcNumbers, HitDigitImage(s.data->GetResultKind(), s.data->GetDamage(), s.digitIndex));
    if (t->GetPhase() == kPopupRunning) {
      if (s.counter > 0) --s.counter;
      AdditiveBlend blend(s.game);
      s.game->DrawTexture(image, sx + 40, sy + (2 * s.counter - 20) - 30, Alpha((20 - s.counter) * 255 / 20));
      if (s.counter <= 11) {
        // If no task is free, the lower digits are dropped.
        if (s.digitIndex > 1)
          StartDigit(s.game, s.data, s.x + 20, s.y, static_cast<std::int16_t>(s.digitIndex - 1));
        t->SetPhase(kPopupFading);
      }
      return true;
    }
    if (t->GetPhase() != kPopupFading) return false;
    if (s.counter == 0) {
      t->SetPhase(kPopupFinished);
      return true;
    }
    --s.counter;
    AdditiveBlend blend(s.game);
    s.game->DrawTexture(image, sx + 40, sy - 30, Alpha(s.counter * 255 / 20));
    return true;
  });
}

int EventIconTaskProc(Task* task) {
  // Over 40 frames the icon fades in from 0 at counter 40 to 255 at counter 20, then out to 12 at
  // counter 1. It sits 20 px left of and 30 px above the cell.
  return RunHitPopup<EventIconState>(task, 40, [](Task* t, EventIconState& s) {
    if (t->GetPhase() != kPopupRunning) return false;
    const std::int32_t icon = ResultIconImage(s.data->GetResultKind());
    if (icon == kNoIcon || s.counter <= 0) {
      t->SetPhase(kPopupFinished);
      return true;
    }
    const std::int32_t a = s.counter >= 20 ? (40 - s.counter) * 255 / 20 : s.counter * 255 / 20;
    AdditiveBlend blend(s.game);
    s.game->DrawTexture(s.game->GetImage(kArcNumbers, icon), s.x + s.game->ScrollX - 20,
                        s.y + s.game->ScrollY - 30, Alpha(a));
    --s.counter;
    return true;
  });
}

int BattleEffectTaskProc(Task* task) {
  return RunHitPopup<BattleEffectState>(task, 20, [](Task* t, BattleEffectState& s) {
    if (t->GetPhase() != kPopupRunning) return false;
    // The counter drops before drawing, so the drawn frames are counters 19 to 1. Alpha is 26 at
    // 19, 255 at 10 and 25 at 1; the frame where the counter reaches 0 draws nothing.
    if (--s.counter <= 0) {
      t->SetPhase(kPopupFinished);
      return true;
    }
    const std::int32_t a = s.counter <= 10 ? s.counter * 255 / 10 : 255 - (s.counter - 10) * 255 / 10;
    AdditiveBlend blend(s.game);
    s.game->DrawTextureScaled(s.game->GetImage(kArcBattleEffect, s.image), s.x + s.game->ScrollX + 40,
                              s.y + s.game->ScrollY + 20, Alpha(a), 1, 1);
    return true;
  });
}
