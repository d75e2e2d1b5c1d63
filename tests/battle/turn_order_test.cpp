/*
 * Tests the battle field's per-turn logic: which cells a unit can reach from its movement pattern,
 * the speed-sorted action order, stepping through that order with NextActingUnit, moving and
 * attacking with the current unit, and end-of-turn upkeep. Each test builds a fresh FieldFixture
 * and places servants, castles or rulers before it builds the order or makes a unit current,
 * because reach and order entries are taken from the board at that moment. Order entries encode a
 * cell as col * 3 + row. The entry just before GetOrderIndex belongs to the current unit.
 */
#include <gtest/gtest.h>

#include "tests/battle/field_fixture.h"
#include "tests/battle/match_fixture.h"

namespace {

using kvrtest::FieldFixture;
using kvrtest::PatternOf;

// Encodes a cell the way order entries do, column-major with three rows, so (2, 3) gives 3 * 3 + 2
// = 11.
std::uint8_t Entry(int row, int col) { return static_cast<std::uint8_t>(col * 3 + row); }

// Makes the unit at (row, col) the current one.
CCard* MakeCurrent(FieldFixture& f, int row, int col) {
  return f.MakeCurrent(f.field.GetCell(row, col).GetUnit());
}

// The cases put the pattern's centre at (1, 5). For the first player a pattern cell (pr, pc) moves
// the unit by (1 - pr, 5 - pc), and for the second player by (pr - 1, pc - 5). For example, the
// second player at (1, 6) with cell (2, 6) reaches (2, 7).
TEST(TurnOrder, MovementPatternsAreMirroredForBothSides) {
  struct Row {
    const char* name;
    std::pair<int, int> patternCell;
    bool first;
    int row, col;
    std::pair<int, int> reached;  // {-1, -1}: only the own cell
  };
  const Row rows[] = {
      {"forward, first", {1, 4}, true, 1, 3, {1, 4}},
      {"forward, second", {1, 4}, false, 1, 6, {1, 5}},
      {"pattern row 0, first moves down", {0, 5}, true, 1, 3, {2, 3}},
      {"pattern row 0, second moves up", {0, 5}, false, 1, 6, {0, 6}},
      {"diagonal, first", {0, 4}, true, 1, 3, {2, 4}},
      {"diagonal, second", {2, 6}, false, 1, 6, {2, 7}},
      {"pattern column 10 is never used", {1, 10}, false, 1, 4, {-1, -1}},
      {"off the board", {1, 4}, true, 0, 9, {-1, -1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FieldFixture f;
    f.AddServant(row.first, row.row, row.col, PatternOf({row.patternCell}));
    ASSERT_NE(MakeCurrent(f, row.row, row.col), nullptr);
    int marked = 0;
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardCols; ++c) {
        // The own cell is skipped here and checked separately below, so marked counts only the
        // cells the pattern adds, and each of them must be the expected one.
        if (!f.field.IsReachable(r, c) || (r == row.row && c == row.col)) continue;
        ++marked;
        EXPECT_EQ(std::pair(r, c), row.reached);
      }
    }
    // The unit's own cell stays reachable even when the pattern adds nothing.
    EXPECT_TRUE(f.field.IsReachable(row.row, row.col));
    EXPECT_EQ(marked, row.reached.first < 0 ? 0 : 1);
  }
}

// Reach follows allowed cells rather than jumping. With the enemy on (1,3), the cell (1,4) is
// reached only when (0,3) is also allowed, and the enemy's own cell is never reachable.
TEST(TurnOrder, ReachGoesAroundBlockersThroughAllowedCells) {
  // Pattern cells for a first-player unit at (1, 2): (1,3) -> cell (1,4), (1,4) -> (1,3), (2,4) -> (0,3).
  const CardPattern withDetour = PatternOf({{1, 3}, {1, 4}, {2, 4}});
  const CardPattern noDetour = PatternOf({{1, 3}, {1, 4}});
  for (const bool detour : {true, false}) {
    SCOPED_TRACE(detour);
    FieldFixture f;
    f.AddServant(true, 1, 2, detour ? withDetour : noDetour);
    f.AddServant(false, 1, 3);
    ASSERT_NE(MakeCurrent(f, 1, 2), nullptr);
    EXPECT_FALSE(f.field.IsReachable(1, 3));
    EXPECT_EQ(f.field.IsReachable(1, 4), detour);
    EXPECT_EQ(f.field.IsReachable(0, 3), detour);
  }
}

// Every pattern cell is allowed, but enemies hold all eight neighbours, so no farther cell is
// reached and the whole board has exactly one reachable cell, the unit's own.
TEST(TurnOrder, SurroundedUnitReachesOnlyItsCell) {
  FieldFixture f;
  CardPattern all{};
  all.fill(1);
  f.AddServant(true, 1, 4, all);
  for (int r = 0; r <= 2; ++r) {
    for (int c = 3; c <= 5; ++c) {
      if (r != 1 || c != 4) f.AddServant(false, r, c);
    }
  }
  ASSERT_NE(MakeCurrent(f, 1, 4), nullptr);
  int marked = 0;
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardCols; ++c) marked += f.field.IsReachable(r, c) ? 1 : 0;
  }
  EXPECT_EQ(marked, 1);
}

