// The buttons and the detail card laid out as the deck-construction and match screens
// place them, drawn in the game's own art once the build has drawn it, their texts in
// the desktop's face, as pictures for a person to judge.
#include <gtest/gtest.h>

#include "tests/ui/button_layout.h"
#include "tests/ui/desktop/desktop_glyphs.h"

namespace {

using namespace kvrtest::layout;

struct BuiltArtLayout : kvrtest::DesktopGlyphs, LayoutEnv {
  BuiltArtLayout() : LayoutEnv(&desktopGlyphs) {}
};

TEST_F(BuiltArtLayout, TheDeckScreensButtonsAndDetailPanel) {
  if (!realArt) GTEST_SKIP() << "the build has not drawn the game's archives";
  DeckScreenPicture("built_art_layout_deck_screen.png");
}

TEST_F(BuiltArtLayout, TheMatchBarsAndThePinnedPanel) {
  if (!realArt) GTEST_SKIP() << "the build has not drawn the game's archives";
  MatchPicture("built_art_layout_match.png");
}

TEST_F(BuiltArtLayout, ALongNameAndTwoDigitValuesOnTheMatchDetailBar) {
  if (!realArt) GTEST_SKIP() << "the build has not drawn the game's archives";
  MakeLongNamedRuler();
  HoverBarsPicture(GameStateNo::UnitActions, MatchBars(), "built_art_long_name_match_bar.png");
}

TEST_F(BuiltArtLayout, ALongNameAndTwoDigitValuesInTheDeckScreensPanel) {
  if (!realArt) GTEST_SKIP() << "the build has not drawn the game's archives";
  MakeLongNamedRuler();
  HoverBarsPicture(GameStateNo::DeckConstruction, DeckScreen(), "built_art_long_name_deck_panel.png");
}

}  // namespace
