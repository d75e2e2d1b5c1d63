// The camera on the unit whose action begins, with the mouse where a player leaves
// it: resting on the end-step button (whose top lies in the band that scrolls the
// map), moved away from it a little later, or resting at an edge of the map. Played
// through the window queue and the main loop; the robot places and summons, the
// script ends the steps and the user's units.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/flow/win_main.h"
#include "game/ui/button.h"
#include "game/ui/button_ids.h"
#include "tests/flow/flow_env.h"
#include "tests/flow/robot_player.h"

namespace {

using kvrtest::RobotClick;
using kvrtest::RobotPlayer;

// Points on the end-step button: inside the top band that scrolls, and below it.
constexpr int kEndX = 282;
constexpr int kInBand = 10;
constexpr int kBelowBand = 30;
constexpr int kMiddleX = 400, kMiddleY = 300;
constexpr int kLeftEdgeX = 5;
// Frames the script gives a user's unit: to wait for the camera, then to look.
constexpr int kCameraFrames = 90;
constexpr int kLookFrames = 30;
constexpr int kFrameLimit = 6000;
constexpr int kTurns = 3;

struct CameraRow {
  const char* name;
  int summonEndY;  // where the click that ends each summon step lands
  int unitEndY;    // where the click that ends each user's unit lands
  int awayAfter;   // frames after a click in the band until the mouse leaves; -1 = it rests
  int awayX, awayY;
  bool staysOnUnit;  // with nothing asking to scroll, the camera stays on the user's unit
  bool bandStarts;   // some unit begins its action with the mouse in a band
};
void PrintTo(const CameraRow& row, std::ostream* os) { *os << row.name; }

// One unit whose action began: where the sequencer aimed the camera and what came of it.
struct Watch {
  int index = -1;
  int side = -1;
  float wantX = 0, wantY = 0;
  bool reached = false;
  int frames = 0, reachedFrames = 0;
  bool mouseInBand = false;
};

struct Outcome {
  int units[2] = {};     // units of side 0 and 1 that began an action
  int missed[2] = {};    // of those, the camera never reached
  int leftUnit = 0;      // user's units the camera left with nothing asking it to
  int bandStarts = 0;    // units that began with the mouse in a band
  std::string first[2];  // the first miss of each side, for the message
  bool finished = false;
};

class CameraTest : public kvrtest::FlowEnv, public ::testing::WithParamInterface<CameraRow> {
 protected:
  Outcome Play(const CameraRow& row) {
    Outcome out;
    clock.SetUnixSeconds(7);
    clock.SetMilliseconds(1000);
    faults.dropPixels = true;
    kvrtest::WriteOptions(kvrtest::TestOptions());
    Build();
    RobotPlayer robot(*game, {}, 7);
    bool started = false, closing = false;
    int frame = 0, seenFrame = -1, awayAt = -1, endTurns = 0;
    std::int32_t lastState = -1;
    Watch w;
    auto finishWatch = [&] {
      if (w.index < 0) return;
      const int s = w.side == 1 ? 1 : 0;
      ++out.units[s];
      if (!w.reached) {
        ++out.missed[s];
        if (out.first[s].empty())
          out.first[s] = "side " + std::to_string(w.side) + " unit " + std::to_string(w.index) + " wanted (" +
                         std::to_string(static_cast<int>(w.wantX)) + ", " +
                         std::to_string(static_cast<int>(w.wantY)) + ")";
      }
      w = Watch{};
    };
    auto click = [&](int x, int y) {
      windows.PushMouseMove(x, y);
      windows.PushButton(plat::MessageKind::LeftDown, x, y);
      windows.PushButton(plat::MessageKind::LeftUp, x, y);
      awayAt = y <= 20 && row.awayAfter < 0 ? -1 : frame + (y <= 20 ? row.awayAfter : 1);
    };
    // What the game shows after a frame: a unit whose action begins, the camera on it.
    auto observe = [&] {
      CGameData& data = game->GameData;
      const std::int32_t state = data.GameState;
      if (lastState == GameState::UnitActions && state == GameState::Draw) ++endTurns;
      lastState = state;
      const bool acting = state == GameState::UnitActions &&
                          (game->Phase == Phase::FirstPlayer || game->Phase == Phase::SecondPlayer);
      if (!acting || !data.GetCurrentUnit()) {
        if (state != GameState::UnitActions || game->Phase == Phase::StepChange) finishWatch();
        return;
      }
      if (data.GetOrderIndex() != w.index) {
        finishWatch();
        w.index = data.GetOrderIndex();
        w.side = data.GetCurrentUnit()->GetSide();
        // The sequencer has just aimed the camera at the unit.
        w.wantX = game->ScrollTargetX;
        w.wantY = game->ScrollTargetY;
        w.mouseInBand = game->MouseY <= 20 || game->MouseX <= 20;
        if (w.mouseInBand) ++out.bandStarts;
      }
      ++w.frames;
      if (!w.reached && game->ScrollX == w.wantX && game->ScrollY == w.wantY) {
        w.reached = true;
        w.reachedFrames = w.frames;
      }
    };
    windows.onWait = [&](std::uint32_t ms) {
      if (!started) {
        started = true;
        CGameData& data = game->GameData;
        data.GameState = GameState::EnemyChoice;
        data.SetSelectedEnemy(1);
        data.StartBattle(data.GetSelectedDeck(), data.GetEnemyDeck(0));
        game->DoAction(ActionCode::Forward);
        windows.PushMouseMove(row.awayX, row.awayY);
        return;
      }
      if (seenFrame != frame) {
        seenFrame = frame;
        observe();
        if (awayAt >= 0 && frame >= awayAt) {
          awayAt = -1;
          windows.PushMouseMove(row.awayX, row.awayY);
          return;
        }
        const std::int32_t state = game->GameData.GameState;
        const bool waiting = game->Phase == Phase::FirstPlayer && !game->InputLock && !game->LeftClickPending;
        if (!closing && (endTurns >= kTurns || state == GameState::Result || frame > kFrameLimit)) {
          closing = true;
          out.finished = endTurns >= kTurns || state == GameState::Result;
          finishWatch();
          windows.PushClose();
          return;
        }
        if (!closing && waiting && state == GameState::UnitActions && w.side == 1) {
          const bool looked = w.reached && w.frames - w.reachedFrames >= kLookFrames;
          if (looked || w.frames >= kCameraFrames) {
            if (row.staysOnUnit && w.reached && (game->ScrollX != w.wantX || game->ScrollY != w.wantY))
              ++out.leftUnit;
            click(kEndX, row.unitEndY);
            return;
          }
        } else if (!closing && waiting && state != GameState::UnitActions) {
          const CButton* endStep = robot.Find<CButton>(ButtonId::EndStep);
          const std::optional<RobotClick> endPoint = robot.PointOn(endStep);
          if (std::optional<RobotClick> c = robot.Decide()) {
            const bool ends = endPoint && c->x == endPoint->x && c->y == endPoint->y;
            if (ends || c->right) {
              if (ends) {
                click(kEndX, state == GameState::Summon ? row.summonEndY : kBelowBand);
              } else {
                windows.PushMouseMove(c->x, c->y);
                windows.PushButton(plat::MessageKind::RightDown, c->x, c->y);
                windows.PushButton(plat::MessageKind::RightUp, c->x, c->y);
                awayAt = frame + 1;
              }
            } else {
              click(c->x, c->y);
            }
            return;
          }
        }
      }
      clock.Advance(ms);
      ++frame;
    };
    WinMain(*game, &args);
    Finish();
    return out;
  }
};

TEST_P(CameraTest, TheCameraReachesEachUnitWhoseActionBegins) {
  KVR_NEEDS_ART();
  const CameraRow& row = GetParam();
  const Outcome out = Play(row);
  ASSERT_TRUE(out.finished);
  ASSERT_GT(out.units[1], 0) << "no unit of the user acted";
  ASSERT_GT(out.units[0], 0) << "no unit of the computer acted";
  if (row.bandStarts) {
    EXPECT_GT(out.bandStarts, 0) << "no unit began with the mouse in a band";
  }
  EXPECT_EQ(out.missed[1], 0) << "user's units the camera never reached; first: " << out.first[1];
  EXPECT_EQ(out.missed[0], 0) << "computer's units that acted off camera; first: " << out.first[0];
  EXPECT_EQ(out.leftUnit, 0) << "user's units the camera left while the mouse asked for nothing";
}

INSTANTIATE_TEST_SUITE_P(Flow, CameraTest,
                         ::testing::Values(CameraRow{.name = "SummonEndedRestingOnTheEndButton",
                                                     .summonEndY = kInBand,
                                                     .unitEndY = kInBand,
                                                     .awayAfter = -1,
                                                     .awayX = kEndX,
                                                     .awayY = kInBand,
                                                     .staysOnUnit = true,
                                                     .bandStarts = true},
                                           CameraRow{.name = "SummonEndedMovingAwayAfterTwelveFrames",
                                                     .summonEndY = kInBand,
                                                     .unitEndY = kBelowBand,
                                                     .awayAfter = 12,
                                                     .awayX = kMiddleX,
                                                     .awayY = kMiddleY,
                                                     .staysOnUnit = true,
                                                     .bandStarts = false},
                                           CameraRow{.name = "UnitEndedRestingOnTheEndButton",
                                                     .summonEndY = kBelowBand,
                                                     .unitEndY = kInBand,
                                                     .awayAfter = -1,
                                                     .awayX = kMiddleX,
                                                     .awayY = kMiddleY,
                                                     .staysOnUnit = true,
                                                     .bandStarts = true},
                                           CameraRow{.name = "UnitEndedMovingAwayAfterTwelveFrames",
                                                     .summonEndY = kBelowBand,
                                                     .unitEndY = kInBand,
                                                     .awayAfter = 12,
                                                     .awayX = kMiddleX,
                                                     .awayY = kMiddleY,
                                                     .staysOnUnit = true,
                                                     .bandStarts = true},
                                           CameraRow{.name = "RestingAtTheLeftEdgeOfTheMap",
                                                     .summonEndY = kBelowBand,
                                                     .unitEndY = kBelowBand,
                                                     .awayAfter = 1,
                                                     .awayX = kLeftEdgeX,
                                                     .awayY = kMiddleY,
                                                     .staysOnUnit = false,
                                                     .bandStarts = true}),
                         [](const auto& r) { return std::string(r.param.name); });

}  // namespace
