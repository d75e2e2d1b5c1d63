// The match, the deck lists and the slot menu in the art the build draws for the game,
// as pictures for a person to judge. Skipped while the build has not made the archives.
#include <gtest/gtest.h>

#include "game/engine/effect_task.h"
#include "game/ui/effect_popup.h"
#include "tests/ui/deck_screen.h"
#include "tests/ui/match_screen.h"

namespace {

// Skip message for runs made before the build has drawn the archives.
constexpr const char* kNoArt = "the build has not drawn the game's archives";

// A match screen built for the real art, with one skill to give a servant.
struct BuiltArtMatch : kvrtest::MatchScreen {
  BuiltArtMatch() : MatchScreen(true) {}
  CSkill skill = kvrtest::MakeSkill({}, {}, {}, 1, 2, "skill");
};

struct BuiltArtDeck : kvrtest::DeckScreen {
  BuiltArtDeck() : DeckScreen(true) {}
};

// Some pixel differs from the background: the picture is not empty.
bool Drawn(kvrtest::UiEnv& env, std::uint32_t background) {
  // Samples every seventh pixel of the 800 by 600 picture, 115 columns by 86 rows, and stops at
  // the first one unlike the background.
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 7)
      if (env.Pixel(x, y) != background) return true;
  return false;
}

TEST_F(BuiltArtMatch, AMatchInTheGamesArt) {
  // realArt is false when the archives are missing, and the test is skipped rather than failed.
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
  // The hit result is set before both effects are shown, which read it from data.
  data->SetHit(ResultKind::Critical, 14, 1, 2);
  CEffectTask::ShowEffect(kEffectStepBanner, data.get(), game.get());
  CEffectTask::ShowEffect(kEffectHit, data.get(), game.get());
  const ScreenPoint at = Centre(Cell(1, 5));
  // Twelve frames, each drawn and then followed by one TaskCall step, so the shown effects advance
  // between pictures.
  for (int f = 0; f < 12; ++f) {
    DrawWidgets(at.x, at.y, 0x101820);
    kvrCTask::TaskCall();
  }
  EXPECT_TRUE(Drawn(*this, 0x101820));
  EXPECT_TRUE(Shot("built_art_match.png"));
}

TEST_F(BuiltArtDeck, DeckListsInTheGamesArt) {
  if (!realArt) GTEST_SKIP() << kNoArt;
  // Eight cards, ids 1 to 8, with the second value id % 3 + 1 cycling 2, 3, 1.
  for (int id = 1; id <= 8; ++id) AddToDeck(id, id % 3 + 1);
  BuildRows();
  for (int f = 0; f < 12; ++f) DrawWidgets(300, 95, 0x181818);
  EXPECT_TRUE(Drawn(*this, 0x181818));
  EXPECT_TRUE(Shot("built_art_deck_lists.png"));
}

TEST_F(BuiltArtDeck, TheEnemyChoiceInTheGamesArt) {
  data->GameState = 14;
  if (!realArt) GTEST_SKIP() << kNoArt;
  // Twenty entries on a grid of five columns and four rows, 100 apart: entry 7 sits at (410, 180).
  for (int n = 0; n < 20; ++n)
    Add<CDeckEntryWidget>(0xB000, static_cast<std::int16_t>(n), 210.0f + 100 * (n % 5), 80.0f + 100 * (n / 5),
                          kArcCard, 0, true);
  list.RefreshAll();
  for (int f = 0; f < 12; ++f) DrawWidgets(260, 130, 0x181818);
  EXPECT_TRUE(Drawn(*this, 0x181818));
  EXPECT_TRUE(Shot("built_art_enemy_choice.png"));
}

}  // namespace
