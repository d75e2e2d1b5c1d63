/*
 * Checks the card record types: how a servant or castle copy is made from a master record and
 * which battle state it resets, and the base card's rules for hit points, flags, stats, skill
 * uses, selection and abilities. Most tests are driven by tables of rows, and each row streams its
 * label or kind so a failing case names itself. Skills live on the test's stack and reach cards by
 * pointer, so the tests compare pointers, not skill contents.
 */
#include "game/carddata/card.h"

#include <gtest/gtest.h>

#include "game/carddata/castle.h"
#include "game/carddata/servant.h"

namespace {

// Gives every copied field a value unlike its default, so any field InitFromMaster drops would
// fail a check; s0 and s1 fill the two skill slots.
CServant MasterServant(const CSkill* s0, const CSkill* s1) {
  CServant m;
  m.name = "name";
  m.text = "text";
  m.sameCardKey = 7;
  m.cardId = 12;
  m.imageNo = 3;
  m.kind = 11;
  m.setFlags = CardSetFlag::Basic;
  m.rarity = 2;
  m.manaValue = 200;
  m.baseElements = {1, 0, 2, 0, 0, 0};
  m.baseStats = {100, 30, 20, 4, 2, 3};
  m.holdPoints = 2;
  m.deathPoints = 3;
  m.abilities = 0x11;
  m.skills = {s0, s1};
  m.extraValue = -9;
  m.movePattern[0] = 7;
  m.movePattern[12] = 1;
  m.summonRequirement = 2;
  m.extraByte = 5;
  // Battle state of the master that a copy must not take over.
  m.hp = 1;
  m.flags = CardFlag::Withdrawn;
  m.row = 2;
  m.stats = {1, 1, 1, 1, 1, 1};
  return m;
}

// The master is Withdrawn with hp 1 and row 2, yet the copy comes out Alive only, with hp equal to
// base stat 0 (100), row and column 255 and side 0. A skill with maxUses 3 starts with 3 uses
// left, one with maxUses 0 with 0.
TEST(CardRecords, ServantCopyStartsAliveOnlyWithFullUses) {
  CSkill three, unlimited;
  three.maxUses = 3;
  unlimited.maxUses = 0;
  const CServant master = MasterServant(&three, &unlimited);
  CServant c;
  ASSERT_TRUE(c.InitFromMaster(master, 0));
  EXPECT_EQ(c.name, "name");
  EXPECT_EQ(c.text, "text");
  EXPECT_EQ(c.cardId, 12);
  EXPECT_EQ(c.GetCost(), 200);
  EXPECT_EQ(c.GetHitPoints(), 100);
  EXPECT_EQ(c.flags, CardFlag::Alive);
  EXPECT_EQ(c.GetRow(), 255);
  EXPECT_EQ(c.GetCol(), 255);
  EXPECT_EQ(c.GetSide(), 0);
  EXPECT_EQ(c.GetUsesLeft(0), 3);
  EXPECT_EQ(c.GetUsesLeft(1), 0);
  EXPECT_EQ(c.GetSkill(0), &three);
  EXPECT_EQ(c.GetStat(1), 30);
  EXPECT_EQ(c.GetElement(2), 2);
  EXPECT_EQ(c.GetAbilities(), 0x11);
  EXPECT_EQ(c.GetHoldPoints(), 2);
  EXPECT_EQ(c.GetDeathPoints(), 3);
  EXPECT_EQ(c.extraValue, -9);
  EXPECT_EQ(c.GetSummonRequirement(), 2);
  EXPECT_EQ(c.extraByte, 5);
  // A pattern byte of 7 tests as set and is stored as 1.
  EXPECT_TRUE(master.IsMoveCell(0, 0));
  // Cell (1,1) reads index 12 = 1*11+1, which the master set to 1; (1,2) and (3,0) land on cells
  // left unset.
  EXPECT_EQ(c.movePattern[0], 1);
  EXPECT_TRUE(c.IsMoveCell(1, 1));
  EXPECT_FALSE(c.IsMoveCell(1, 2));
  EXPECT_FALSE(c.IsMoveCell(3, 0));
  EXPECT_FALSE(c.IsMoveCell(0, 11));
}

// A castle copied for side 1 starts Alive, MayMove and MayAct, where the servant copy above is
// Alive only. An empty skill slot gives nullptr and 0 uses. Territory byte 9 is stored as 1, and
// cell (1,5) reads index 16.
TEST(CardRecords, EmptySkillSlotAndCastleCopy) {
  CCastle master;
  master.kind = 100;
  master.baseStats = {40, 0, 0, 0, 0, 0};
  master.territoryPattern[16] = 9;
  CCastle c;
  c.InitFromMaster(master, 1);
  EXPECT_EQ(c.flags, CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct);
  EXPECT_EQ(c.GetSkill(0), nullptr);
  EXPECT_EQ(c.GetUsesLeft(0), 0);
  EXPECT_EQ(c.territoryPattern[16], 1);
  EXPECT_TRUE(c.IsTerritoryCell(1, 5));
  EXPECT_TRUE(c.IsCastle());
  EXPECT_FALSE(c.IsServant());
}

// In these rows kind 1 is a ruler, 10, 20 and 99 are servants, 100 through 255 are castles and 0
// is none of them; kinds 99, 255 and 0 have no class name and give an empty string.
TEST(CardRecords, KindTestsAndClassNames) {
  struct Row {
    std::uint8_t kind;
    bool ruler, servant, castle;
    const char* name;
  } rows[] = {{1, true, false, false, "支配者"},      {10, false, true, false, "重歩兵"},
              {20, false, true, false, "神官"},       {100, false, false, true, "都市"},
              {102, false, false, true, "城門/城壁"}, {104, false, false, true, "塔"},
              {0, false, false, false, ""},           {99, false, true, false, ""},
              {255, false, false, true, ""}};
  for (const Row& r : rows) {
    CCard c;
    c.kind = r.kind;
    EXPECT_EQ(c.IsRuler(), r.ruler) << int(r.kind);
    EXPECT_EQ(c.IsServant(), r.servant) << int(r.kind);
    EXPECT_EQ(c.IsCastle(), r.castle) << int(r.kind);
    EXPECT_STREQ(CardClassName(r.kind), r.name) << int(r.kind);
  }
}

// Each row applies one member-function pointer to a card whose base hp is 100. RecoverHp stops at
// that base but never lowers hp already above it (120 stays 120). RaiseHp passes the base and
// stops at 255. ReduceHp stops at 0 and clears Alive only when hp reaches 0; the 0x7fffffff rows
// check that huge amounts neither wrap nor go negative.
TEST(CardRecords, HitPointRules) {
  struct Row {
    const char* what;
    std::int32_t hp;
    void (CCard::*op)(std::int32_t);
    std::int32_t n;
    std::int32_t hpAfter;
    bool alive;
  } rows[] = {
      {"recover caps at max", 95, &CCard::RecoverHp, 10, 100, true},
      {"recover above max keeps", 120, &CCard::RecoverHp, 10, 120, true},
      {"recover at max", 100, &CCard::RecoverHp, 5, 100, true},
      {"raise ignores max", 100, &CCard::RaiseHp, 200, 255, true},
      {"raise small", 100, &CCard::RaiseHp, 20, 120, true},
      {"reduce to zero kills", 40, &CCard::ReduceHp, 40, 0, false},
      {"reduce leaves one", 40, &CCard::ReduceHp, 39, 1, true},
      {"reduce far below", 40, &CCard::ReduceHp, 0x7fffffff, 0, false},
      {"huge heal does not wrap", 100, &CCard::RaiseHp, 0x7fffffff, 255, true},
  };
  for (const Row& r : rows) {
    CCard c;
    c.baseStats[0] = 100;
    c.hp = r.hp;
    c.flags = CardFlag::Alive;
    (c.*r.op)(r.n);
    EXPECT_EQ(c.GetHitPoints(), r.hpAfter) << r.what;
    EXPECT_EQ(c.HasFlag(CardFlag::Alive), r.alive) << r.what;
  }
}

// Flags 13 toggled by 8 give 5 and back 13; SetFlags(16) ORs to 29; Die clears the Alive bit, 29
// to 28. HasFlag is true when any given bit is set, so Alive|MayAct still tests true after Die.
TEST(CardRecords, WithdrawDieAndFlags) {
  CCard c;
  c.hp = 10;
  c.flags = 13;
  c.Withdraw();
  EXPECT_EQ(c.hp, 0);
  EXPECT_TRUE(c.HasFlag(CardFlag::Withdrawn));
  EXPECT_FALSE(c.HasFlag(CardFlag::Alive));
  c.flags = 13;
  c.ToggleFlags(8);
  EXPECT_EQ(c.flags, 5);
  c.ToggleFlags(8);
  EXPECT_EQ(c.flags, 13);
  c.SetFlags(16);
  EXPECT_EQ(c.flags, 29);
  c.Die();
  EXPECT_EQ(c.flags, 28);
  EXPECT_TRUE(c.HasFlag(CardFlag::Alive | CardFlag::MayAct));
}

// AddStat clamps at 0 below and 0xFFFF above, and index 7, past the six stats, changes nothing and
// reads 0.
TEST(CardRecords, StatsSkillUsesAndSelection) {
  CCard c;
  c.stats = {100, 30, 0, 0, 0, 0};
  c.AddStat(1, -50);
  EXPECT_EQ(c.GetStat(1), 0);
  c.AddStat(1, 300);
  EXPECT_EQ(c.GetStat(1), 300);
  c.AddStat(1, 0xFFFF);  // a stat stops at the top of its 16 bits
  EXPECT_EQ(c.GetStat(1), 0xFFFF);
  c.AddStat(7, 5);  // no such stat: nothing
  EXPECT_EQ(c.GetStat(7), 0);

  // SpendSkillUse takes one use only from the slot holding the selected skill: b's 5 become 4, and
  // selecting a skill the card lacks spends nothing.
  CSkill a, b, other;
  a.maxUses = 2;
  b.maxUses = 5;
  c.skills = {&a, &b};
  c.RefillSkillUses();
  CCard target;
  c.SetSelection(&b, &target);
  EXPECT_EQ(c.GetSelectedSkill(), &b);
  EXPECT_EQ(c.GetTarget(), &target);
  c.SpendSkillUse();
  EXPECT_EQ(c.GetUsesLeft(0), 2);
  EXPECT_EQ(c.GetUsesLeft(1), 4);
  c.SetSelection(&other, nullptr);
  c.SpendSkillUse();
  EXPECT_EQ(c.GetUsesLeft(1), 4);
  c.ClearSelection();
  EXPECT_EQ(c.GetSelectedSkill(), nullptr);
  EXPECT_EQ(c.GetTarget(), nullptr);
  c.ClearSkillUses();
  EXPECT_EQ(c.GetUsesLeft(0), 0);

  // AddAbilities changes only the current set (0 becomes 3) and leaves the base 0x100, which
  // ResetAbilities copies back.
  c.abilities = 0x100;
  c.currentAbilities = 0;
  c.AddAbilities(0x03);
  EXPECT_EQ(c.currentAbilities, 3);
  EXPECT_EQ(c.GetAbilities(), 0x100);
  c.ResetAbilities();
  EXPECT_EQ(c.currentAbilities, 0x100);
}

// ResetForSummon gives flags 13 when the current abilities are AbilityActsAtOnce and 1, Alive
// only, when they are 2.
TEST(CardRecords, SummonResetFollowsActsAtOnce) {
  CServant s;
  s.currentAbilities = AbilityActsAtOnce;
  s.ResetForSummon();
  EXPECT_EQ(s.flags, 13);
  s.currentAbilities = 2;
  s.ResetForSummon();
  EXPECT_EQ(s.flags, 1);
}

// Each getter reads 0 past its sentence's end, even at 1000. IsInRange(1,6) reads index 17 =
// 1*11+6, and (1,5) the unset 16.
TEST(CardRecords, SkillProgramsReadZeroPastTheirEnd) {
  CSkill s;
  s.costSentence = {4, 5};
  s.targetSentence = {6};
  s.effectProgram = {1, 2, 3};
  s.rangePattern[17] = 1;
  EXPECT_EQ(s.GetCostByte(1), 5);
  EXPECT_EQ(s.GetCostByte(2), 0);
  EXPECT_EQ(s.GetTargetByte(0), 6);
  EXPECT_EQ(s.GetEffectByte(2), 3);
  EXPECT_EQ(s.GetEffectByte(1000), 0);
  EXPECT_TRUE(s.IsInRange(1, 6));
  EXPECT_FALSE(s.IsInRange(1, 5));
}

// Copying a servant copies its name, so appending to b leaves a as it was, while the skill slots
// of both still point at the same CSkill.
TEST(CardRecords, CopiesAreDeepAndSharePointers) {
  CSkill skill;
  CServant a;
  a.name = "a";
  a.skills[0] = &skill;
  CServant b = a;
  b.name += "b";
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(b.skills[0], &skill);
}

}  // namespace
