/*
 * Tests the popup tasks that CEffectTask::ShowEffect starts, namely banners, rising damage digits,
 * result icons and battle effects. Each check inspects the live task list, the sounds played, the
 * images stored in each task's work state, and the pixels drawn frame by frame. The fixture places
 * an attacker and a target. Each Frame clears the screen and runs the scheduler once, so one Frame
 * is one animation step. Pure lookups for digit images, icons and banner images are checked from
 * tables. The last tests fill every task record to show that a popup then starts nothing.
 */
#include "game/ui/effect_popup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/engine/effect_task.h"
#include "tests/ui/ui_env.h"

namespace {

using kvrtest::ArtColour;
using kvrtest::NearColour;
using kvrtest::Scaled;
using skillcode::EffectCode;

// The callbacks of the live tasks, head first.
std::vector<TaskProc> LiveProcs() {
  std::vector<TaskProc> out;
  // Follows GetNext from the head, so comparisons against this list depend on the order in which
  // tasks were created.
  for (Task* t = kvrCTask::Head(); t; t = t->GetNext()) out.push_back(t->GetCallback());
  return out;
}

// Counts how many live tasks run the given callback.
int Live(TaskProc proc) {
  int n = 0;
  for (TaskProc p : LiveProcs()) n += p == proc;
  return n;
}

struct PopupTest : kvrtest::UiEnv {
  CServant* attacker = nullptr;
  CServant* target = nullptr;

  // The first player's unit at (0, 1) is current and aims at the second player's unit at (1, 4).
  void AimAtTarget() {
    attacker = &AddServant(true, 0, 1);
    target = &AddServant(false, 1, 4);
    ASSERT_TRUE(MakeCurrent(attacker));
    attacker->target = target;
  }
  // The target cell's map position, as the board cells stand.
  static constexpr float kTargetX = 1 * 70 + 30 + 4 * 80, kTargetY = 1 * 40 + 200 - 4 * 40;

