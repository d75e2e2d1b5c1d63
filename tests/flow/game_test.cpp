// Start-up and shut-down of the game object.
#include "game/flow/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/carddata/player_file_names.h"
#include "tests/flow/flow_env.h"

namespace {

using kvrtest::FlowEnv;
using kvrtest::LogLines;
using kvrtest::TestOptions;

struct GameStartTest : FlowEnv {};

// Returns the index of the first line equal to the text, or -1 when there is none.
int IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  const auto it = std::find(lines.begin(), lines.end(), text);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// After Init the game is on the start menu with the scroll targets at (-1, -1), and the 800 by 600
// window is centred on the point (512, 384).
TEST_F(GameStartTest, InitLeavesTheStartMenuCentredAndEasing) {
  KVR_NEEDS_ART();
  ASSERT_TRUE(Start());
  EXPECT_TRUE(processes.started.empty());  // option byte 0 set: no Config
  EXPECT_EQ(game->GameData.GameState, GameState::StartMenu);
  EXPECT_EQ(game->Phase, Phase::FirstPlayer);
  EXPECT_EQ(game->ScrollTargetX, -1.0f);
  EXPECT_EQ(game->ScrollTargetY, -1.0f);
  ASSERT_EQ(windows.WindowCount(), 1u);
  const plat::WindowSpec& spec = windows.Last()->Spec();
  EXPECT_EQ(spec.title, "Tessmoor");
  EXPECT_FALSE(spec.resizable);
  EXPECT_EQ(plat::ClientWidthFor(spec.width), 800);
  EXPECT_EQ(plat::ClientHeightFor(spec.height), 600);
  EXPECT_EQ(spec.x, 512 - spec.width / 2);
  EXPECT_EQ(spec.y, 384 - spec.height / 2);
  // The first frame eases the scroll from (0, 0) onto (-1, -1).
  Frames(1);
  // The target is one unit away, within a single step, so the first frame lands on it exactly.
  EXPECT_EQ(game->ScrollX, -1.0f);
  EXPECT_EQ(game->ScrollY, -1.0f);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(GameStartTest, ConfigRunsFirstAndItsChoicesApply) {
  KVR_NEEDS_ART();
  ConfigData before = TestOptions();
  before.skipConfigAtStartup = 0;
  before.playBgm = 0;
  // Runs while Config is running and rewrites the options file, as Config would, so the game must
  // read its options only after Config has ended.
  processes.whileRunning = [](const std::string&) {
    ConfigData chosen = TestOptions();
    chosen.fastAiPhase = 1;
    kvrtest::WriteOptions(chosen);
  };
  ASSERT_TRUE(Start(before));
  EXPECT_EQ(processes.started, (std::vector<std::string>{"Config.exe"}));
  EXPECT_EQ(game->GameData.GetConfig().fastAiPhase, 1);
  // The options passed in had music off; music is on here only because the file written during
  // Config was read afterwards.
  EXPECT_EQ(game->GameData.GetConfig().playBgm, 1);
  EXPECT_TRUE(boxes.shown.empty());
}

// A Config that fails to start is reported in a warning box, and the game still reaches the start
// menu.
TEST_F(GameStartTest, AConfigThatCannotStartIsReportedAndTheGameGoesOn) {
  KVR_NEEDS_ART();
  ConfigData options = TestOptions();
  options.skipConfigAtStartup = 0;
  processes.startSucceeds = false;
  ASSERT_TRUE(Start(options));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "コンフィグの起動に失敗しました！");
  EXPECT_EQ(boxes.shown[0].caption, "ERROR!!");
  EXPECT_EQ(boxes.shown[0].icon, plat::BoxIcon::Warning);
  EXPECT_EQ(game->GameData.GameState, GameState::StartMenu);
}

struct InitFailure {
  const char* name;
  bool window, device, components;
  bool box;  // the closing box is shown
};

void PrintTo(const InitFailure& row, std::ostream* os) { *os << row.name; }

class GameInitFailureTest : public FlowEnv, public ::testing::WithParamInterface<InitFailure> {};

// A failed window shows no box, while a failed device or component start shows the closing box;
// every failure leaves no save folder, and the log is closed.
TEST_P(GameInitFailureTest, FailsWithItsBoxAndSavesNothing) {
  const InitFailure& f = GetParam();
  windows.failCreate = f.window;
  faults.refuseOpen = f.device;
  components.refuse = f.components;
  EXPECT_FALSE(Start());
  const bool closingBox = std::any_of(boxes.shown.begin(), boxes.shown.end(), [](const auto& b) {
    return b.text == "初期化に失敗しました！ 終了します。" && b.caption == "ERROR!!";
  });
  EXPECT_EQ(closingBox, f.box);
  if (!f.box) {
    EXPECT_TRUE(boxes.shown.empty());
  }
  Finish();
  EXPECT_FALSE(std::filesystem::exists("save"));
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 only matches at the start, so this checks that the last line begins with
  // the end marker.
  EXPECT_EQ(lines.back().rfind("--- LOG END ---", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Init, GameInitFailureTest,
                         ::testing::Values(InitFailure{"Window", true, false, false, false},
                                           InitFailure{"Device", false, true, false, true},
                                           InitFailure{"Components", false, false, true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(GameStartTest, ClosingReleasesTheSoundsThenSavesBeforeTheDeviceGoes) {
  ASSERT_TRUE(Start());
  Frames(2);
  // The close message goes through the window procedure until the quit message appears or the
  // queue runs dry; the check after the loop tells these two cases apart.
  windows.PushClose();
  plat::Message m;
  while (windows.PeekMessage(m) && m.kind != plat::MessageKind::Quit) kvrCWindow::Procedure(m);
  EXPECT_EQ(m.kind, plat::MessageKind::Quit);
  // Saved at once, on the window's destruction.
  EXPECT_TRUE(std::filesystem::exists("save/save_basic.dat"));
  // Each of the 20 deck slots has its own save file, written at the same time as the main save.
  for (int slot = 0; slot < 20; ++slot)
    EXPECT_TRUE(std::filesystem::exists("save/basic/" + DeckSlotFileName(slot))) << slot;
  Finish();
  const std::vector<std::string> lines = LogLines();
  // Everything logged from the resource release onwards, the save included, must be free of
  // errors.
  const int release = IndexOf(lines, "　■ Complete ReleaseResource.");
  ASSERT_GE(release, 0);
  for (std::size_t i = static_cast<std::size_t>(release); i < lines.size(); ++i)
    EXPECT_EQ(lines[i].find("ERROR"), std::string::npos) << lines[i];
  EXPECT_EQ(lines.back().rfind("--- LOG END ---", 0), 0u);
}

TEST_F(GameStartTest, MusicOffAndSoundsOnKeepTheMenuSilent) {
  KVR_NEEDS_ART();
  ConfigData options = TestOptions();
  options.playBgm = 0;
  ASSERT_TRUE(Start(options));
  Frames(3);
  // With music off the music player stays silent and the menu segment is never playing, even
  // though sound effects are on.
  EXPECT_EQ(sound.Playing(kvrtest::kMusicPlayer), "");
  EXPECT_EQ(game->MusicPlayer.IsPlaying(game->MusicSegments[kMusicOutsideMatch].get()), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(GameStartTest, TheMenuMusicPlaysAndLoops) {
  ASSERT_TRUE(Start());
  Frames(1);
  EXPECT_EQ(sound.Playing(kvrtest::kMusicPlayer), "midi\\infinitdreme_gm.mid");
  // Finishing the tune stands for it reaching its end; the next frame starts it again.
  sound.Finish(kvrtest::kMusicPlayer);
  Frames(1);
  EXPECT_EQ(sound.Playing(kvrtest::kMusicPlayer), "midi\\infinitdreme_gm.mid");
}

}  // namespace
