// The game on the desktop window under X, clicked with the real mouse through
// xdotool: the robot player looks at the screen between frames and xdotool does the
// clicking. Each screen is kept as a PNG in the build folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/engine/main_loop.h"
#include "game/flow/win_main.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialog/message_box.h"
#include "platform/image/png_writer.h"
#include "platform/window/window.h"
#include "tests/flow/flow_env.h"
#include "tests/flow/robot_player.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using kvrtest::Shell;

// The desktop window system, with a turn for the robot whenever the loop would sleep.
class RobotWindows final : public plat::WindowSystem {
 public:
  explicit RobotWindows(plat::WindowSystem& real) : real_(real) {}
  plat::Rect DesktopRect() override { return real_.DesktopRect(); }
  plat::Window* CreateMainWindow(const plat::WindowSpec& spec) override {
    window = real_.CreateMainWindow(spec);
    return window;
  }
  bool PeekMessage(plat::Message& out) override { return real_.PeekMessage(out); }
  bool WaitMessage(std::uint32_t timeoutMs) override {
    if (onIdle) onIdle();
    return real_.WaitMessage(timeoutMs);
  }
  void PostQuit(int exitCode) override { real_.PostQuit(exitCode); }
  int ShowCursor(bool show) override { return real_.ShowCursor(show); }

  plat::Window* window = nullptr;
  std::function<void()> onIdle;

 private:
  plat::WindowSystem& real_;
};

const std::map<std::int32_t, const char*> kShots = {
    {GameState::StartMenu, "screen_menu.png"},           {GameState::DeckConstruction, "screen_deck.png"},
    {GameState::EnemyChoice, "screen_enemy_choice.png"}, {GameState::Castle, "screen_match.png"},
    {GameState::UnitActions, "screen_match_units.png"},
};

// A match screen is kept while it waits for the player's own click, the camera at rest.
bool Settled(const kvrCGame& game) {
  return !GameState::InMatch(game.GameData.GameState) ||
         (game.Phase == Phase::FirstPlayer && game.ScrollX == game.ScrollTargetX &&
          game.ScrollY == game.ScrollTargetY);
}

// A whole match at the game's own pace takes many minutes; on the desktop the robot
// plays this many frames of it, the headless tests play matches to their end.
constexpr int kMatchFrames = 1500;

TEST(FlowDisplayTest, FromTheMenuIntoAMatchByRealMouseClicksOnTheDesktopWindow) {
  if (!kvrtest::HasArt()) GTEST_SKIP() << "the run folder holds no generated art";
  if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  const fs::path output = fs::current_path() / "output";
  fs::create_directories(output);
  kvrtest::TempFolder dir;
  kvrtest::FlowEnv::CopyRunFiles();
  ConfigData options = kvrtest::TestOptions();
  options.fastAiPhase = 1;
  options.fastScroll = 1;
  kvrtest::WriteOptions(options);

  plat::InstallDesktopServices();
  plat::RecordedMessageBoxes boxes;  // a box would wait for a person
  plat::ScopedMessageBoxes useBoxes{&boxes};
  RobotWindows windows(plat::GetWindows());
  plat::ScopedWindows useWindows{&windows};
  std::optional<CLogFile> log{std::in_place};
  auto game = std::make_unique<CGameApp>();
  kvrtest::RobotPlayer robot(*game, {.deckSlot = 0, .enemy = 0}, 7);

  std::string windowId;
  int lastAction = -100, stateSince = 0, matchFrom = -1;
  std::int32_t shownState = -1;
  std::vector<std::string> shots;
  bool closing = false;
  constexpr int kFrameLimit = 6000;
  constexpr int kFramesBetweenClicks = 4;
  // Frames of the game's tick: a screen that does not change is not presented again.
  const std::uint32_t started = plat::GetClock().Milliseconds();
  int frames = 0;
  windows.onIdle = [&] {
    if (closing || !windows.window) return;
    frames = static_cast<int>((plat::GetClock().Milliseconds() - started) / kFrameTickMs);
    const std::int32_t state = game->GameData.GameState;
    if (state != shownState) {
      shownState = state;
      stateSince = frames;
    }
    // Each screen once, when it has settled.
    auto shot = kShots.find(state);
    if (shot != kShots.end() && frames - stateSince > 25 &&
        std::find(shots.begin(), shots.end(), shot->second) == shots.end() && Settled(*game)) {
      std::vector<std::uint32_t> pixels;
      int width = 0, height = 0;
      if (windows.window->ReadShownFrame(pixels, width, height) &&
          plat::WritePng((output / shot->second).string(), {pixels.data(), width, height, width * 4}))
        shots.push_back(shot->second);
    }
    if (GameState::InMatch(state) && matchFrom < 0) matchFrom = frames;
    const bool played = matchFrom >= 0 && frames - matchFrom > kMatchFrames && shots.size() == kShots.size();
    if (played || frames > kFrameLimit) {
      closing = true;
      ::raise(SIGTERM);  // the desktop window turns it into the window's close
      return;
    }
    // A screen is kept before the robot leaves it.
    if (shot != kShots.end() && std::find(shots.begin(), shots.end(), shot->second) == shots.end() &&
        Settled(*game))
      return;
    if (frames - lastAction < kFramesBetweenClicks) return;
    if (windowId.empty()) {
      const std::string found = Shell("xdotool search --onlyvisible --name '^Tessmoor$'");
      windowId = found.substr(0, found.find('\n'));
      if (windowId.empty()) return;
    }
    if (std::optional<kvrtest::RobotClick> c = robot.Decide()) {
      lastAction = frames;
      Shell("xdotool mousemove --sync --window " + windowId + " " + std::to_string(c->x) + " " +
            std::to_string(c->y) + " click " + (c->right ? "3" : "1"));
    }
  };
  EntryArguments args;
  EXPECT_EQ(WinMain(*game, &args), 0);
  const std::vector<std::int32_t> seen = robot.StatesSeen();
  game.reset();
  log.reset();
  EXPECT_LE(frames, kFrameLimit);
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[0], GameState::StartMenu);
  EXPECT_EQ(seen[1], GameState::DeckConstruction);
  EXPECT_EQ(seen[2], GameState::EnemyChoice);
  // The match went on past its first steps under the robot's clicks.
  EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](std::int32_t st) { return GameState::InMatch(st); }),
            5);
  EXPECT_EQ(shots.size(), kShots.size());
  for (const auto& [state, file] : kShots) EXPECT_TRUE(fs::exists(output / file)) << file;
  EXPECT_TRUE(fs::exists("save/save_basic.dat"));
  const std::string text = kvrtest::ReadFileBytes("log.txt");
  EXPECT_NE(text.find("--- LOG END ---"), std::string::npos);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