  // One frame of the scheduler on a cleared screen.
  void Frame(std::uint32_t background = 0) {
    // Clears the screen to the background before the tasks draw, so any pixel not touched this
    // frame reads as the background.
    BeginFrame(background);
    kvrCTask::TaskCall();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

// Aliases for the four popup callbacks, used to compare against each task's callback.
constexpr TaskProc kBanner = BannerTaskProc, kDigit = DigitTaskProc, kIcon = EventIconTaskProc,
                   kEffect = BattleEffectTaskProc;

// An empty tasks or sounds list means the row expects that ShowEffect starts nothing or plays
// nothing.
struct ShowRow {
  const char* name;
  std::int32_t type;
  std::int32_t gameState = 7;
  bool aimed = true;
  std::int32_t kind = 1, damage = 0;
  EffectCode attackerEffect = EffectCode::None, defenderEffect = EffectCode::None;
  std::vector<TaskProc> tasks = {};
  std::vector<int> sounds = {};
  // Banner: its image; hit: the images of the battle effects, in task order.
  std::vector<int> images = {};
};

TEST_F(PopupTest, EachTypeStartsItsTasksAndSound) {
  const ShowRow rows[] = {
      {.name = "match start", .type = 1, .tasks = {kBanner}, .sounds = {5}, .images = {0}},
      {.name = "match won", .type = 2, .tasks = {kBanner}, .sounds = {5}, .images = {1}},
      {.name = "match lost", .type = 3, .tasks = {kBanner}, .sounds = {5}, .images = {2}},
      {.name = "step draw", .type = 4, .gameState = 2, .tasks = {kBanner}, .sounds = {5}, .images = {6}},
      {.name = "step castle", .type = 4, .gameState = 3, .tasks = {kBanner}, .sounds = {5}, .images = {5}},
      {.name = "step units", .type = 4, .gameState = 7, .tasks = {kBanner}, .sounds = {5}, .images = {4}},
      {.name = "step summon", .type = 4, .gameState = 6, .tasks = {kBanner}, .sounds = {5}, .images = {8}},
      {.name = "step begun", .type = 4, .gameState = 0, .tasks = {kBanner}, .sounds = {5}, .images = {0}},
      {.name = "unknown type", .type = 6},
      {.name = "hit, no target", .type = 5, .aimed = false},
      {.name = "ordinary hit", .type = 5, .damage = 123, .tasks = {kDigit, kIcon}, .sounds = {8}},
      {.name = "miss", .type = 5, .kind = 2, .tasks = {kDigit, kIcon}, .sounds = {9}},
      {.name = "nullified", .type = 5, .kind = 6, .tasks = {kDigit, kIcon}, .sounds = {10}},
      {.name = "heal", .type = 5, .kind = 5, .damage = 7, .tasks = {kDigit, kIcon}, .sounds = {11}},
      {.name = "both effects",
       .type = 5,
       .kind = 8,
       .damage = 9,
       .attackerEffect = EffectCode::ElementGained,
       .defenderEffect = EffectCode::ManaLost,
       .tasks = {kDigit, kEffect, kEffect, kIcon},
       .sounds = {8},
       .images = {1, 2}},
      {.name = "attacker effect only",
       .type = 5,
       .damage = 9,
       .attackerEffect = EffectCode::ManaGained,
       .tasks = {kDigit, kEffect, kIcon},
       .sounds = {8},
       .images = {0}},
  };
  // Placed once for all rows; each row only changes the state, the hit, and whether the attacker
  // still aims.
  AimAtTarget();
  for (const ShowRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing the tasks keeps an earlier row's popups out of this row's list.
    kvrCTask::ClearTasks();
    // Only the sounds played after this point are compared, so earlier rows' sounds do not count.
    const std::size_t soundsBefore = SoundsPlayed().size();
    data->GameState = row.gameState;
    data->SetHit(row.kind, row.damage, row.attackerEffect, row.defenderEffect);
    // An unaimed hit ("hit, no target") is expected to start no task and play no sound.
    attacker->target = row.aimed ? target : nullptr;
    CEffectTask::ShowEffect(row.type, data.get(), game.get());
    // Order counts: "both effects" must give the digit, then the two effects, then the icon.
    EXPECT_EQ(LiveProcs(), row.tasks);
    const std::vector<int> played = SoundsPlayed();
    EXPECT_EQ(std::vector<int>(played.begin() + static_cast<long>(soundsBefore), played.end()), row.sounds);
    std::vector<int> images;
    for (Task* t = kvrCTask::Head(); t; t = t->GetNext()) {
      // Every task that a popup starts is expected at priority 255.
      EXPECT_EQ(t->GetPriority(), 255);
      if (t->GetCallback() == kBanner) images.push_back(LoadWork<BannerState>(t).image);
      if (t->GetCallback() == kEffect) images.push_back(LoadWork<BattleEffectState>(t).image);
      // The digit task starts at the target's cell, and its index is the digit count, so a damage
      // of 123 gives 3.
      if (t->GetCallback() == kDigit) {
        const auto s = LoadWork<DigitState>(t);
        EXPECT_EQ(s.x, kTargetX);
        EXPECT_EQ(s.y, kTargetY);
        EXPECT_EQ(s.digitIndex, HitDigitCount(row.kind, row.damage));
      }
    }
    EXPECT_EQ(images, row.images);
  }
}

// The image list reads from the most significant digit to the units.
struct DigitRow {
  const char* name;
  std::int32_t kind, damage;
  std::vector<int> images;  // most significant first
};

TEST(HitDigits, ImagesFromLeftToRight) {
  const DigitRow rows[] = {
      {.name = "ordinary 123", .kind = 1, .damage = 123, .images = {22, 23, 24}},
      {.name = "ordinary 0", .kind = 1, .damage = 0, .images = {21}},
      {.name = "critical 40", .kind = 8, .damage = 40, .images = {25, 21}},
      {.name = "heal 0", .kind = 5, .damage = 0, .images = {31}},
      {.name = "heal 45", .kind = 5, .damage = 45, .images = {35, 36}},
      {.name = "miss shows a healing 0", .kind = 2, .damage = 17, .images = {31}},
      {.name = "nullified shows a damage 0", .kind = 6, .damage = 17, .images = {21}},
      {.name = "ten digits",
       .kind = 1,
       .damage = 2147483647,
       .images = {23, 22, 25, 28, 25, 29, 24, 27, 25, 28}},
      {.name = "a power of ten",
       .kind = 1,
       .damage = 1000000000,
       .images = {22, 21, 21, 21, 21, 21, 21, 21, 21, 21}},
      {.name = "a negative amount reads as 0", .kind = 1, .damage = -5, .images = {21}},
  };
  for (const DigitRow& row : rows) {
    SCOPED_TRACE(row.name);
    const int n = HitDigitCount(row.kind, row.damage);
    std::vector<int> images;
    // Index n is the leading digit and index 1 the units. In the rows, an ordinary hit reads 21
    // plus the digit (0 gives 21, and 123 gives 22, 23, 24), while a heal reads 31 plus the digit.
    for (int i = n; i >= 1; --i) images.push_back(HitDigitImage(row.kind, row.damage, i));
    EXPECT_EQ(images, row.images);
  }
}

TEST(PopupImages, IconsAndBanners) {
  // Kinds 7 and 9 share image 48; kinds 1 and 0 have no icon.
  const std::pair<std::int32_t, std::int32_t> icons[] = {
      {2, 43}, {6, 42}, {5, 44}, {8, 45}, {10, 46}, {11, 47}, {7, 48}, {9, 48}, {1, kNoIcon}, {0, kNoIcon}};
  for (auto [kind, image] : icons) EXPECT_EQ(ResultIconImage(kind), image) << kind;
  // States 1 and 7 share banner 4; states without a banner (0, 5, 15) give 0.
  const std::pair<std::int32_t, std::int16_t> banners[] = {{1, 4}, {7, 4}, {2, 6}, {3, 5}, {4, 7},
                                                           {6, 8}, {0, 0}, {5, 0}, {15, 0}};
  for (auto [state, image] : banners) EXPECT_EQ(StepBannerImage(state), image) << state;
}

// The alpha rises by about 25.5 per frame to 255 at the eleventh drawn frame, then falls by about
// the same step.
TEST_F(PopupTest, BannerFadesInAndOutOverTwentyFramesAddingItsColour) {
  // Alpha by drawn frame, counter 20 down to 1.
  const int alphas[] = {0,   26,  51,  77,  102, 128, 153, 179, 204, 230,
                        255, 229, 204, 178, 153, 127, 102, 76,  51,  25};
  // State 2 selects banner image 6, as in the banner table.
  data->GameState = 2;
  CEffectTask::ShowEffect(kEffectStepBanner, data.get(), game.get());
  // Image 6 is 400 x 80, centred and 80 px above the middle: (200, 180).
  const std::uint32_t colour = ArtColour(kArcPhaseEffect, 6);
  for (int f = 0; f < 20; ++f) {
    SCOPED_TRACE(f);
    Frame(0x404040);
    // The banner task is still live after each of the first 19 frames and ends on its 20th.
    ASSERT_EQ(Live(kBanner), f < 19 ? 1 : 0);
    const std::uint32_t want = Scaled(colour, alphas[f]);
    std::uint32_t added = 0;
    // The banner is added, not blended: each channel of the faded colour gains the 0x40 background
    // and is clamped at 0xFF.
    for (int shift : {0, 8, 16}) added |= std::min(0xFFu, ((want >> shift) & 0xFF) + 0x40) << shift;
    // The banner covers x 200..599 and y 180..259; the pixels just outside it keep the background.
    EXPECT_TRUE(NearColour(Pixel(200, 180), added)) << std::hex << Pixel(200, 180);
    EXPECT_TRUE(NearColour(Pixel(599, 259), added));
    EXPECT_EQ(Pixel(199, 180), 0x404040u);
    EXPECT_EQ(Pixel(600, 260), 0x404040u);
    // The screen's own blending is back after the popup.
    EXPECT_EQ(Device().State().sourceBlend, plat::BlendFactor::SourceAlpha);
    EXPECT_EQ(Device().State().targetBlend, plat::BlendFactor::InverseSourceAlpha);
  }
  EXPECT_EQ(kvrCTask::Head(), nullptr);
}

TEST_F(PopupTest, DigitsRiseOneAfterAnotherAndMoveWithTheMap) {
  AimAtTarget();
  data->SetHit(ResultKind::Hit, 123);
  // The digits are placed at the target's cell plus the scroll, so sx = kTargetX - 50 and sy =
  // kTargetY + 20.
  game->ScrollX = -50;
  game->ScrollY = 20;
  CEffectTask::ShowEffect(kEffectHit, data.get(), game.get());
  const float sx = kTargetX - 50, sy = kTargetY + 20;
  // The centre of a 20 x 28 digit drawn at (x, y).
  auto At = [&](float x, float y) { return Pixel(static_cast<int>(x) + 10, static_cast<int>(y) + 14); };
  auto Digit = [](int image, int alpha) { return Scaled(ArtColour(kArcNumbers, image), alpha); };

  Frame();  // first call: nothing drawn
  EXPECT_EQ(At(sx + 40, sy - 12), 0u);
  Frame();  // counter 19: 2 px per frame from 12 px above
  EXPECT_TRUE(NearColour(At(sx + 40, sy - 12), Digit(22, 12)));
  Frames(8);  // frame 10: counter 11, the tens start in this frame
  EXPECT_TRUE(NearColour(At(sx + 40, sy - 28), Digit(22, 114)));
  EXPECT_EQ(Live(kDigit), 2);
  // The map moves while the popup plays; the digits go with it.
  game->ScrollX = -40;
  Frame();  // frame 11: the hundreds fade at their top, the tens rise 20 px to the right
  // The hundreds were drawn at sx + 40; adding the 10 px scroll shift gives sx + 50.
  EXPECT_TRUE(NearColour(At(sx + 50, sy - 30), Digit(22, 127)));
  // The tens lie 20 px right of the hundreds, plus the 10 px scroll shift.
  EXPECT_TRUE(NearColour(At(sx + 70, sy - 12), Digit(23, 12)));
  Frames(8);  // frame 19: the units start
  EXPECT_EQ(Live(kDigit), 3);
  Frame();  // frame 20
  EXPECT_TRUE(NearColour(At(sx + 90, sy - 12), Digit(24, 12)));
  EXPECT_TRUE(NearColour(At(sx + 50, sy - 30), Digit(22, 12)));
  Frame();  // frame 21: the hundreds' last draw, alpha 0
  // A digit's last draw has alpha 0, so its pixel reads black.
  EXPECT_EQ(At(sx + 50, sy - 30), 0u);
  Frames(18);  // frame 39: the units' last draw
  EXPECT_EQ(Live(kDigit), 1);
  Frames(2);
  EXPECT_EQ(Live(kDigit), 0);
  EXPECT_EQ(kvrCTask::Head(), nullptr);
}

TEST_F(PopupTest, IconFadesInAndOutOverFortyFrames) {
  AimAtTarget();
  data->SetHit(ResultKind::Critical, 5);
  CEffectTask::ShowEffect(kEffectHit, data.get(), game.get());
  // The icon spot is the target's cell moved by (-20, -30), plus a point inside the icon at (20,
  // 10).
  const int x = static_cast<int>(kTargetX) - 20 + 20, y = static_cast<int>(kTargetY) - 30 + 10;
  const std::uint32_t icon = ArtColour(kArcNumbers, 45);
  // The alpha climbs to 255 at frame 22, then falls about 13 per frame, to 12 at frame 41.
  const std::pair<int, int> frames[] = {{2, 0}, {12, 127}, {22, 255}, {23, 242}, {41, 12}};
  int done = 0;
  for (auto [frame, alpha] : frames) {
    Frames(frame - done);
    done = frame;
    EXPECT_TRUE(NearColour(Pixel(x, y), Scaled(icon, alpha))) << frame;
  }
  Frame();
  EXPECT_EQ(Pixel(x, y), 0u);
  EXPECT_EQ(Live(kIcon), 1);
  Frame();
  EXPECT_EQ(Live(kIcon), 0);
}

// Kind Hit has no icon image, so the icon task only counts down and ends on its third call while
// the digit goes on.
TEST_F(PopupTest, WithoutAnIconTheIconTaskEndsOnItsThirdCall) {
  AimAtTarget();
  data->SetHit(ResultKind::Hit, 5);
  CEffectTask::ShowEffect(kEffectHit, data.get(), game.get());
  Frames(2);
  EXPECT_EQ(Live(kIcon), 1);
  Frame();
  EXPECT_EQ(Live(kIcon), 0);
  EXPECT_EQ(Live(kDigit), 1);
}

TEST_F(PopupTest, BattleEffectDrawsNineteenFrames) {
  AimAtTarget();
  data->SetHit(ResultKind::Hit, 5, EffectCode::None, EffectCode::ElementLost);
  CEffectTask::ShowEffect(kEffectHit, data.get(), game.get());
  // Image 3 (64 x 64) at the target's cell plus (40, 20); the digit lies above it.
  const int x = static_cast<int>(kTargetX) + 40 + 32, y = static_cast<int>(kTargetY) + 20 + 40;
  const std::uint32_t effect = ArtColour(kArcBattleEffect, 3);
  // Fading from alpha 26 at frame 2 to 25 at frame 20 covers nineteen drawn frames; frame 21 draws
  // black, and the task is gone after frame 22.
  const std::pair<int, int> frames[] = {{2, 26}, {11, 255}, {12, 229}, {20, 25}};
  int done = 0;
  for (auto [frame, alpha] : frames) {
    Frames(frame - done);
    done = frame;
    EXPECT_TRUE(NearColour(Pixel(x, y), Scaled(effect, alpha))) << frame;
  }
  Frame();
  EXPECT_EQ(Pixel(x, y), 0u);
  Frame();
  EXPECT_EQ(Live(kEffect), 0);
}

// A callback that returns 0, which the test expects to keep its task live and hold its record.
int StayAlive(Task*) { return 0; }

TEST_F(PopupTest, WithEveryTaskRecordLiveAPopupStartsNothing) {
  AimAtTarget();
  data->SetHit(ResultKind::Critical, 123, EffectCode::ManaLost, EffectCode::ManaLost);
  // Takes every record of the pool, so every popup task that follows has nowhere to go.
  for (int i = 0; i < kvrCTask::kPoolSize; ++i) ASSERT_NE(kvrCTask::CreateTask(1, StayAlive), nullptr);
  // Every popup type, hit included, must start no task and play no sound while the pool is full.
  for (std::int32_t type : {1, 2, 3, 4, 5}) CEffectTask::ShowEffect(type, data.get(), game.get());
  EXPECT_EQ(Live(StayAlive), kvrCTask::kPoolSize);
  EXPECT_TRUE(SoundsPlayed().empty());

  // One record free: the hundreds start; the rest of the hit and the next digits are skipped.
  kvrCTask::Head()->Kill();
  // After this pass, the record of the killed task is free for the next ShowEffect.
  kvrCTask::TaskCall();
  CEffectTask::ShowEffect(kEffectHit, data.get(), game.get());
  EXPECT_EQ(Live(kDigit), 1);
  EXPECT_EQ(Live(kEffect) + Live(kIcon), 0);
  // After 25 frames the only digit has finished; the tens and units never started, and the
  // remaining StayAlive tasks are untouched.
  Frames(25);
  EXPECT_EQ(Live(kDigit), 0);
  EXPECT_EQ(Live(StayAlive), kvrCTask::kPoolSize - 1);
}

TEST_F(PopupTest, MidAnimationPicture) {
  AimAtTarget();
  // State 6 selects banner image 8, drawn together with a critical hit showing both effects.
  data->GameState = 6;
  data->SetHit(ResultKind::Critical, 87, EffectCode::ManaLost, EffectCode::ManaGained);
  CEffectTask::ShowEffect(kEffectStepBanner, data.get(), game.get());
  CEffectTask::ShowEffect(kEffectHit, data.get(), game.get());
  for (int f = 0; f < 12; ++f) Frame(0x203040);
  // After 12 frames, a pixel inside the banner's area must differ from the background, so the
  // screenshot is not empty.
  EXPECT_FALSE(NearColour(Pixel(400, 220), 0x203040));
  EXPECT_TRUE(Shot("popup_mid_animation.png"));
}

}  // namespace
