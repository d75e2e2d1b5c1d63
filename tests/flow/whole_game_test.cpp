// Whole games played by mouse through the window queue and the main loop, on the
// manual clock: menu, deck slot, deck screen, enemy choice, a match against the
// computer to its end, result, menu, close.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/carddata/player_file_names.h"
#include "game/flow/win_main.h"
#include "tests/flow/flow_env.h"
#include "tests/flow/robot_player.h"

namespace {

namespace fs = std::filesystem;
using kvrtest::RobotPlayer;

struct GameRow {
  const char* name;
  std::uint32_t seed;
  int enemy;
  bool fastComputer;
};

void PrintTo(const GameRow& row, std::ostream* os) { *os << row.name; }

struct Outcome {
  int exitCode = -1;
  int frames = 0;
  bool finished = false;
  std::vector<std::int32_t> states;
  std::string log;
};

struct WholeGame : kvrtest::FlowEnv {
  static constexpr int kFrameLimit = 60000;

  // Opens the enemy decks up to `enemy` as won matches would, and saves.
  void OpenEnemies(int enemy) {
    ASSERT_TRUE(Start());
    CGameData& data = game->GameData;
    for (int n = 0; n <= enemy && data.GetCollection().GetProgress() <= enemy; ++n) {
      data.SetSelectedEnemy(n);
      data.StartBattle(data.GetSelectedDeck(), data.GetEnemyDeck(n));
      data.GrantEnemyRewards();
    }
    ASSERT_GT(data.GetCollection().GetProgress(), enemy);
    ASSERT_TRUE(data.SaveAll());
    Finish();
  }

  Outcome Play(const GameRow& row) {
    Outcome out;
    clock.SetUnixSeconds(row.seed);
    clock.SetMilliseconds(1000);
    ConfigData options = kvrtest::TestOptions();
    options.fastAiPhase = row.fastComputer ? 1 : 0;
    options.fastScroll = row.fastComputer ? 1 : 0;
    // What the frames show is the desktop test's; here it is what they do.
    faults.dropPixels = true;
    kvrtest::WriteOptions(options);
    Build();
    RobotPlayer robot(*game, {.deckSlot = 0, .enemy = row.enemy}, row.seed);
    bool decided = false, closing = false;
    windows.onWait = [&](std::uint32_t ms) {
      if (!decided) {
        decided = true;
        if (std::optional<kvrtest::RobotClick> c = robot.Decide()) {
          const auto down = c->right ? plat::MessageKind::RightDown : plat::MessageKind::LeftDown;
          const auto up = c->right ? plat::MessageKind::RightUp : plat::MessageKind::LeftUp;
          windows.PushMouseMove(c->x, c->y);
          windows.PushButton(down, c->x, c->y);
          windows.PushButton(up, c->x, c->y);
          return;
        }
      }
      decided = false;
      clock.Advance(ms);
      ++out.frames;
      const std::vector<std::int32_t>& seen = robot.StatesSeen();
      const bool backAtMenu = seen.size() >= 2 && seen.back() == GameState::StartMenu &&
                              seen[seen.size() - 2] == GameState::Result;
      if (!closing && (backAtMenu || out.frames > kFrameLimit)) {
        closing = true;
        out.finished = backAtMenu;
        windows.PushClose();
      }
    };
    out.exitCode = WinMain(*game, &args);
    out.states = robot.StatesSeen();
    Finish();
    out.log = kvrtest::ReadFileBytes("log.txt");
    return out;
  }
};

class WholeGameTest : public WholeGame, public ::testing::WithParamInterface<GameRow> {};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_P(WholeGameTest, PlaysFromTheMenuThroughAMatchAndBack) {
  KVR_NEEDS_ART();
  const GameRow& row = GetParam();
  OpenEnemies(row.enemy);
  if (HasFatalFailure()) return;
  // The same start twice: the save folder as it is now, put back for the second run.
  fs::copy("save", "save.start", fs::copy_options::recursive);
  const Outcome first = Play(row);
  EXPECT_TRUE(first.finished) << "frames " << first.frames;
  EXPECT_EQ(first.exitCode, 0);
  // Menu, deck screen, enemy choice, the match's steps, result, menu.
  ASSERT_GE(first.states.size(), 6u);
  EXPECT_EQ(first.states[0], GameState::StartMenu);
  EXPECT_EQ(first.states[1], GameState::DeckConstruction);
  EXPECT_EQ(first.states[2], GameState::EnemyChoice);
  EXPECT_TRUE(GameState::InMatch(first.states[3]));
  EXPECT_EQ(first.states[first.states.size() - 2], GameState::Result);
  EXPECT_EQ(first.states.back(), GameState::StartMenu);
  for (std::size_t i = 3; i + 2 < first.states.size(); ++i)
    EXPECT_TRUE(GameState::InMatch(first.states[i])) << i;

  // The log holds the whole run between its start and end lines, the match's trace
  // among them, and no error.
  EXPECT_EQ(first.log.rfind("--- LOG START ---", 0), 0u);
  const std::vector<std::string> lines = kvrtest::LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("--- LOG END ---", 0), 0u);
  EXPECT_TRUE(Contains(first.log, "StartOneTurn"));
  EXPECT_FALSE(Contains(first.log, "ERROR")) << first.log.substr(0, 2000);
  EXPECT_TRUE(boxes.shown.empty());

  // The save file and the 20 slots were written, and read back they give the same bytes.
  ASSERT_TRUE(fs::exists("save/save_basic.dat"));
  std::vector<std::string> slots;
  for (int slot = 0; slot < kDeckSlots; ++slot)
    slots.push_back(kvrtest::ReadFileBytes("save/basic/" + DeckSlotFileName(slot)));
  const std::string saved = kvrtest::ReadFileBytes("save/save_basic.dat");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(game->GameData.SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes("save/save_basic.dat"), saved);
  for (int slot = 0; slot < kDeckSlots; ++slot)
    EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/" + DeckSlotFileName(slot)),
              slots[static_cast<std::size_t>(slot)])
        << slot;
  Finish();

  // The same seed and the same clicks give the same log, line for line.
  fs::remove_all("save");
  fs::rename("save.start", "save");
  const Outcome second = Play(row);
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_TRUE(second.log == first.log);
}

INSTANTIATE_TEST_SUITE_P(Flow, WholeGameTest,
                         ::testing::Values(GameRow{"Seed1Enemy1", 1, 0, false},
                                           GameRow{"Seed2Enemy2", 2, 1, true},
                                           GameRow{"Seed3Enemy3", 3, 2, true},
                                           GameRow{"Seed4Enemy4", 4, 3, true},
                                           GameRow{"Seed5Enemy5", 5, 4, true}),
                         [](const auto& r) { return std::string(r.param.name); });

}  // namespace
