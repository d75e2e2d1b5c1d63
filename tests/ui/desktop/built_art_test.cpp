// The match, the deck lists and the slot menu in the art the build draws for the game,
// as pictures for a person to judge. Skipped while the build has not made the archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/engine/effect_task.h"
#include "game/ui/effect_popup.h"
#include "tests/ui/deck_screen.h"
#include "tests/ui/desktop/desktop_glyphs.h"
#include "tests/ui/match_screen.h"

namespace {

constexpr const char* kNoArt = "the build has not drawn the game's archives";

struct BuiltArtMatch : kvrtest::DesktopGlyphs, kvrtest::MatchScreen {
  BuiltArtMatch() : MatchScreen(&desktopGlyphs) {}
  CSkill skill = kvrtest::MakeSkill({}, {}, {}, 1, 2, "skill");
};

struct BuiltArtDeck : kvrtest::DesktopGlyphs, kvrtest::DeckScreen {
  BuiltArtDeck() : DeckScreen(&desktopGlyphs) {}
};

// The largest difference of one colour channel.
int ChannelDiff(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    most = std::max(most, d < 0 ? -d : d);
  }
  return most;
}

// A board cell drawn alone in `state` at pulse counter `counter`: the pixels well inside
// its tile, row by row.
std::vector<std::uint32_t> TilePixels(kvrtest::MatchScreen& env, CBoardCellWidget& cell, std::int16_t counter,
                                      std::int16_t state, std::uint32_t background) {
  for (int i = 0; i < 20 && cell.GetAnimCounter() != counter; ++i) cell.Draw();
  cell.SetState(state);
  env.BeginFrame(background);
  cell.Draw();
  const ScreenPoint p = cell.ScreenPos();
  std::vector<std::uint32_t> out;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 150; ++x) {
      const double dx = (x + 0.5) / 75 - 1, dy = (y + 0.5) / 40 - 1;
      if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= 0.85)
        out.push_back(env.Pixel(static_cast<int>(p.x) + x, static_cast<int>(p.y) + y));
    }
  }
  return out;
}

// Some pixel differs from the background: the picture is not empty.
bool Drawn(kvrtest::UiEnv& env, std::uint32_t background) {
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 7)
      if (env.Pixel(x, y) != background) return true;
  return false;
}

TEST_F(BuiltArtMatch, AMatchInTheGamesArt) {
  if (!realArt) GTEST_SKIP() << kNoArt;
  AddCastle(true, 0, 0);
  AddCastle(false, 2, 9);
  CServant& unit = AddServant(true, 1, 2);
  unit.imageNo = 1;
  unit.skills[0] = &skill;
  unit.usesLeft[0] = 1;
  AddServant(true, 0, 3).imageNo = 2;
  CServant& enemy = AddServant(false, 1, 5);
  enemy.imageNo = 3;
  enemy.hp = 7;
  AddServant(false, 2, 7).imageNo = 1;
  GiveHand(true, CastleCard());
  for (int i = 0; i < 3; ++i) GiveHand(true, ServantCard());
  ASSERT_TRUE(MakeCurrent(&unit));
  unit.target = &enemy;
  data->GameState = 7;
  Refresh();
  data->SetHit(ResultKind::Critical, 14, skillcode::EffectCode::ManaGained, skillcode::EffectCode::ManaLost);
  CEffectTask::ShowEffect(kEffectStepBanner, data.get(), game.get());
  CEffectTask::ShowEffect(kEffectHit, data.get(), game.get());
  const ScreenPoint at = Centre(Cell(1, 5));
  for (int f = 0; f < 12; ++f) {
    DrawWidgets(at.x, at.y, 0x101820);
    kvrCTask::TaskCall();
  }
  EXPECT_TRUE(Drawn(*this, 0x101820));
  EXPECT_TRUE(Shot("built_art_match.png"));
}

