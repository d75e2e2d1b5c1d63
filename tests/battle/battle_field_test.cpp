/*
 * Checks CBattleField's board bookkeeping: territory claimed by rulers and castles, and how castle
 * territory patterns map onto the board for each side. It also covers cancelling claims, land
 * sizes after deaths, the castle limit per land size, and the checks behind placing castles and
 * summoning servants from the first player's hand. Territory is +1 for the first side, -1 for the
 * second and 0 when unclaimed; land sizes count the cells of each sign.
 */
#include "game/battle/battle_field.h"

#include <gtest/gtest.h>

#include "tests/battle/field_fixture.h"
#include "tests/battle/match_fixture.h"

namespace {

using kvrtest::FieldFixture;
using kvrtest::PatternOf;

TEST(BattleField, RulersOwnFourCellsAtTheStart) {
  FieldFixture f;
  f.MakeRulers();
  EXPECT_EQ(f.field.GetFirstLandSize(), 4);
  EXPECT_EQ(f.field.GetSecondLandSize(), 4);
  // Each ruler claims a cross of four cells around its start cell: the first side's at (1,0), the
  // second side's mirrored at (1,9).
  for (auto [r, c] : {std::pair{0, 0}, {1, 0}, {2, 0}, {1, 1}})
    EXPECT_EQ(f.field.GetCell(r, c).GetTerritory(), 1);
  for (auto [r, c] : {std::pair{0, 9}, {1, 9}, {2, 9}, {1, 8}})
    EXPECT_EQ(f.field.GetCell(r, c).GetTerritory(), -1);
  // Land 4 allows one castle, and none is placed yet.
  EXPECT_EQ(CBattleField::CastleLimitForLand(f.field.GetFirstLandSize()), 1);
  EXPECT_TRUE(f.field.CanPlaceCastle(true));
  EXPECT_TRUE(f.field.CanPlaceCastle(false));
}

TEST(BattleField, CastlePatternsAreMirroredForTheTwoSides) {
  struct Row {
    const char* name;
    std::pair<int, int> patternCell;
    bool first;
    int row, col;                 // the castle's cell
    std::pair<int, int> claimed;  // {-1, -1}: nothing on the board
  };
  // The rows encode one mapping. For a second-side castle at (row, col), pattern cell (pr, pc)
  // claims (row+pr-1, col+pc-5). For the first side the pattern is turned half a turn and claims
  // (row+1-pr, col+5-pc); for example, first at (1,4) with (0,5) claims (2,4). Cells off the board
  // claim nothing.
  const Row rows[] = {
      {"right of the centre, second", {1, 6}, false, 1, 4, {1, 5}},
      {"right of the centre, first", {1, 6}, true, 1, 4, {1, 3}},
      {"row 0, second claims the row above", {0, 5}, false, 1, 4, {0, 4}},
      {"row 0, first claims the row below", {0, 5}, true, 1, 4, {2, 4}},
      {"corner, second", {0, 0}, false, 1, 5, {0, 0}},
      {"corner, first", {0, 0}, true, 1, 4, {2, 9}},
      {"far right, second", {2, 10}, false, 1, 4, {2, 9}},
      {"first at column 9", {1, 6}, true, 0, 9, {0, 8}},
      {"second at column 0, off to the left", {1, 4}, false, 0, 0, {-1, -1}},
      {"second at column 0, to the right", {1, 6}, false, 0, 0, {0, 1}},
      {"off the board, first at column 0", {1, 6}, true, 1, 0, {-1, -1}},
      {"off the board below", {2, 5}, false, 2, 3, {-1, -1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FieldFixture f;
    f.AddCastle(row.first, row.row, row.col, PatternOf({row.patternCell}));
    // Each case has at most one claimed cell, so the castle's own cell is never claimed by its
    // pattern.
    int claims = 0;
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardCols; ++c) {
        const int t = f.field.GetCell(r, c).GetTerritory();
        if (t == 0) continue;
        ++claims;
        EXPECT_EQ(t, row.first ? 1 : -1);
        EXPECT_EQ(std::pair(r, c), row.claimed);
      }
    }
    EXPECT_EQ(claims, row.claimed.first < 0 ? 0 : 1);
    EXPECT_EQ(row.first ? f.field.GetFirstLandSize() : f.field.GetSecondLandSize(), claims);
  }
}

TEST(BattleField, ClaimsOfBothSidesCancel) {
  FieldFixture f;
  f.AddCastle(true, 0, 3, PatternOf({{1, 4}}));   // claims (0, 4)
  f.AddCastle(false, 0, 5, PatternOf({{1, 4}}));  // claims (0, 4)
  // A cell claimed by both sides stays 0 and counts for neither.
  EXPECT_EQ(f.field.GetCell(0, 4).GetTerritory(), 0);
  EXPECT_EQ(f.field.GetFirstLandSize(), 0);
  EXPECT_EQ(f.field.GetSecondLandSize(), 0);
}

TEST(BattleField, DeadUnitsLeaveTheirCellsButADeadRulerStays) {
  FieldFixture f;
  f.MakeRulers();
  CCastle& castle = f.AddCastle(true, 0, 3, PatternOf({{1, 4}}));
  CServant& servant = f.AddServant(true, 2, 3);
  // 4 from the ruler's cross plus (0,4), claimed by the castle.
  EXPECT_EQ(f.field.GetFirstLandSize(), 5);
  castle.Die();
  servant.Die();
  f.field.GetFirstPlayer().GetRuler()->Die();
  // RecalcBoard empties the cells of the dead servant and castle and drops the castle's claim. The
  // dead ruler keeps its cell and cross, so land returns to 4.
  f.field.RecalcBoard();
  EXPECT_EQ(f.field.GetCell(0, 3).GetUnit(), nullptr);
  EXPECT_EQ(f.field.GetCell(2, 3).GetUnit(), nullptr);
  EXPECT_EQ(f.field.GetCell(1, 0).GetUnit(), f.field.GetFirstPlayer().GetRuler());
  EXPECT_EQ(f.field.GetFirstLandSize(), 4);
}

TEST(BattleField, CastleLimitTable) {
  // Pairs of land size and limit at the edges of each step; any size below 5, negative ones
  // included, gives 1.
  const std::pair<int, int> rows[] = {{-1, 1},  {0, 1},   {4, 1},   {5, 2},  {6, 2},   {7, 3},
                                      {9, 3},   {10, 4},  {13, 4},  {14, 5}, {15, 6},  {16, 7},
                                      {17, 8},  {19, 8},  {20, 9},  {23, 9}, {24, 10}, {25, 10},
                                      {26, 11}, {29, 11}, {30, 12}, {31, 12}};
  for (auto [land, limit] : rows) EXPECT_EQ(CBattleField::CastleLimitForLand(land), limit) << land;
}

// cards is declared before f, so the decks outlive the field that points to them.
struct PlacementTest : ::testing::Test {
  kvrtest::MatchCards cards;
  FieldFixture f;
  void SetUp() override {
    f.field.StartBattle(&cards.first, &cards.second);
    CPlayer& p = f.field.GetFirstPlayer();
    // One card per pile fixes the two draws: hand index 0 is a servant, index 1 a castle.
    p.mainList = {cards.first.mainList[0]};
    p.subList = {cards.first.subList[0]};
    p.DrawCard();
    p.DrawCard();  // servant then castle: the script hands out zeros
    // Enough mana that cost never blocks a placement here.
    p.mana = 50;
  }
};

TEST_F(PlacementTest, PlacingAndSummoningNeedAnEmptyOwnCell) {
  CPlayer& p = f.field.GetFirstPlayer();
  ASSERT_EQ(p.GetHandSize(), 2);
  ASSERT_TRUE(p.GetHandCard(1)->IsCastle());
  EXPECT_FALSE(f.field.PlaceCastleAt(true, 1, 1, 0));  // own cell with the ruler
  EXPECT_FALSE(f.field.PlaceCastleAt(true, 1, 1, 4));  // nobody's
  EXPECT_FALSE(f.field.PlaceCastleAt(true, 1, 0, 9));  // the enemy's
  EXPECT_FALSE(f.field.PlaceCastleAt(true, 1, 3, 0));  // off the board
  EXPECT_FALSE(f.field.PlaceCastleAt(true, 0, 0, 0));  // a servant card
  EXPECT_FALSE(f.field.PlaceCastleAt(true, 7, 0, 0));  // no such card
  EXPECT_EQ(p.GetHandSize(), 2);
  EXPECT_EQ(p.GetCastleListSize(), 0);
  // (1,9) lies in the enemy's territory.
  EXPECT_FALSE(f.field.SummonAt(true, 0, 1, 9));
  // (0,0) is an empty cell of the first side's own cross, so the castle goes there and its pattern
  // adds land.
  EXPECT_TRUE(f.field.PlaceCastleAt(true, 1, 0, 0));
  EXPECT_EQ(f.field.GetCell(0, 0).GetUnit(), p.GetCastle(0));
  EXPECT_GT(f.field.GetFirstLandSize(), 4);
  // (2,0) is another empty own cell.
  EXPECT_TRUE(f.field.SummonAt(true, 0, 2, 0));
  EXPECT_EQ(f.field.GetCell(2, 0).GetUnit(), p.GetServant(0));
}

TEST_F(PlacementTest, ChecksFollowTheLimitAndTheFreeCells) {
  CPlayer& p = f.field.GetFirstPlayer();
  p.livingCastleCount = 1;  // land 4 allows one
  EXPECT_FALSE(f.field.CanPlaceCastle(true));
  p.livingCastleCount = 0;
  // Index 1 is a castle card, which cannot be summoned.
  EXPECT_TRUE(f.field.CanSummon(true, 0));
  EXPECT_FALSE(f.field.CanSummon(true, 1));
  // Filling the cross's three free cells leaves no empty own cell, which blocks both summoning and
  // castles, even below the limit.
  for (auto [r, c] : {std::pair{0, 0}, {2, 0}, {1, 1}}) f.AddServant(true, r, c);
  EXPECT_FALSE(f.field.CanSummon(true, 0));
  EXPECT_FALSE(f.field.CanPlaceCastle(true));
}

}  // namespace
