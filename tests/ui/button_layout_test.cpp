// The buttons and the detail card laid out as the deck-construction and match screens
// place them, drawn in the test art, as pictures for a person to judge.
#include "tests/ui/button_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace kvrtest::layout;

struct TestArtLayout : LayoutEnv {
  TestArtLayout() : LayoutEnv(nullptr) {}
};

TEST_F(TestArtLayout, TheDeckScreensButtonsAndDetailPanel) {
  DeckScreenPicture("layout_deck_screen.png");
  // The detail card's portrait, the pinned-only card is not there.
  EXPECT_TRUE(kvrtest::NearColour(Pixel(405, 160), kvrtest::ArtColour(kArcCharactor, 1)));
}

TEST_F(TestArtLayout, TheMatchBarsAndThePinnedPanel) {
  MatchPicture("layout_match.png");
  EXPECT_TRUE(kvrtest::NearColour(Pixel(405, 160), kvrtest::ArtColour(kArcCharactor, 1)));
}

}  // namespace
