/*
 * Tests the computer side's routines on CBattleField. CpuPlaceCastles, CpuSummonServants and
 * CpuActUnit act only for the second side and never use column 9. They place at most what the
 * castle limit and mana allow, prefer skill slot 1 and the leftmost hittable unit, and move toward
 * column 0 when nothing is in range.
 */
#include <gtest/gtest.h>

#include "tests/battle/field_fixture.h"
#include "tests/battle/match_fixture.h"

namespace {

using kvrtest::FieldFixture;
using kvrtest::PatternOf;

struct CpuTest : ::testing::Test {
  kvrtest::MatchCards cards;
  FieldFixture f;
  // f is declared first, so the field exists when cpu is bound to its second player.
  CPlayer& cpu = f.field.GetSecondPlayer();
  void SetUp() override { f.field.StartBattle(&cards.first, &cards.second); }
  // Puts pile cards into the computer's hand in order.
  void Hand(std::initializer_list<const CCard*> picks) {
    // Each pick becomes the only card of its pile before the draw, so the hand follows the order
    // of the picks.
    cpu.mainList.clear();
    cpu.subList.clear();
    for (const CCard* c : picks) {
      if (c->IsCastle()) {
        cpu.subList = {static_cast<const CCastle*>(c)};
      } else {
        cpu.mainList = {static_cast<const CServant*>(c)};
      }
      cpu.DrawCard();
    }
  }
};

TEST_F(CpuTest, NeverPlacesOrSummonsInColumnNine) {
  // At the start the computer's free own cells are (0,9), (2,9) and (1,8).
  f.AddServant(false, 1, 8);
  Hand({cards.second.subList[0], cards.second.mainList[0]});
  cpu.mana = 50;
  EXPECT_TRUE(f.field.CanPlaceCastle(false));
  // Both checks pass, yet neither routine places anything; the hand keeps both cards.
  f.field.CpuPlaceCastles();
  EXPECT_EQ(cpu.GetCastleListSize(), 0);
  EXPECT_TRUE(f.field.CanSummon(false, 1));
  f.field.CpuSummonServants();
  EXPECT_EQ(cpu.GetServantListSize(), 1);
  EXPECT_EQ(cpu.GetHandSize(), 2);
}

TEST_F(CpuTest, PlacesOneCastleAtTheFirstFreeCell) {
  // Land 4 allows one castle, so only the first castle card is placed, at (1,8), the one free own
  // cell outside column 9.
  Hand({cards.second.mainList[0], cards.second.subList[0], cards.second.subList[1]});
  f.field.CpuPlaceCastles();
  ASSERT_EQ(cpu.GetCastleListSize(), 1);
  EXPECT_EQ(cpu.GetCastle(0)->GetRow(), 1);
  EXPECT_EQ(cpu.GetCastle(0)->GetCol(), 8);
  EXPECT_EQ(cpu.GetHandSize(), 2);
}

TEST_F(CpuTest, SummonsEveryServantItCan) {
  // For the second side, cell (pr,pc) maps to (pr, 8+pc-5), so this castle claims rows 0 to 2 of
  // columns 6 and 7.
  f.AddCastle(false, 1, 8, PatternOf({{0, 4}, {1, 4}, {2, 4}, {0, 3}, {1, 3}, {2, 3}}));
  Hand({cards.first.mainList[0], cards.first.mainList[0], cards.first.subList[0]});
  cpu.mana = 4;  // two servants of cost 2
  f.field.CpuSummonServants();

  EXPECT_EQ(cpu.GetServantListSize(), 2);
  ASSERT_EQ(cpu.GetHandSize(), 1);
  EXPECT_TRUE(cpu.GetHandCard(0)->IsCastle());
  // The first servant takes (0,6), the lowest claimed column and row; the second lands in column
  // 7.
  EXPECT_EQ(cpu.GetServant(0)->GetCol(), 6);
  EXPECT_EQ(cpu.GetServant(0)->GetRow(), 0);
  EXPECT_EQ(cpu.GetServant(1)->GetCol(), 7);
}

TEST(CpuActUnit, PrefersTheSecondSkillAndTheLeftmostEnemy) {
  FieldFixture f;
  f.MakeRulers();
  CServant& unit = f.AddServant(false, 1, 5, PatternOf({{1, 4}}), 9);
  f.AddServant(true, 0, 4);
  CServant& left = f.AddServant(true, 2, 3);
  CardPattern wide{};
  wide.fill(1);
  // A full pattern on both slots: for a second-side unit at column 5 it reaches every board
  // column, so all units are in range.
  unit.skills = {f.Skill({253, 0, 0}, {1, 11, 0}, wide), f.Skill({253, 0, 0}, {1, 11, 0}, wide)};
  f.field.BuildActionOrder();
  ASSERT_EQ(f.field.NextActingUnit(), &unit);
  EXPECT_TRUE(f.field.CpuActUnit());
  EXPECT_EQ(unit.GetSelectedSkill(), unit.skills[1]);
  EXPECT_EQ(unit.GetTarget(), f.field.GetFirstPlayer().GetRuler());  // column 0 comes first
  (void)left;

  // A dead ruler keeps its cell and is still the first in the walk.
  f.field.GetFirstPlayer().GetRuler()->Die();
  // EndTurn and MakeCurrent let the unit act again.
  f.field.EndTurn();
  ASSERT_NE(f.MakeCurrent(&unit), nullptr);
  EXPECT_TRUE(f.field.CpuActUnit());
  EXPECT_EQ(unit.GetTarget(), f.field.GetFirstPlayer().GetRuler());
}

TEST(CpuActUnit, MovesTowardColumnZeroWhenNothingIsInRange) {
  FieldFixture f;
  // Move cells (1,4) and (1,3) reach board cells (1,4) and (1,3). The range cell (1,4) reaches
  // only the empty (1,4), and there are no rulers.
  CServant& unit = f.AddServant(false, 1, 5, PatternOf({{1, 4}, {1, 3}}), 9);
  unit.skills[0] = f.Skill({253, 0, 0}, {1, 11, 0}, PatternOf({{1, 4}}));
  f.field.BuildActionOrder();
  ASSERT_EQ(f.field.NextActingUnit(), &unit);
  // False because no attack was chosen; the unit moves to the reachable cell nearest column 0 and
  // loses MayMove.
  EXPECT_FALSE(f.field.CpuActUnit());
  EXPECT_EQ(unit.GetCol(), 3);
  EXPECT_FALSE(unit.HasFlag(CardFlag::MayMove));
  EXPECT_EQ(f.field.GetCell(1, 3).GetUnit(), &unit);
}

TEST(CpuActUnit, NotForTheFirstPlayersUnits) {
  FieldFixture f;
  f.AddServant(true, 1, 5, PatternOf({{1, 4}}), 9);
  f.field.BuildActionOrder();
  ASSERT_NE(f.field.NextActingUnit(), nullptr);
  // The current unit is on the first side, so the computer neither attacks nor moves it.
  EXPECT_FALSE(f.field.CpuActUnit());
  EXPECT_EQ(f.field.GetCell(1, 5).GetUnit()->GetCol(), 5);
}

}  // namespace
