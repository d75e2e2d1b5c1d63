// One frame: scrolling, the click dispatch, the action codes and the music.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/flow/flow_env.h"

namespace {

// A widget that answers a click with a set action code and counts what reaches it.
class Probe final : public CWidget {
 public:
  // The code is returned unchanged by every left click, so a probe can stand in for any button
  // that moves the game on.
  explicit Probe(std::int32_t code = ActionCode::None) : code_(code) {}
  // Counts each left click that reaches the widget, then returns the code set at construction.
  std::int32_t OnLeftClick() override {
    ++left;
    return code_;
  }
  // Counts each right click and answers 0, so a right click never triggers an action code from a
  // probe.
  std::int32_t OnRightClick() override {
    ++right;
    return 0;
  }
  // Counting refreshes lets a test see that the widget list was redrawn after a right click
  // cancelled something.
  void Refresh() override { ++refreshes; }
  int left = 0, right = 0, refreshes = 0;

 private:
  std::int32_t code_;
};

// Each test starts the game with the test options and an empty widget list, so only the probes it
// adds can be hit.
struct FrameTest : kvrtest::FlowEnv {
  void SetUp() override {
    ASSERT_TRUE(Start());
    game->WidgetList.Clear();
    // Parks the pointer at the middle of the 800 by 600 client area, away from every edge, so no
    // frame scrolls unless a test moves it.
    game->OnMouseMove(400, 300);
  }
  // A probe at (x, y) in the given state; size 0 without an image, so it is hit
  // exactly at its corner.
  Probe* Add(float x, float y, std::int16_t state, std::uint16_t priority = 0x100,
             std::int32_t code = ActionCode::None) {
    auto* p = new Probe(code);
    // No image is passed, so the probe has no size and the click must land exactly on (x, y).
    p->Init(&game->WidgetList, priority, 0, x, y, nullptr, 1);
    p->SetState(state);
    game->WidgetList.Insert(p);
    return p;
  }
  // The pointer is moved first, so the press and release fall on the same point the game last saw.
  void LeftClickAt(int x, int y) {
    game->OnMouseMove(x, y);
    game->OnLButtonDown(x, y);
    game->OnLButtonUp(x, y);
  }
  // Only a press is sent: in these tests the press alone is enough for a right click to reach the
  // widgets.
  void RightClickAt(int x, int y) {
    game->OnMouseMove(x, y);
    game->OnRButtonDown(x, y);
  }
};

// The dimmed probe has the higher priority but is not enabled, so the click passes to the enabled
// probe behind it.
TEST_F(FrameTest, ALeftClickGoesToTheFrontMostEnabledWidgetOnly) {
  Probe* back = Add(200, 200, WidgetState::Enabled, 0x100);
  Probe* dimmed = Add(200, 200, WidgetState::Dimmed, 0x200);
  LeftClickAt(200, 200);
  LeftClickAt(200, 200);  // two presses before one frame are one click
  Frames(1);
  EXPECT_EQ(back->left, 1);
  EXPECT_EQ(dimmed->left, 0);
  // The pending click is a flag, not a count, which is why two presses before the frame give one
  // click.
  EXPECT_FALSE(game->LeftClickPending);
  LeftClickAt(10, 400);  // nothing there: the flag is simply cleared
  Frames(1);
  EXPECT_FALSE(game->LeftClickPending);
  EXPECT_EQ(back->left, 1);
}

// The lock is lifted before the frame runs, so a press is lost if it was refused when it arrived,
// not because of the state at frame time.
TEST_F(FrameTest, PressesWhileInputIsLockedAreLostNotDelayed) {
  Probe* p = Add(200, 200, WidgetState::Enabled);
  game->InputLock = true;
  LeftClickAt(200, 200);
  RightClickAt(200, 200);
  game->InputLock = false;
  Frames(1);
  EXPECT_EQ(p->left, 0);
  EXPECT_EQ(p->right, 0);
}

// What a right click does while something is held or pinned or a command runs.
struct RightRow {
  const char* name;
  std::int32_t commandMode;
  bool held, pinned;
  bool reachesWidgets;
};
void PrintTo(const RightRow& row, std::ostream* os) { *os << row.name; }

class RightClickTest : public FrameTest, public ::testing::WithParamInterface<RightRow> {};

// In every row the first right click cancels the held card, pinned detail and command, and
// refreshes the list; the widgets see the click only in the row where nothing was pending.
TEST_P(RightClickTest, DropsWhatIsHeldOrReachesEveryWidgetHit) {
  const RightRow& row = GetParam();
  // Both probes are right-clicked in the plain row although only one is enabled, so a right click
  // goes to every widget under the pointer, not just the front one.
  Probe* a = Add(300, 300, WidgetState::Initial, 0x100);
  Probe* b = Add(300, 300, WidgetState::Enabled, 0x200);
  game->CommandMode = row.commandMode;
  game->HeldCard = row.held ? b : nullptr;
  game->DetailPinned = row.pinned;
  const int refreshes = a->refreshes;
  RightClickAt(300, 300);
  Frames(1);
  EXPECT_EQ(a->right, row.reachesWidgets ? 1 : 0);
  EXPECT_EQ(b->right, row.reachesWidgets ? 1 : 0);
  EXPECT_EQ(game->HeldCard, nullptr);
  EXPECT_FALSE(game->DetailPinned);
  EXPECT_EQ(game->CommandMode, Command::None);
  EXPECT_GT(a->refreshes, refreshes);
  // With nothing held any more, the next right click reaches the widgets.
  RightClickAt(300, 300);
  Frames(1);
  // The second click always reaches the widgets: after a cancelling click the count goes to 1,
  // after a plain click to 2.
  EXPECT_EQ(a->right, row.reachesWidgets ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, RightClickTest,
    ::testing::Values(RightRow{"Plain", 4, false, false, true}, RightRow{"CardHeld", 0, true, false, false},
                      RightRow{"DetailPinned", 0, false, true, false},
                      RightRow{"MoveCommand", Command::Move, false, false, false},
                      RightRow{"SkillCommand", Command::SecondSkill, false, false, false}),
    [](const auto& r) { return std::string(r.param.name); });

// Outside a match neither the corner pointer nor the wheel moves the targets; inside one the left
// edge steps X by 20 per frame up to 150.
TEST_F(FrameTest, EdgesAndWheelScrollOnlyInAMatchAndStayInBounds) {
  game->GameData.GameState = GameState::Result;
  game->ScrollX = game->ScrollY = game->ScrollTargetX = game->ScrollTargetY = 0;
  game->OnMouseMove(0, 0);
  game->OnMouseWheel(0, 120, 0, 0);
  Frames(1);
  EXPECT_EQ(game->ScrollTargetX, 0.0f);
  EXPECT_EQ(game->ScrollTargetY, 0.0f);

  game->GameData.GameState = GameState::Castle;
  Frames(1);
  // In the corner the horizontal test comes last and cancels the vertical step.
  EXPECT_EQ(game->ScrollX, 20.0f);
  EXPECT_EQ(game->ScrollY, 0.0f);
  // 40 frames at 20 per step would pass 150, so reaching exactly 150 shows X is clamped there.
  for (int i = 0; i < 40; ++i) Frames(1);
  EXPECT_EQ(game->ScrollX, 150.0f);
  // The bottom edge lowers Y, which is already at 0, so Y staying 0 shows 0 is its lower bound.
  game->OnMouseMove(400, 599);
  for (int i = 0; i < 40; ++i) Frames(1);
  EXPECT_EQ(game->ScrollY, 0.0f);
  game->OnMouseMove(400, 0);
  for (int i = 0; i < 40; ++i) Frames(1);
  // The top edge raises Y, and 40 frames stop at 350, its upper bound.
  EXPECT_EQ(game->ScrollY, 350.0f);
  game->OnMouseMove(400, 300);
  // One notch towards the user: 40 down-left, clamped.
  game->OnMouseWheel(0, static_cast<std::uint16_t>(-120), 400, 300);
  // Y 350 plus 40 is clamped back to 350, while X 150 minus 40 gives 110.
  EXPECT_EQ(game->ScrollTargetY, 350.0f);
  EXPECT_EQ(game->ScrollTargetX, 110.0f);
  game->OnMouseWheel(0, 120, 400, 300);
  // A notch away lowers Y from 350 to 310 and raises X from 110 to 150.
  EXPECT_EQ(game->ScrollTargetY, 310.0f);
  EXPECT_EQ(game->ScrollTargetX, 150.0f);
}

// Edge scrolling through the window's own messages: the pointer at an edge scrolls only
// while it is over the window, so leaving through an edge does not drift the view.
struct PointerStep {
  enum Kind { Move, Leave } what;
  int x = 0, y = 0;
};
struct EdgeRow {
  const char* name;
  std::vector<PointerStep> steps;
  float dx, dy;  // where the scroll goes in the frames that follow: -1, 0 or +1 per axis
};
void PrintTo(const EdgeRow& row, std::ostream* os) { *os << row.name; }

class EdgeScrollTest : public kvrtest::FlowEnv, public ::testing::WithParamInterface<EdgeRow> {};

// Unlike FrameTest, no pointer position is set here, so the game knows the pointer only from the
// queued window messages.
TEST_P(EdgeScrollTest, ThePointerScrollsFromAnEdgeOnlyWhileItIsOverTheWindow) {
  ASSERT_TRUE(Start());
  game->WidgetList.Clear();
  game->GameData.GameState = GameState::Castle;
  // Starting at (-100, 150) leaves room to scroll both ways on each axis, so a zero direction
  // means no scroll, not a clamp.
  game->ScrollX = game->ScrollTargetX = -100;
  game->ScrollY = game->ScrollTargetY = 150;
  for (const PointerStep& s : GetParam().steps) {
    if (s.what == PointerStep::Move) {
      windows.PushMouseMove(s.x, s.y);
    } else {
      windows.PushMouseLeave();
    }
  }
  plat::Message m;
  while (windows.PeekMessage(m)) kvrCWindow::Procedure(m);
  Frames(10);
  // Gives only the direction of the change, so the test does not depend on the step size or on how
  // many of the 10 frames moved the view.
  auto way = [](float from, float to) { return to > from ? 1.0f : to < from ? -1.0f : 0.0f; };
  EXPECT_EQ(way(-100, game->ScrollX), GetParam().dx);
  EXPECT_EQ(way(150, game->ScrollY), GetParam().dy);
}

using enum PointerStep::Kind;
INSTANTIATE_TEST_SUITE_P(
    Frame, EdgeScrollTest,
    ::testing::Values(EdgeRow{"NeverOverTheWindow", {}, 0, 0},
                      EdgeRow{"RestingAtTheLeftEdge", {{Move, 5, 300}}, 1, 0},
                      EdgeRow{"RestingAtTheBottomEdge", {{Move, 400, 595}}, 0, -1},
                      EdgeRow{"LeftThroughTheLeftEdge", {{Move, 5, 300}, {Leave}}, 0, 0},
                      EdgeRow{"LeftThroughTheTopRightCorner", {{Move, 795, 3}, {Leave}}, 0, 0},
                      EdgeRow{"LeftThroughTheBottomEdge", {{Move, 400, 595}, {Leave}}, 0, 0},
                      EdgeRow{"CameBackToTheMiddle", {{Move, 5, 300}, {Leave}, {Move, 400, 300}}, 0, 0},
                      EdgeRow{"CameBackAtTheRightEdge", {{Move, 5, 300}, {Leave}, {Move, 790, 300}}, -1, 0}),
    [](const auto& r) { return std::string(r.param.name); });

// Each row starts from the same place; a part notch of 60 or -1 still moves by one full notch of
// 40, and a turn of 0 moves nothing.
TEST_F(FrameTest, TheWheelScrollsTheWayItsSignSaysByWholeNotches) {
  struct Row {
    const char* what;
    std::int16_t delta;
    float dy, dx;
  } rows[] = {
      {"one notch away", 120, -40, 40},
      {"one notch towards", -120, 40, -40},
      {"two notches away", 240, -80, 80},
      {"three notches towards", -360, 120, -120},
      {"part of a notch away", 60, -40, 40},
      {"part of a notch towards", -1, 40, -40},
      {"no turn", 0, 0, 0},
  };
  game->GameData.GameState = GameState::Castle;
  for (const Row& r : rows) {
    game->ScrollX = game->ScrollTargetX = -100;
    game->ScrollY = game->ScrollTargetY = 150;
    // The wheel delta is passed as an unsigned 16-bit value, so a negative turn arrives as its
    // two's-complement bit pattern.
    game->OnMouseWheel(0, static_cast<std::uint16_t>(r.delta), 400, 300);
    EXPECT_EQ(game->ScrollTargetY, 150 + r.dy) << r.what;
    EXPECT_EQ(game->ScrollTargetX, -100 + r.dx) << r.what;
  }
}

TEST_F(FrameTest, TheScrollEasesByItsStepAndLandsExactly) {
  game->ScrollX = game->ScrollY = 0;
  game->ScrollTargetX = -55;
  game->ScrollTargetY = 7.5f;
  std::vector<float> xs;
  for (int i = 0; i < 4; ++i) {
    Frames(1);
    xs.push_back(game->ScrollX);
  }
  // X moves 20 per frame, and the last step is cut to the 15 that remain, so the scroll lands on
  // -55 without overshooting and then stays there.
  EXPECT_EQ(xs, (std::vector<float>{-20, -40, -55, -55}));
  // A distance of 7.5, smaller than one step, is covered in the first frame.
  EXPECT_EQ(game->ScrollY, 7.5f);
}

TEST_F(FrameTest, TheMusicFollowsTheGameState) {
  // The first frame starts the tune for outside a match; a match state switches to the match tune,
  // and Result switches back.
  Frames(1);
  EXPECT_EQ(sound.Playing(kvrtest::kMusicPlayer), "midi\\infinitdreme_gm.mid");
  game->GameData.GameState = GameState::MatchBegun;
  Frames(1);
  EXPECT_EQ(sound.Playing(kvrtest::kMusicPlayer), "midi\\heart_breaker_gm.mid");
  game->GameData.GameState = GameState::Result;
  Frames(1);
  EXPECT_EQ(sound.Playing(kvrtest::kMusicPlayer), "midi\\infinitdreme_gm.mid");
}

// Action codes outside a match and the step hand-over inside one.
struct ActionRow {
  const char* name;
  std::int32_t state;
  std::int32_t code;
  bool secondActing;
  std::int32_t wantState;
  std::int32_t wantPhase;
  bool saves;
};
void PrintTo(const ActionRow& row, std::ostream* os) { *os << row.name; }

class ActionCodeTest : public FrameTest, public ::testing::WithParamInterface<ActionRow> {};

// Clearing the save folder first means the save file exists afterwards only if this one action
// wrote it.
TEST_P(ActionCodeTest, ChangesStatePhaseAndSavesAsTheTableSays) {
  const ActionRow& row = GetParam();
  std::filesystem::remove_all("save");
  game->GameData.GameState = row.state;
  game->SecondPlayerActing = row.secondActing;
  // The phase is reset so each row's expected phase comes only from the action.
  game->Phase = Phase::FirstPlayer;
  game->DoAction(row.code);
  EXPECT_EQ(game->GameData.GameState, row.wantState);
  EXPECT_EQ(game->Phase, row.wantPhase);
  EXPECT_EQ(std::filesystem::exists("save/save_basic.dat"), row.saves);
  // Leaving the start menu forward also resets the deck screen's tab to 1.
  if (row.state == GameState::StartMenu && row.code == ActionCode::Forward) {
    EXPECT_EQ(game->DeckTab, 1);
  }
}

using GS = GameState;
// Leaving deck construction either way saves, and so does going on from Result; in a match, code 1
// gives the step to SecondPlayer, or to StepChange when the second player was acting; a code with
// no entry changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Frame, ActionCodeTest,
    ::testing::Values(
        ActionRow{"MenuForward", GS::StartMenu, 1, false, GS::DeckConstruction, 0, false},
        ActionRow{"DeckForward", GS::DeckConstruction, 1, false, GS::EnemyChoice, 0, true},
        ActionRow{"DeckBack", GS::DeckConstruction, 2, false, GS::StartMenu, 0, true},
        ActionRow{"EnemyBack", GS::EnemyChoice, 2, false, GS::StartMenu, 0, false},
        ActionRow{"ResultForward", GS::Result, 1, false, GS::StartMenu, 0, true},
        ActionRow{"MenuBackDoesNothing", GS::StartMenu, 2, false, GS::StartMenu, 0, false},
        ActionRow{"StepToComputer", GS::Castle, 1, false, GS::Castle, Phase::SecondPlayer, false},
        ActionRow{"SecondHandsOn", GS::Castle, 1, true, GS::Castle, Phase::StepChange, false},
        ActionRow{"UnitDone", GS::UnitActions, 7, false, GS::UnitActions, Phase::NextUnit, false},
        ActionRow{"Attack", GS::UnitActions, 8, false, GS::UnitActions, Phase::Attack, false},
        ActionRow{"UnknownCode", GS::Castle, 5, false, GS::Castle, 0, false}),
    [](const auto& r) { return std::string(r.param.name); });

}  // namespace