TEST(TurnOrder, OrderBySpeedWithTheTieRule) {
  FieldFixture f;
  f.AddServant(true, 0, 2, {}, 5);
  f.AddServant(false, 0, 7, {}, 5);
  f.AddServant(false, 2, 3, {}, 9);
  f.AddServant(true, 2, 1, {}, 5);
  f.AddServant(true, 0, 5, {}, 6);
  CCastle& bare = f.AddCastle(true, 2, 6);
  CCastle& armed = f.AddCastle(false, 2, 8);
  // Unlike bare, this castle gets a skill in slot 1 and speed 5, and only this castle takes an
  // order entry, so 6 of the 7 placed cards appear in the order.
  armed.skills[1] = f.Skill({253, 0, 0}, {1, 11, 0}, {});
  armed.baseStats[StatSpeed] = armed.stats[StatSpeed] = 5;
  // Sorted by speed, highest first: 9 at (2,3), 6 at (0,5), then the four units with speed 5.
  f.field.BuildActionOrder();
  // Turn number 0: the second player's units first on equal speed; then row-major order.
  const std::uint8_t expected[] = {Entry(2, 3), Entry(0, 5), Entry(0, 7),
                                   Entry(2, 8), Entry(0, 2), Entry(2, 1)};
  ASSERT_EQ(f.field.GetOrderSize(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.field.GetOrderEntry(i), expected[i]) << i;
  // Building the order selects nobody; the index stays at 0 until NextActingUnit is called.
  EXPECT_EQ(f.field.GetOrderIndex(), 0);
  EXPECT_EQ(f.field.GetCurrentUnit(), nullptr);
  (void)bare;
  for (int i = 0; i < 3; ++i) f.field.NextActingUnit();
  // The fourth call lands on the castle at position 3, and a current castle marks no cell as
  // reachable, not even its own.
  EXPECT_EQ(f.field.NextActingUnit(), &armed);
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardCols; ++c) EXPECT_FALSE(f.field.IsReachable(r, c));
  }
}

// Entries whose unit has no action flags left, whose unit is dead, or whose ruler is dead are
// passed over. Once the order runs out, NextActingUnit keeps returning null and the current unit
// is cleared.
TEST(TurnOrder, PassedOverUnitsAndTheEndOfTheStep) {
  FieldFixture f;
  f.MakeRulers();
  CServant& done = f.AddServant(true, 0, 2, {}, 9);
  CServant& killed = f.AddServant(true, 0, 3, {}, 8);
  CServant& next = f.AddServant(false, 0, 4, {}, 7);
  f.field.BuildActionOrder();
  done.flags = CardFlag::Alive;  // moved and attacked
  killed.Die();
  f.field.GetSecondPlayer().GetRuler()->Die();  // a dead ruler does not act
  f.field.RecalcBoard();
  EXPECT_EQ(f.field.NextActingUnit(), &next);
  EXPECT_EQ(f.field.NextActingUnit(), f.field.GetFirstPlayer().GetRuler());
  EXPECT_EQ(f.field.NextActingUnit(), nullptr);
  EXPECT_EQ(f.field.GetCurrentUnit(), nullptr);
  EXPECT_EQ(f.field.NextActingUnit(), nullptr);
}

