/*
 * Checks one hit resolved by COneTurn on the shared hit fixture: the trace lines it logs, a miss
 * that ends the hit, a preview that changes nothing, the result kind starting afresh in each hit,
 * and the error logged when a side pointer is null. It also checks that skill uses are spent per
 * slot and that CTurnSkillList builds its entries in a fixed order and keeps its first one.
 */
#include "game/battle/one_turn.h"

#include <gtest/gtest.h>

#include "tests/battle/hit_fixture.h"

namespace {

using kvrtest::HitFixture;
using kvrtest::MakeSkill;

TEST(OneTurn, HitTraceLines) {
  HitFixture f;
  f.attacker->stats = {30, 12, 5, 7, 0, 0};
  f.defender->stats = {25, 9, 4, 6, 0, 0};
  f.attacker->SetSelection(f.Add(MakeSkill({253, 0, 11, 8, 0}, {}, {}, 1, 0, "A")), f.defender);
  f.attacker->natures[1] = f.Add(MakeSkill({}, {}, {}, 1, 0, "B"));
  f.Hit();
  // The trace joins the attacker's stats 30, 12, 5, 7 into 301257 and the defender's 25, 9, 4, 6
  // into 25946, then logs the damage 12 - 4 = 8 and each entry's name in list order.
  EXPECT_EQ(f.env.LogText(), "StartOneTurn\r\nStAt::301257\r\nStDf::25946\r\nDAM::[8]\r\n[A][B]\r\n");
}

TEST(OneTurn, MissTraceEndsTheHit) {
  HitFixture f;
  f.attacker->SetSelection(f.Add(MakeSkill({253, 0, 0, 51, 0})), f.defender);
  f.defender->natures[0] = f.Add(MakeSkill({51, 50}));
  // With these three scripted draws the hit misses: HP stays 25 and the log stops at MISS with no
  // line ending.
  for (int v : {1, 10, 5}) f.env.random.Push(v);
  f.Hit();
  EXPECT_EQ(f.turn.GetResultKind(), ResultKind::Miss);
  EXPECT_EQ(f.defender->GetHitPoints(), 25);
  EXPECT_EQ(f.env.LogText(), "StartOneTurn\r\nMISS");
}

TEST(OneTurn, PreviewChangesNothingAndLogsOnlyTheStart) {
  HitFixture f;
  f.attacker->SetSelection(f.Add(MakeSkill({253, 0, 11, 9, 0, 83, 59, 5})), f.defender);
  f.defender->natures[0] = f.Add(MakeSkill({51, 50}));
  // A preview computes the damage of 9 but leaves HP and mana as they were, draws no random number
  // and logs only the start line.
  f.Hit(true);
  EXPECT_EQ(f.turn.GetDamage(), 9);
  EXPECT_EQ(f.defender->GetHitPoints(), 25);
  EXPECT_EQ(f.first.mana, 0);
  EXPECT_EQ(f.env.random.Draws(), 0u);
  EXPECT_EQ(f.env.LogText(), "StartOneTurn\r\n");
}

TEST(OneTurn, ResultKindStartsOrdinaryInEveryHit) {
  HitFixture f;
  f.attacker->SetSelection(f.Add(MakeSkill({253, 105, 11, 3, 0})), f.defender);
  f.Hit();
  EXPECT_EQ(f.turn.GetResultKind(), ResultKind::Heal);
  f.attacker->SetSelection(f.Add(MakeSkill({83, 71, 1})), f.defender);
  f.Hit();
  EXPECT_EQ(f.turn.GetResultKind(), ResultKind::Hit);
  EXPECT_EQ(f.turn.GetDamage(), 0);
  // A scripted 0 makes this hit a critical; the next hit reports Hit again with its own damage of
  // 4.
  f.env.random.Push(0);
  f.attacker->SetSelection(f.Add(MakeSkill({253, 0, 0})), f.defender);
  f.Hit();
  EXPECT_EQ(f.turn.GetResultKind(), ResultKind::Critical);
  f.attacker->SetSelection(f.Add(MakeSkill({30, 6, 11, 4})), f.defender);
  f.Hit();
  EXPECT_EQ(f.turn.GetResultKind(), ResultKind::Hit);
  EXPECT_EQ(f.turn.GetDamage(), 4);
}

TEST(OneTurn, PostHitWithoutASideObjectLogsAndStays) {
  HitFixture f;
  f.attacker->SetSelection(f.Add(MakeSkill({253, 0, 11, 0, 0, 83, 59, 5})), f.defender);
  f.list.Clear();
  f.list.SetAttacker(*f.attacker);
  f.list.BuildTurnSkills(1);
  // The second pointer passed is null; the hit logs the error line and the acting side's mana
  // stays 0.
  f.turn.SetPlayers(&f.first, nullptr, &f.first, &f.second);
  f.turn.StartOneTurn(f.attacker, f.defender, f.list, false);
  EXPECT_EQ(f.first.mana, 0);
  EXPECT_TRUE(f.env.Logged("ERROR!! COneTurn::LexingIfDam NULLポインタが検出されました。\r\n"));
}

TEST(OneTurn, SkillUseIsSpentFromTheSlotAndStopsAtZero) {
  CServant unit;
  CSkill skill;
  unit.skills = {&skill, &skill};
  unit.usesLeft = {2, 1};
  // Slot 1 goes from 1 to 0 and stays at 0 on the next call; indexes 2 and -1 are outside the two
  // slots and leave slot 0 at 2.
  COneTurn::SpendSkillUse(unit, 1);
  EXPECT_EQ(unit.usesLeft[0], 2);
  EXPECT_EQ(unit.usesLeft[1], 0);
  COneTurn::SpendSkillUse(unit, 1);
  EXPECT_EQ(unit.usesLeft[1], 0);
  COneTurn::SpendSkillUse(unit, 2);
  COneTurn::SpendSkillUse(unit, -1);
  EXPECT_EQ(unit.usesLeft[0], 2);
}

TEST(TurnSkillList, BuildsEntriesInOrderWithRolesAndSides) {
  CSkill a, d, an0, an1, dn1;
  a.name = "a";
  d.name = "d";
  CServant attacker, defender;
  attacker.selectedSkill = &a;
  attacker.natures = {&an0, &an1};
  defender.selectedSkill = &d;
  defender.natures = {nullptr, &dn1};
  CTurnSkillList list;
  list.Clear();
  // Building fails while no attacker is set.
  EXPECT_FALSE(list.BuildTurnSkills(0));
  list.SetAttacker(attacker);
  list.SetDefender(defender);
  ASSERT_TRUE(list.BuildTurnSkills(0));
  // Expected order: both selected skills, then the attacker's natures, then the defender's with
  // the null one skipped; role 1 and side false mark the attacker's entries, role 2 and side true
  // the defender's.
  const CSkill* order[] = {&a, &d, &an0, &an1, &dn1};
  const std::int32_t roles[] = {1, 2, 1, 1, 2};
  const bool sides[] = {false, true, false, false, true};
  ASSERT_EQ(list.GetSize(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(list.Next());
    EXPECT_EQ(list.GetEntry(i), order[i]);
    EXPECT_EQ(list.GetRole(), roles[i]);
    EXPECT_EQ(list.GetSide(), sides[i]);
    EXPECT_EQ(list.GetPc(), 0);
  }
  EXPECT_FALSE(list.Next());
  // Once past the end the cursor is -1 and reading byte 0 gives 0.
  EXPECT_EQ(list.GetCursor(), -1);
  EXPECT_EQ(list.ReadByte(0), 0);
}

TEST(TurnSkillList, FirstEntryIsNeverRemoved) {
  CSkill a, n;
  a.effectProgram = {7};
  CServant attacker;
  attacker.selectedSkill = &a;
  attacker.natures[0] = &n;
  CTurnSkillList list;
  list.SetAttacker(attacker);
  list.BuildTurnSkills(1);
  ASSERT_TRUE(list.Next());
  ::testing::internal::CaptureStdout();
  // Removing the first entry only prints a warning, so both entries remain and the first still
  // reads its program byte 7.
  list.RemoveCurrentSkill();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "警告::AttackSkillはリストから消去できません！\n");
  EXPECT_EQ(list.GetSize(), 2u);
  EXPECT_EQ(list.ReadByte(0), 7);
  EXPECT_EQ(list.ReadByte(1), 0);
  EXPECT_FALSE(list.Prev());
  ASSERT_TRUE(list.Next());
  // The second entry can be removed, and the cursor falls back to 0.
  list.RemoveCurrentSkill();
  EXPECT_EQ(list.GetSize(), 1u);
  EXPECT_EQ(list.GetCursor(), 0);
}

}  // namespace
