/*
 * Drives CBattleField's attack loop through FieldFixture. A test puts units on the board and makes
 * one current with MakeCurrent or the action order, then picks a slot and target with
 * SelectAttack. It then calls AttackStep until it returns true; each false return has resolved one
 * hit, and GetTarget names that hit's target. The cases pin down when uses, mana and points are
 * paid, the order of area hits, how dead rulers and withdrawn units are treated, and that
 * StartBattle forgets an unfinished attack.
 */
#include <gtest/gtest.h>

#include "tests/battle/field_fixture.h"
#include "tests/battle/match_fixture.h"

namespace {

using kvrtest::FieldFixture;
using kvrtest::PatternOf;

TEST(AttackStep, SingleTargetTakesTwoCalls) {
  FieldFixture f;
  f.MakeRulers();
  CServant& unit = f.AddServant(true, 0, 2, {}, 9);
  CServant& enemy = f.AddServant(false, 0, 3);
  enemy.hp = 4;
  unit.skills = {f.Skill({253, 0, 0}, {1, 11, 0}, {}, {4, 11, 2}), nullptr};
  unit.skills[1] = unit.skills[0];  // the same skill in both slots: slot 1 is the one used
  unit.usesLeft = {3, 3};
  f.field.GetFirstPlayer().mana = 5;
  ASSERT_NE(f.MakeCurrent(&unit), nullptr);
  f.field.SelectAttack(1, &enemy);
  // The first call resolves the hit and pays at once: slot 1 loses a use and mana falls from 5 to
  // 3, while slot 0 keeps its 3 uses. Points for the kill are not credited yet.
  EXPECT_FALSE(f.field.AttackStep());
  EXPECT_EQ(f.field.GetTarget(), &enemy);
  EXPECT_FALSE(enemy.HasFlag(CardFlag::Alive));
  EXPECT_EQ(unit.usesLeft[0], 3);
  EXPECT_EQ(unit.usesLeft[1], 2);
  EXPECT_EQ(f.field.GetFirstPlayer().GetMana(), 3);
  EXPECT_EQ(f.field.GetSecondPlayer().GetDeadUnitCount(), 1);
  EXPECT_EQ(f.field.GetFirstPlayer().pointsWon, 0);
  // The closing call credits the 2 deathPoints AddServant gives every servant, and charges no
  // further mana.
  EXPECT_TRUE(f.field.AttackStep());
  EXPECT_EQ(f.field.GetFirstPlayer().pointsWon, 2);
  EXPECT_EQ(f.field.GetFirstPlayer().GetMana(), 3);
  EXPECT_TRUE(f.env.Logged("servant[skill]\r\nStartOneTurn\r\n"));
}

TEST(AttackStep, AreaAttackHitsInColumnOrderAndItsUserOnce) {
  FieldFixture f;
  f.MakeRulers();
  CServant& user = f.AddServant(true, 1, 4, {}, 9);
  CServant& a = f.AddServant(false, 2, 4);
  CServant& b = f.AddServant(false, 0, 5);
  CServant& c = f.AddServant(true, 0, 3);
  // Covers rows 0..2 of columns 3..5 around the user; both sides; fixed 30 damage.
  CardPattern all{};
  // For this first-side user at column 4, pattern column pc reaches board column 4 + 5 - pc. So
  // pattern columns 4..6 cover board columns 5..3, and pattern rows 0..2 stay board rows 0..2.
  for (int r = 0; r < 3; ++r) {
    for (int pc = 4; pc <= 6; ++pc) all[static_cast<std::size_t>(r * kPatternCols + pc)] = 1;
  }
  user.skills[0] = f.Skill({253, 0, 11, 30, 0}, {2, 12, 13}, all);
  user.deathPoints = 3;
  ASSERT_NE(f.MakeCurrent(&user), nullptr);
  f.field.SelectAttack(0, nullptr);
  std::vector<CCard*> hits;
  while (!f.field.AttackStep()) hits.push_back(f.field.GetTarget());
  // Hits go by board column, then by row: c at (0,3), the user at (1,4), a at (2,4), b at (0,5).
  const std::vector<CCard*> expected = {&c, &user, &a, &b};
  EXPECT_EQ(hits, expected);
  EXPECT_FALSE(user.HasFlag(CardFlag::Alive));
  // The user's own death counts once: for the opponent, with one loss.
  EXPECT_EQ(f.field.GetFirstPlayer().GetDeadUnitCount(), 2);
  // The second side wins c's 2 plus the user's 3 deathPoints; the first side wins 2 each for a and
  // b.
  EXPECT_EQ(f.field.GetSecondPlayer().pointsWon, 2 + 3);
  EXPECT_EQ(f.field.GetFirstPlayer().pointsWon, 4);
  EXPECT_TRUE(f.env.Logged("Attack::x/0y/3px/0py/6Tar/servant\r\n"));
}

TEST(AttackStep, AreaAttackWithoutTargetsStillPays) {
  FieldFixture f;
  f.MakeRulers();
  CServant& user = f.AddServant(true, 1, 4, {}, 9);
  // Pattern cell (1,4) reaches the empty cell (1,5), so there is nothing to hit.
  CSkill* skill = f.Skill({253, 0, 0}, {2, 11, 0}, PatternOf({{1, 4}}), {4, 11, 1});
  skill->maxUses = 2;
  user.skills[0] = skill;
  user.usesLeft[0] = 2;
  f.field.GetFirstPlayer().mana = 4;
  ASSERT_NE(f.MakeCurrent(&user), nullptr);
  f.field.SelectAttack(0, nullptr);
  // The first call already finishes, yet the skill still spends a use and its cost.
  EXPECT_TRUE(f.field.AttackStep());
  EXPECT_EQ(user.usesLeft[0], 1);
  EXPECT_EQ(f.field.GetFirstPlayer().GetMana(), 3);
}

TEST(AttackStep, KilledUnitsOwnOrderEntryIsMarked) {
  FieldFixture f;
  f.MakeRulers();
  CServant& user = f.AddServant(true, 0, 2, {}, 9);
  CServant& mover = f.AddServant(true, 2, 7, PatternOf({{1, 4}}), 8);
  // Speeds 9, 8, the rulers' 4 and 1 give the order user, mover, rulers, enemy.
  CServant& enemy = f.AddServant(false, 0, 3, {}, 1);
  user.skills[0] = f.Skill({253, 0, 11, 50, 0}, {1, 11, 0}, {});
  f.field.BuildActionOrder();
  ASSERT_EQ(f.field.NextActingUnit(), &user);
  f.field.SelectAttack(0, &enemy);
  EXPECT_FALSE(f.field.AttackStep());
  EXPECT_TRUE(f.field.AttackStep());
  // After the kill, the enemy's entry stays in the order marked kOrderRemoved, and NextActingUnit
  // passes over it.
  f.field.RecalcBoard();
  int removed = 0;
  for (int i = 0; i < f.field.GetOrderSize(); ++i)
    removed += f.field.GetOrderEntry(i) == kOrderRemoved ? 1 : 0;
  EXPECT_EQ(removed, 1);
  ASSERT_EQ(f.field.NextActingUnit(), &mover);
  // With equal speed 4, the second side's ruler comes before the first side's.
  EXPECT_EQ(f.field.NextActingUnit(), f.field.GetSecondPlayer().GetRuler());
}

// A dead ruler keeps its cell and is struck down again for its points: with
// every other unit of a side gone, that is what still lets its opponent win.
TEST(AttackStep, ADeadRulerIsHitAgainForItsPoints) {
  FieldFixture f;
  f.MakeRulers();
  CServant& user = f.AddServant(true, 1, 8, {}, 9);
  CServant* ruler = f.field.GetSecondPlayer().GetRuler();
  user.skills[0] = f.Skill({253, 0, 11, 60, 0}, {1, 11, 0}, {});
  CardPattern everywhere;
  everywhere.fill(1);
  user.skills[1] = f.Skill({253, 0, 11, 60, 0}, {2, 11, 0}, everywhere);  // area
  // Three attacks on the second ruler, each after EndTurn so the user may act again: two with the
  // single-target slot 0, then one with the area slot 1.
  for (const int slot : {0, 0, 1}) {
    f.field.EndTurn();
    ASSERT_NE(f.MakeCurrent(&user), nullptr);
    f.field.SelectAttack(slot, ruler);
    while (!f.field.AttackStep()) {
    }
  }
  EXPECT_FALSE(ruler->HasFlag(CardFlag::Alive));
  // 15 is three kills of a ruler worth 5 deathPoints (set by MakeRulers); each of its deaths is
  // counted again.
  EXPECT_EQ(f.field.GetFirstPlayer().pointsWon, 15);
  EXPECT_EQ(f.field.GetSecondPlayer().GetDeadUnitCount(), 3);
  // A dead servant is no target, though: it has left the board.
  CServant& fallen = f.AddServant(false, 0, 8, {}, 1);
  fallen.Die();
  EXPECT_FALSE(f.field.CanBeHit(fallen));
  EXPECT_TRUE(f.field.CanBeHit(*ruler));
}

TEST(AttackStep, WithdrawnTargetGivesNoPointsButLeavesTheOrder) {
  FieldFixture f;
  f.MakeRulers();
  CServant& user = f.AddServant(true, 0, 2, {}, 9);
  CServant& enemy = f.AddServant(false, 0, 3, {}, 1);
  user.skills[0] = f.Skill({253, 0, 11, 0, 0, 83, 69}, {1, 11, 0}, {});
  f.field.BuildActionOrder();
  ASSERT_EQ(f.field.NextActingUnit(), &user);
  f.field.SelectAttack(0, &enemy);
  // The effect leaves the enemy withdrawn, not dead.
  while (!f.field.AttackStep()) {
  }
  EXPECT_TRUE(enemy.HasFlag(CardFlag::Withdrawn));
  EXPECT_EQ(f.field.GetFirstPlayer().pointsWon, 0);
  EXPECT_EQ(f.field.GetSecondPlayer().GetDeadUnitCount(), 0);
  f.field.RecalcBoard();
  // The withdrawn enemy, at speed 1, has left the order: only the two rulers come before the
  // nullptr end.
  EXPECT_EQ(f.field.NextActingUnit(), f.field.GetSecondPlayer().GetRuler());
  EXPECT_EQ(f.field.NextActingUnit(), f.field.GetFirstPlayer().GetRuler());
  EXPECT_EQ(f.field.NextActingUnit(), nullptr);
}

TEST(AttackStep, StartBattleResetsTheScanPosition) {
  // Declared before the fixture, so the decks handed to StartBattle outlive the field.
  kvrtest::MatchCards cards;
  FieldFixture f;
  f.MakeRulers();
  CServant& user = f.AddServant(true, 1, 4, {}, 9);
  f.AddServant(false, 1, 3);
  f.AddServant(false, 1, 5);
  // Pattern cells (1,4) and (1,6) reach the enemies at (1,5) and (1,3).
  user.skills[0] = f.Skill({253, 0, 11, 1, 0}, {2, 11, 0}, PatternOf({{1, 4}, {1, 6}}));
  ASSERT_NE(f.MakeCurrent(&user), nullptr);
  f.field.SelectAttack(0, nullptr);
  EXPECT_FALSE(f.field.AttackStep());  // one of two hits, then the match is given up
  f.field.StartBattle(&cards.first, &cards.second);
  CPlayer& p = f.field.GetFirstPlayer();
  // The new servant is placed at (0,0) by hand, and RecalcBoard enters it into its cell before it
  // is made current.
  CServant& next = p.servants.emplace_back(kvrtest::MakeServant(9, {20, 8, 4, 9, 0, 1}));
  next.side = 1;
  next.SetPosition(0, 0);
  next.flags = CardFlag::Alive | CardFlag::MayAct;
  next.skills[0] = f.Skill({253, 0, 0}, {2, 11, 0}, {}, {4, 11, 1});
  f.field.RecalcBoard();
  ASSERT_NE(f.MakeCurrent(&next), nullptr);
  f.field.SelectAttack(0, nullptr);
  // Its range is empty, so one call ends it, with no position carried over from the abandoned
  // attack.
  EXPECT_TRUE(f.field.AttackStep());
  EXPECT_EQ(p.GetMana(), 4);  // the cost of a fresh attack
}

}  // namespace
