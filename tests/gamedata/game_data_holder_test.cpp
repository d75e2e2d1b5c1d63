/*
 * Checks that CGameData derives from both CBattleField and COneTurn, and that StartBattle fills
 * the match from the two decks: a ruler with mana value 4 gives the first player 4 mana and a
 * first land size of 4, while writing GameState leaves the edition of 1 passed to the constructor.
 */
#include "game/gamedata/game_data_holder.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "tests/carddata/card_env.h"

namespace {

static_assert(std::is_base_of_v<CBattleField, CGameData>);
static_assert(std::is_base_of_v<COneTurn, CGameData>);

TEST(GameDataHolder, TheMatchStateIsItsBattleField) {
  kvrtest::CardEnv env;
  CGameData data(1);
  CServant ruler;
  ruler.kind = CardKind::Ruler;
  ruler.manaValue = 4;
  CDeck first, second;
  first.ruler = second.ruler = &ruler;
  data.StartBattle(&first, &second);
  EXPECT_EQ(data.GetSecondDeck(), &second);
  EXPECT_EQ(data.GetFirstPlayer().GetMana(), 4);
  EXPECT_EQ(data.GetFirstLandSize(), 4);
  data.GameState = 7;
  EXPECT_EQ(data.GetEdition(), 1);
}

}  // namespace