TEST(TurnOrder, MoveUnitRewritesTheEntryOnlyWhenTheUnitMoved) {
  FieldFixture f;
  f.MakeRulers();
  f.AddServant(true, 0, 2, PatternOf({{1, 4}}), 1);
  CCard* ruler = MakeCurrent(f, 1, 0);
  ASSERT_EQ(ruler, f.field.GetFirstPlayer().GetRuler());
  // The ruler stands at (1, 0) and its entry sits just before the order index.
  const std::uint8_t rulerEntry = f.field.GetOrderEntry(f.field.GetOrderIndex() - 1);
  f.field.MoveUnit(1, 0, 2, 1);  // rulers do not move
  EXPECT_EQ(f.field.GetOrderEntry(f.field.GetOrderIndex() - 1), rulerEntry);
  EXPECT_EQ(ruler->GetCol(), 0);
  CCard* servant = f.field.NextActingUnit();
  ASSERT_NE(servant, nullptr);
  // Pattern cell (1,4) moves a first-player unit one column right, from (0,2) to (0,3).
  EXPECT_TRUE(f.field.IsReachable(0, 3));
  f.field.MoveUnit(0, 2, 0, 3);
  // A real move rewrites the entry to the new cell (3 * 3 + 0 = 9), keeps the unit current and
  // clears its MayMove flag.
  EXPECT_EQ(f.field.GetOrderEntry(f.field.GetOrderIndex() - 1), Entry(0, 3));
  EXPECT_EQ(f.field.GetCell(0, 3).GetUnit(), servant);
  EXPECT_EQ(f.field.GetCurrentUnit(), servant);
  EXPECT_FALSE(servant->HasFlag(CardFlag::MayMove));
  f.field.MoveUnit(2, 5, 2, 6);  // nobody there
  EXPECT_EQ(f.field.GetOrderEntry(f.field.GetOrderIndex() - 1), Entry(0, 3));
}

TEST(TurnOrder, SelectAttackStoresTheSlotsSkill) {
  FieldFixture f;
  CServant& unit = f.AddServant(true, 0, 2);
  CServant& enemy = f.AddServant(false, 0, 3);
  unit.skills[1] = f.Skill({253, 0, 0}, {1, 11, 0}, {});
  ASSERT_EQ(MakeCurrent(f, 0, 2), &unit);
  // Choosing slot 1 stores that slot's skill and the target on the unit and uses up its MayAct
  // flag.
  f.field.SelectAttack(1, &enemy);
  EXPECT_EQ(unit.GetSelectedSkill(), unit.skills[1]);
  EXPECT_EQ(unit.GetTarget(), &enemy);
  EXPECT_FALSE(unit.HasFlag(CardFlag::MayAct));
}

TEST(TurnOrder, EndTurnResetsBothSidesAndUpkeepAddsIncome) {
  kvrtest::MatchCards cards;
  FieldFixture f;
  f.field.StartBattle(&cards.first, &cards.second);
  CPlayer& p = f.field.GetSecondPlayer();
  p.castleIncome = 3;
  f.field.SecondPlayerUpkeep();
  // After upkeep, mana is 5 plus the castle income of 3.
  EXPECT_EQ(p.GetMana(), 5 + 3);
  f.field.EndTurn();
  // EndTurn gives the second player's ruler back its MayAct flag.
  EXPECT_TRUE(p.GetRuler()->HasFlag(CardFlag::MayAct));
  f.field.CpuDrawOpeningHand();
  EXPECT_EQ(p.GetHandSize(), 8);
  // With 8 cards already in hand, CpuDraw takes nothing: the hand stays at 8 and the pile at 52.
  f.field.CpuDraw();
  EXPECT_EQ(p.GetHandSize(), 8);
  EXPECT_EQ(p.GetPileSize(), 52);
}

}  // namespace