// A move mode with the current unit in the top row: its reachable cells (its own among
// them, and top-row cells lying against the background) carry the pulsing markers.
// Shot at a faint frame of the pulse and at its peak.
TEST_F(BuiltArtMatch, MoveMarkersInTheGamesArt) {
  if (!realArt) GTEST_SKIP() << kNoArt;
  CServant& unit = AddServant(true, 0, 3);
  unit.imageNo = 1;
  for (int r = 0; r < 3; ++r)
    for (int c = 3; c <= 7; ++c) unit.movePattern[static_cast<std::size_t>(r * kPatternCols + c)] = 1;
  AddServant(false, 1, 2).imageNo = 3;
  ASSERT_TRUE(MakeCurrent(&unit));
  data->GameState = 7;
  game->CommandMode = CommandModeNo::Move;
  Refresh();
  ASSERT_EQ(Cell(0, 4).GetState(), WidgetState::Enabled);
  game->ScrollX = 40;
  game->ScrollY = 60;
  const std::uint32_t bg = 0x101820;
  for (int f = 0; f < 12; ++f) DrawWidgets(-100, -100, bg);  // the board's fade-in
  // The pulse at 34 of 255 covers only an eighth and darkens what it covers: a step of a
  // few levels is all any picture can make there.
  struct Frame {
    std::int16_t counter;
    const char* shot;
    int step;
  };
  for (const Frame& f : {Frame{4, "move_markers_faint.png", 6}, Frame{20, "move_markers_peak.png", 40}}) {
    SCOPED_TRACE(f.shot);
    for (int i = 0; i < 20 && Cell(0, 4).GetAnimCounter() != f.counter; ++i) DrawWidgets(-100, -100, bg);
    ASSERT_EQ(Cell(0, 4).GetAnimCounter(), f.counter);
    DrawWidgets(-100, -100, bg);
    EXPECT_TRUE(Drawn(*this, bg));
    EXPECT_TRUE(Shot(f.shot));
    // An empty cell of the far row, with and without its marker at this frame: the marker
    // shows on the cell itself, not only over the background above it.
    const std::vector<std::uint32_t> marked =
        TilePixels(*this, Cell(0, 5), f.counter, WidgetState::Enabled, bg);
    const std::vector<std::uint32_t> plain = TilePixels(*this, Cell(0, 5), f.counter, WidgetState::Shown, bg);
    int changed = 0;
    for (std::size_t n = 0; n < marked.size(); ++n) changed += ChannelDiff(marked[n], plain[n]) >= f.step;
    EXPECT_GE(changed, 300) << "pixels of the cell changed by at least " << f.step;
  }
  // A skill on the enemy: the target's marker over its figure and plate, the acting
  // unit's steady one over its own.
  skill.rangePattern[2 * kPatternCols + 6] = 1;
  unit.skills[0] = &skill;
  game->CommandMode = CommandModeNo::FirstSkill;
  Refresh();
  ASSERT_EQ(Cell(1, 2).GetState(), WidgetState::Enabled);
  for (int i = 0; i < 20 && Cell(1, 2).GetAnimCounter() != 20; ++i) DrawWidgets(-100, -100, bg);
  DrawWidgets(-100, -100, bg);
  EXPECT_TRUE(Shot("target_markers_peak.png"));
}

TEST_F(BuiltArtDeck, DeckListsInTheGamesArt) {
  if (!realArt) GTEST_SKIP() << kNoArt;
  for (int id = 1; id <= 8; ++id) AddToDeck(id, id % 3 + 1);
  BuildRows();
  for (int f = 0; f < 12; ++f) DrawWidgets(300, 95, 0x181818);
  EXPECT_TRUE(Drawn(*this, 0x181818));
  EXPECT_TRUE(Shot("built_art_deck_lists.png"));
}

TEST_F(BuiltArtDeck, TheEnemyChoiceInTheGamesArt) {
  data->GameState = 14;
  if (!realArt) GTEST_SKIP() << kNoArt;
  for (int n = 0; n < 20; ++n)
    Add<CDeckEntryWidget>(0xB000, static_cast<std::int16_t>(n), 210.0f + 100 * (n % 5), 80.0f + 100 * (n / 5),
                          kArcCard, 0, true);
  list.RefreshAll();
  for (int f = 0; f < 12; ++f) DrawWidgets(260, 130, 0x181818);
  EXPECT_TRUE(Drawn(*this, 0x181818));
  EXPECT_TRUE(Shot("built_art_enemy_choice.png"));
}

}  // namespace
