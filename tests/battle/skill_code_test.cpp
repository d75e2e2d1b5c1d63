/*
 * Checks the byte code of skills as COneTurn runs it: effect programs resolved in one hit, cost
 * sentences checked and paid, and target sentences tested. The Code builder writes effect programs
 * statement by statement; each HitRow gives a program for the attacker's selected skill, optional
 * natures and a defender's skill, scripted draws, a setup and the results expected, and the
 * parameterised test plays every row as its own named case. Cost rows and target rows run in loops
 * with a fresh hit fixture per row.
 */
#include "game/battle/skill_code.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <functional>
#include <initializer_list>
#include <string>

#include "tests/battle/hit_fixture.h"

namespace {

using kvrtest::HitFixture;
using kvrtest::MakeSkill;
using kvrtest::Program;
using namespace skillcode;

// An effect program written statement by statement. Amounts, element and stat
// numbers go in as they are; Byte() writes a byte where a test wants one that no
// statement puts there.
class Code {
 public:
  // Lets a Code be passed wherever a Program is expected, as to MakeSkill and the row fields.
  operator const Program&() const { return bytes_; }

  // Every builder appends through Put and returns *this, so statements chain in the order they are
  // read.
  Code& Byte(std::uint8_t b) { return Put({b}); }
  Code& End() { return Put({kEnd}); }

  // Condition block: the combiner, the conditions, then End().
  Code& Conditions(std::uint8_t combiner) { return Put({kCondition, combiner}); }
  Code& IfAttribute(std::uint8_t attribute) { return Put({kCondAttribute, attribute}); }
  Code& IfElement(std::uint8_t element, std::uint8_t unit) { return Put({kCondElement, element, unit}); }
  // A stat condition is five bytes: the opcode, the stat number, the unit selector, the comparison
  // and the value compared against.
  Code& IfStat(std::uint8_t stat, std::uint8_t unit, std::uint8_t compare, std::uint8_t value) {
    return Put({kCondStat, stat, unit, compare, value});
  }

  // Stat statements: an optional SideTest(), then a form.
  Code& RaiseStat(std::uint8_t unit, std::uint8_t stat) { return Put({kStatRaise, unit, kUnread, stat}); }
  Code& LowerStat(std::uint8_t unit, std::uint8_t stat) { return Put({kStatLower, unit, kUnread, stat}); }
  Code& SideTest(std::uint8_t test) { return Put({test}); }

  // Base damage: a form (none for the default), then End().
  Code& BaseDamage(std::uint8_t kind) { return Put({kBaseDamage, kind}); }
  Code& AttackPlus(std::uint8_t n) { return Put({kAttackPlusN, n}); }
  Code& AttackMinus(std::uint8_t n) { return Put({kAttackMinusN, n}); }

  Code& RaiseDamage(std::uint8_t unit) { return Put({kDamageRaise, unit}); }
  Code& LowerDamage(std::uint8_t unit) { return Put({kDamageLower, unit}); }

  // Forms. A counted form is Counted(), its counters, then Times(multiplier).
  Code& Fixed(std::uint8_t n) { return Put({kFixed, n}); }
  Code& Percent(std::uint8_t n) { return Put({kPercent, n}); }
  Code& Counted() { return Put({kCounted}); }
  Code& Count(std::uint8_t counter) { return Put({counter}); }
  Code& Count(std::uint8_t counter, std::uint8_t operand) { return Put({counter, operand}); }
  // The multiplier is a plain byte after the counters; in the rows the count is scaled by
  // multiplier / 10, so Times(10) keeps it and Times(15) turns attack 12 into 18.
  Code& Times(std::uint8_t multiplier) { return Put({multiplier}); }

  // Specials, with an optional element clause: ElementOf() for each element, then Unit().
  Code& Special(std::uint8_t op, std::uint8_t unit) { return Put({op, unit}); }
  // Each listed element writes kCondElement and its number; the Unit byte that closes the clause
  // says whose elements are tested.
  Code& ElementOf(std::uint8_t element) { return Put({kCondElement, element}); }
  Code& Unit(std::uint8_t unit) { return Put({unit}); }

  Code& HitRate(std::uint8_t op, std::uint8_t n) { return Put({op, n}); }

  // A post-hit statement with as many operands as its sub-op reads.
  template <skillcode::PostHit kSubOp, class... Operands>
  Code& PostHit(std::uint8_t op, Operands... operands) {
    // A compile-time check that the operand count equals PostHitOperands for the sub-op, so a row
    // cannot write too few or too many operand bytes.
    static_assert(PostHitOperands(static_cast<std::uint8_t>(kSubOp)) == sizeof...(Operands));
    return Put({op, static_cast<std::uint8_t>(kSubOp), static_cast<std::uint8_t>(operands)...});
  }

 private:
  static constexpr std::uint8_t kUnread = 0;
  Code& Put(std::initializer_list<std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b);
    return *this;
  }
  Program bytes_;
};

// Marks an optional expectation as unchecked, a value no row expects.
constexpr int kAny = INT_MIN;

// One hit case. An empty nature or defender-skill program leaves that slot unset; attackerHp and
// draws are compared only when set; attribute is the attacker skill's attribute, 1 unless a row
// sets 2.
struct HitRow {
  const char* name;
  Program program;  // the attacker's selected skill
  std::vector<int> random = {};
  int damage = 0, kind = 0, defenderHp = 0;
  int attackerHp = kAny;
  EffectCode attackerEffect = EffectCode::None, defenderEffect = EffectCode::None;
  int draws = kAny;
  std::function<void(HitFixture&)> setup = nullptr;
  std::function<void(HitFixture&)> check = nullptr;
  Program attackerNature{};
  Program defenderNature{};
  Program defenderSkill{};
  std::uint8_t attribute = 1;
};

// Attacker: HP 30, attack 12, defence 5, speed 7. Defender: HP 25, attack 9,
// defence 4, speed 6. Plain damage is 12 - 4 = 8.
std::vector<HitRow> HitRows() {
  // Rows come in groups: base damage, stat statements, damage changes, specials, hit rates and the
  // miss roll, post-hit statements, condition blocks, and entries the base-damage pass does not
  // run. With a plain base damage the first draw decides a critical: 1 gives an ordinary hit, 0 or
  // 20 a critical, which deals 20 with the defence and 24 without it. A fixed base damage draws
  // nothing, as the rows with draws 0 show, so such rows script no values.
  return {
      // Base damage: forms and kinds.
      {.name = "default form",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerHp = 30,
       .draws = 1},
      {.name = "default form critical",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {20},
       .damage = 20,
       .kind = ResultKind::Critical,
       .defenderHp = 5,
       .attackerHp = 30,
       .draws = 1},
      {.name = "fixed",
       .program = Code{}.BaseDamage(kDamagePlain).Fixed(7).End(),
       .damage = 7,
       .kind = ResultKind::Hit,
       .defenderHp = 18,
       .attackerHp = 30,
       .draws = 0},
      {.name = "attack plus n",
       .program = Code{}.BaseDamage(kDamagePlain).AttackPlus(3).End(),
       .damage = 11,
       .kind = ResultKind::Hit,
       .defenderHp = 14},
      {.name = "attack minus n",
       .program = Code{}.BaseDamage(kDamagePlain).AttackMinus(3).End(),
       .damage = 5,
       .kind = ResultKind::Hit,
       .defenderHp = 20},
      {.name = "negative damage applies nothing",
       .program = Code{}.BaseDamage(kDamagePlain).AttackMinus(50).End(),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "kind 102 drops the defence",
       .program = Code{}.BaseDamage(kDamagePiercing).End(),
       .random = {1},
       .damage = 12,
       .kind = ResultKind::Hit,
       .defenderHp = 13},
      {.name = "kind 102 may still be critical",
       .program = Code{}.BaseDamage(kDamagePiercing).End(),
       .random = {0},
       .damage = 24,
       .kind = ResultKind::Critical,
       .defenderHp = 1},
      {.name = "kind 105 heals",
       .program = Code{}.BaseDamage(kDamageHeal).Fixed(5).End(),
       .damage = 5,
       .kind = ResultKind::Heal,
       .defenderHp = 23,
       .setup = [](HitFixture& f) { f.defender->hp = 18; }},
      {.name = "kind 103 drains",
       .program = Code{}.BaseDamage(kDamageDrain).Fixed(6).End(),
       .damage = 6,
       .kind = ResultKind::Drain,
       .defenderHp = 19,
       .attackerHp = 26,
       .setup = [](HitFixture& f) { f.attacker->hp = 20; }},
      {.name = "drain that kills recovers the whole damage",
       .program = Code{}.BaseDamage(kDamageDrainToo).Fixed(40).End(),
       .damage = 40,
       .kind = ResultKind::Drain,
       .defenderHp = 0,
       .attackerHp = 30,
       .setup = [](HitFixture& f) { f.attacker->hp = 5; }},
      {.name = "counted card stat",
       .program = Code{}.BaseDamage(kDamagePlain).Counted().Byte(99).Count(kCountStat, 2).Times(15).End(),
       .damage = 18,
       .kind = ResultKind::Hit,
       .defenderHp = 7},
      {.name = "counted card stat outside the six",
       .program = Code{}.BaseDamage(kDamagePlain).Counted().Byte(99).Count(kCountStat, 9).Times(15).End(),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "counted element resources",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .Counted()
                      .Byte(99)
                      .Count(kCountElement, 1)
                      .Count(kCountElement, 2)
                      .Times(10)
                      .End(),
       .damage = 6,
       .kind = ResultKind::Hit,
       .defenderHp = 19,
       .setup =
           [](HitFixture& f) {
             // Counting elements 1 and 2 over both sides gives 3 + 2 + 1 = 6, and times 10 / 10
             // leaves damage 6.
             f.first.elementResources[0] = 3;
             f.first.elementResources[1] = 2;
             f.second.elementResources[0] = 1;
           }},
      {.name = "counted invalid element counts 0",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .Counted()
                      .Byte(99)
                      .Count(kCountElement, 7)
                      .Count(kCountElement, 0)
                      .Times(10)
                      .End(),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "counted other byte is the multiplier",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .Counted()
                      .Byte(99)
                      .Times(9)
                      .End()
                      .RaiseDamage(kAttackerUnit)
                      .Fixed(4),
       .damage = 4,
       .kind = ResultKind::Hit,
       .defenderHp = 21},
      {.name = "300 damage kills a 200 HP unit",
       .program = Code{}.BaseDamage(kDamagePlain).Fixed(255).End().RaiseDamage(kAttackerUnit).Fixed(45),
       .damage = 300,
       .kind = ResultKind::Hit,
       .defenderHp = 0,
       .setup = [](HitFixture& f) { f.defender->hp = 200; }},
      // Stat statements.
      {.name = "raise attack",
       .program = Code{}.RaiseStat(kAttackerUnit, 2).Fixed(5).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 13,
       .kind = ResultKind::Hit,
       .defenderHp = 12},
      {.name = "percentage raise",
       .program = Code{}.RaiseStat(kAttackerUnit, 2).Percent(50).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 14,
       .kind = ResultKind::Hit,
       .defenderHp = 11},
      {.name = "stat statements repeat and stop at 255",
       .program = Code{}
                      .RaiseStat(kAttackerUnit, 2)
                      .Fixed(250)
                      .RaiseStat(kAttackerUnit, 2)
                      .Fixed(20)
                      .BaseDamage(kDamagePlain)
                      .End(),
       .random = {1},
       .damage = 251,
       .kind = ResultKind::Hit,
       .defenderHp = 0},
      {.name = "lowering stops at 0",
       .program = Code{}.LowerStat(kAttackerUnit, 2).Fixed(20).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "defender selector does not count for the attacker",
       .program = Code{}.LowerStat(kDefenderUnit, 3).Fixed(4).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "invalid stat number does nothing",
       .program = Code{}.RaiseStat(kAttackerUnit, 9).Fixed(5).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "stat number 0 does nothing",
       .program = Code{}.RaiseStat(kAttackerUnit, 0).Fixed(5).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "side test 4 holds on the own side",
       .program =
           Code{}.RaiseStat(kAttackerUnit, 2).SideTest(kSideSame).Fixed(5).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 13,
       .kind = ResultKind::Hit,
       .defenderHp = 12},
      {.name = "side test 5 fails on the own side",
       .program =
           Code{}.RaiseStat(kAttackerUnit, 2).SideTest(kSideDiffers).Fixed(5).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "unknown form ends the statement",
       .program = Code{}.RaiseStat(kAttackerUnit, 2).Byte(99).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "counted mana of the entry's side",
       .program = Code{}
                      .RaiseStat(kAttackerUnit, 2)
                      .Counted()
                      .Count(kCountMana)
                      .Times(10)
                      .BaseDamage(kDamagePlain)
                      .End(),
       .random = {1},
       .damage = 13,
       .kind = ResultKind::Hit,
       .defenderHp = 12,
       .setup = [](HitFixture& f) { f.first.mana = 5; }},
      {.name = "counted hand cards",
       .program = Code{}
                      .RaiseStat(kAttackerUnit, 2)
                      .Counted()
                      .Count(kCountHand)
                      .Times(10)
                      .BaseDamage(kDamagePlain)
                      .End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "counted servants of both lists",
       .program = Code{}
                      .RaiseStat(kAttackerUnit, 2)
                      .Counted()
                      .Count(kCountServants)
                      .Times(20)
                      .BaseDamage(kDamagePlain)
                      .End(),
       .random = {1},
       .damage = 12,
       .kind = ResultKind::Hit,
       .defenderHp = 13},
      {.name = "counted servants with an element, dead ones too",
       .program = Code{}
                      .RaiseStat(kAttackerUnit, 2)
                      .Counted()
                      .Count(kCountElement, 3)
                      .Times(50)
                      .BaseDamage(kDamagePlain)
                      .End(),
       .random = {1},
       .damage = 13,
       .kind = ResultKind::Hit,
       .defenderHp = 12,
       .setup =
           [](HitFixture& f) {
             // The added servant holds element 3 but no flags, so it is dead, and the row expects
             // it counted: a count of 1 × 50 / 10 = 5 raises attack to 17, and 17 - 4 = 13.
             f.second.servants.emplace_back(kvrtest::MakeServant(3, {1, 1, 1, 1, 0, 0})).elements[2] = 1;
             f.second.servants.back().flags = 0;
           }},
      {.name = "counted working stat of the changed unit",
       .program = Code{}
                      .RaiseStat(kAttackerUnit, 2)
                      .Counted()
                      .Count(kCountStat, 2)
                      .Times(10)
                      .BaseDamage(kDamagePlain)
                      .End(),
       .random = {1},
       .damage = 20,
       .kind = ResultKind::Hit,
       .defenderHp = 5},
      {.name = "counted resources of listed elements",
       .program = Code{}
                      .RaiseStat(kAttackerUnit, 2)
                      .Counted()
                      .Count(kCountResources, 1)
                      .Count(kCountResources, 2)
                      .Times(10)
                      .BaseDamage(kDamagePlain)
                      .End(),
       .random = {1},
       .damage = 14,
       .kind = ResultKind::Hit,
       .defenderHp = 11,
       .setup =
           [](HitFixture& f) {
             // The counted resources 3 + 2 + 1 = 6 are added to attack: 18 - 4 = 14.
             f.first.elementResources[0] = 3;
             f.first.elementResources[1] = 2;
             f.second.elementResources[0] = 1;
           }},
      {.name = "unknown counter ends the statement",
       .program = Code{}.RaiseStat(kAttackerUnit, 2).Counted().Byte(99).BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      // Damage changes.
      {.name = "fixed raise",
       .program = Code{}.BaseDamage(kDamagePlain).End().RaiseDamage(kAttackerUnit).Fixed(5),
       .random = {1},
       .damage = 13,
       .kind = ResultKind::Hit,
       .defenderHp = 12},
      {.name = "percentage lowering",
       .program = Code{}.BaseDamage(kDamagePlain).End().LowerDamage(kAttackerUnit).Percent(50),
       .random = {1},
       .damage = 4,
       .kind = ResultKind::Hit,
       .defenderHp = 21},
      {.name = "counted living castles",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .RaiseDamage(kAttackerUnit)
                      .Counted()
                      .Count(kCountCastles)
                      .Times(20),
       .random = {1},
       .damage = 14,
       .kind = ResultKind::Hit,
       .defenderHp = 11,
       .setup =
           [](HitFixture& f) {
             // Living castles of both sides, 1 + 2 = 3, times 20 / 10 add 6 to the damage: 8 + 6 =
             // 14.
             f.first.livingCastleCount = 1;
             f.second.livingCastleCount = 2;
           }},
      {.name = "counter 17 counts the entry side's castles",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .RaiseDamage(kAttackerUnit)
                      .Counted()
                      .Count(kCountMana)
                      .Times(20),
       .random = {1},
       .damage = 10,
       .kind = ResultKind::Hit,
       .defenderHp = 15,
       .setup =
           [](HitFixture& f) {
             // In a damage change this counter reads the entry side's one living castle, not its
             // 50 mana as in a stat statement: 1 × 20 / 10 = 2, so damage 10.
             f.first.livingCastleCount = 1;
             f.first.mana = 50;
           }},
      {.name = "counter 19 takes one element",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .RaiseDamage(kAttackerUnit)
                      .Counted()
                      .Count(kCountResources, 2)
                      .Times(10),
       .random = {1},
       .damage = 10,
       .kind = ResultKind::Hit,
       .defenderHp = 15,
       .setup = [](HitFixture& f) { f.second.elementResources[1] = 2; }},
      {.name = "counter 20 counts 0",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .RaiseDamage(kAttackerUnit)
                      .Counted()
                      .Count(kCountSpecial)
                      .Times(10),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "unknown counter still reads the multiplier",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .RaiseDamage(kAttackerUnit)
                      .Counted()
                      .Byte(99)
                      .Times(10)
                      .Special(kNullify, kAttackerUnit),
       .random = {1},
       .damage = 0,
       .kind = ResultKind::Nullified,
       .defenderHp = 25},
      {.name = "critical skips damage changes",
       .program = Code{}.BaseDamage(kDamagePlain).End().RaiseDamage(kAttackerUnit).Fixed(5),
       .random = {0},
       .damage = 20,
       .kind = ResultKind::Critical,
       .defenderHp = 5},
      {.name = "defender selector in the attacker's skill",
       .program = Code{}.BaseDamage(kDamagePlain).End().RaiseDamage(kDefenderUnit).Fixed(5),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "unknown damage form",
       .program = Code{}.BaseDamage(kDamagePlain).End().RaiseDamage(kAttackerUnit).Byte(99),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      // Specials.
      {.name = "nullify",
       .program = Code{}.BaseDamage(kDamagePlain).End().Special(kNullify, kAttackerUnit),
       .random = {1},
       .damage = 0,
       .kind = ResultKind::Nullified,
       .defenderHp = 25},
      {.name = "critical skips nullify",
       .program = Code{}.BaseDamage(kDamagePlain).End().Special(kNullify, kAttackerUnit),
       .random = {0},
       .damage = 20,
       .kind = ResultKind::Critical,
       .defenderHp = 5},
      {.name = "element clause not met",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .Special(kNullify, kAttackerUnit)
                      .ElementOf(3)
                      .Unit(kDefenderUnit),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "element clause met",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .Special(kNullify, kAttackerUnit)
                      .ElementOf(1)
                      .ElementOf(3)
                      .Unit(kDefenderUnit),
       .random = {1},
       .damage = 0,
       .kind = ResultKind::Nullified,
       .defenderHp = 25,
       .setup = [](HitFixture& f) { f.defender->elements[2] = 1; }},
      {.name = "element clause with another unit byte",
       .program = Code{}.BaseDamage(kDamagePlain).End().Special(kNullify, kAttackerUnit).ElementOf(3).Unit(9),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .setup = [](HitFixture& f) { f.defender->elements[2] = 1; }},
      {.name = "endure at exact HP",
       .program = Code{}.BaseDamage(kDamagePlain).End().Special(kEndure, kAttackerUnit),
       .random = {1},
       .damage = 7,
       .kind = ResultKind::Nullified,
       .defenderHp = 1,
       .setup = [](HitFixture& f) { f.defender->hp = 8; }},
      {.name = "endure below the damage",
       .program = Code{}.BaseDamage(kDamagePlain).End().Special(kEndure, kAttackerUnit),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 0,
       .setup = [](HitFixture& f) { f.defender->hp = 7; }},
      {.name = "raise HP past the maximum",
       .program = Code{}.BaseDamage(kDamagePlain).Fixed(5).End().Special(kRaiseHp, kAttackerUnit),
       .damage = 5,
       .kind = ResultKind::Raise,
       .defenderHp = 29,
       .setup = [](HitFixture& f) { f.defender->hp = 24; }},
      {.name = "both take the damage",
       .program = Code{}.BaseDamage(kDamagePlain).Fixed(5).End().Special(kBothTake, kAttackerUnit),
       .damage = 5,
       .kind = ResultKind::Both,
       .defenderHp = 20,
       .attackerHp = 25},
      {.name = "both take half",
       .program = Code{}.BaseDamage(kDamagePlain).Fixed(9).End().Special(kBothTakeHalf, kAttackerUnit),
       .damage = 4,
       .kind = ResultKind::BothHalf,
       .defenderHp = 21,
       .attackerHp = 26},
      {.name = "nullify runs before the second sweep",
       .program = Code{}.BaseDamage(kDamagePlain).End().Special(kEndure, kAttackerUnit),
       .random = {1},
       .damage = 0,
       .kind = ResultKind::Nullified,
       .defenderHp = 25,
       .setup = [](HitFixture& f) { f.defender->hp = 25; },
       .attackerNature = Code{}.Special(kNullify, kAttackerUnit)},
      // Hit rates and the miss roll.
      {.name = "two hit-rate statements add up, miss",
       .program = Code{}.BaseDamage(kDamagePlain).End().HitRate(kRate2, 40),
       .random = {1, 70, 48},
       .damage = 8,
       .kind = ResultKind::Miss,
       .defenderHp = 25,
       .draws = 3,
       .check = [](HitFixture& f) { EXPECT_EQ(f.turn.GetHitRate(2), 69); },
       .attackerNature = Code{}.HitRate(kRate2, 30),
       .defenderNature = Code{}.HitRate(kRate5, 50)},
      {.name = "hit rate at its value hits",
       .program = Code{}.BaseDamage(kDamagePlain).End().HitRate(kRate2, 40),
       .random = {1, 69},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 2,
       .attackerNature = Code{}.HitRate(kRate2, 30),
       .defenderNature = Code{}.HitRate(kRate5, 50)},
      {.name = "evasion roll not below rate 5 hits",
       .program = Code{}.BaseDamage(kDamagePlain).End().HitRate(kRate2, 40),
       .random = {1, 70, 49},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 3,
       .attackerNature = Code{}.HitRate(kRate2, 30),
       .defenderNature = Code{}.HitRate(kRate5, 50)},
      {.name = "rate 2 without rate 5 never misses",
       .program = Code{}.BaseDamage(kDamagePlain).End().HitRate(kRate2, 1),
       .random = {1, 99, 0},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 3},
      {.name = "attacker's rate overrides the defender's evasion",
       .program = Code{}.BaseDamage(kDamagePlain).End().HitRate(kRate2, 10),
       .random = {1, 5},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 2,
       .defenderNature = Code{}.HitRate(kRate3, 90)},
      {.name = "rate 3 alone misses on a low first draw",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1, 30, 0},
       .damage = 8,
       .kind = ResultKind::Miss,
       .defenderHp = 25,
       .draws = 3,
       .defenderNature = Code{}.HitRate(kRate3, 50)},
      {.name = "rate 3 with a high first draw hits",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1, 49},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 2,
       .defenderNature = Code{}.HitRate(kRate3, 50)},
      {.name = "rate 3 and rate 4",
       .program = Code{}.BaseDamage(kDamagePlain).End().HitRate(kRate4, 61),
       .random = {1, 10, 60},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 3,
       .defenderNature = Code{}.HitRate(kRate3, 50)},
      {.name = "rates of the other role do not count",
       .program = Code{}.BaseDamage(kDamagePlain).End().HitRate(kRate3, 50),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 1},
      {.name = "a critical cannot miss",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {0},
       .damage = 20,
       .kind = ResultKind::Critical,
       .defenderHp = 5,
       .draws = 1,
       .defenderNature = Code{}.HitRate(kRate3, 99)},
      // Post-hit statements.
      {.name = "unfired on-kill blocks the on-damage statement",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .PostHit<PostHit::GainMana>(kOnKillAttacker, 5)
                      .PostHit<PostHit::GainMana>(kOnDamageAttacker, 3),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .check = [](HitFixture& f) { EXPECT_EQ(f.first.mana, 0); }},
      {.name = "on-kill then on-damage",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .PostHit<PostHit::GainMana>(kOnKillAttacker, 5)
                      .PostHit<PostHit::GainMana>(kOnDamageAttacker, 3),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 0,
       .attackerEffect = EffectCode::ManaGained,
       .setup = [](HitFixture& f) { f.defender->hp = 8; },
       .check = [](HitFixture& f) { EXPECT_EQ(f.first.mana, 8); }},
      {.name = "on-damage raise HP",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::RaiseOwnHp>(kOnDamageAttacker, 5),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerHp = 25,
       .attackerEffect = EffectCode::HpRestored,
       .setup = [](HitFixture& f) { f.attacker->hp = 20; }},
      {.name = "no damage skips the on-damage pass",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .Fixed(0)
                      .End()
                      .PostHit<PostHit::GainMana>(kOnDamageAttacker, 5)
                      .PostHit<PostHit::GainMana>(kAlwaysAttacker, 1),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "always pass runs without damage",
       .program =
           Code{}.BaseDamage(kDamagePlain).Fixed(0).End().PostHit<PostHit::LoseMana>(kAlwaysAttacker, 2),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25,
       .attackerEffect = EffectCode::ManaLost,
       .check = [](HitFixture& f) { EXPECT_EQ(f.first.mana, -2); }},
      {.name = "acting card stat up",
       .program =
           Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::RaiseOwnStat>(kAlwaysAttacker, 0, 2, 3),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::StatRaised,
       .check = [](HitFixture& f) { EXPECT_EQ(f.attacker->GetStat(1), 15); }},
      {.name = "acting card stat down",
       .program =
           Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::LowerOwnStat>(kAlwaysAttacker, 0, 2, 30),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::StatLowered,
       .check = [](HitFixture& f) { EXPECT_EQ(f.attacker->GetStat(1), 0); }},
      {.name = "other card stat up",
       .program =
           Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::RaiseOtherStat>(kAlwaysAttacker, 0, 6, 3),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .defenderEffect = EffectCode::StatRaised,
       .check = [](HitFixture& f) { EXPECT_EQ(f.defender->GetStat(5), 5); }},
      {.name = "other card stat down",
       .program =
           Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::LowerOtherStat>(kAlwaysAttacker, 0, 3, 10),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .defenderEffect = EffectCode::StatLowered,
       .check = [](HitFixture& f) { EXPECT_EQ(f.defender->GetStat(2), 0); }},
      {.name = "card stat outside the six does nothing",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .PostHit<PostHit::RaiseOwnStat>(kAlwaysAttacker, 0, 7, 3)
                      .Byte(0),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17},
      {.name = "raise HP of a unit at 0 HP does nothing",
       .program =
           Code{}.BaseDamage(kDamagePlain).Fixed(0).End().PostHit<PostHit::RaiseOwnHp>(kAlwaysAttacker, 9),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25,
       .attackerHp = 0,
       .setup = [](HitFixture& f) { f.attacker->hp = 0; }},
      {.name = "mana gained",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::GainMana>(kAlwaysAttacker, 4),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::ManaGained,
       .check = [](HitFixture& f) { EXPECT_EQ(f.first.mana, 4); }},
      {.name = "element gained",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::GainElement>(kAlwaysAttacker, 2, 3),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::ElementGained,
       .check =
           [](HitFixture& f) {
             // Element number 2 lands at index 1 in both the bonus and the resource.
             EXPECT_EQ(f.first.elementBonus[1], 3);
             EXPECT_EQ(f.first.elementResources[1], 3);
           }},
      {.name = "element lost, no more than the side has",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::LoseElement>(kAlwaysAttacker, 6, 2),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::ElementLost,
       .setup = [](HitFixture& f) { f.first.elementResources[5] = 1; },
       .check =
           [](HitFixture& f) {
             // Losing 2 with only 1 held takes 1: the resource reads 0, the bonus -1, and
             // recalculating income keeps the resource at 0.
             EXPECT_EQ(f.first.elementResources[5], 0);
             EXPECT_EQ(f.first.elementBonus[5], -1);
             f.first.RecalcIncome();
             EXPECT_EQ(f.first.elementResources[5], 0);
           }},
      {.name = "element outside the six does nothing",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::GainElement>(kAlwaysAttacker, 7, 3),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .check = [](HitFixture& f) { EXPECT_EQ(f.first.elementBonus[6], 0); }},
      {.name = "acting side draws",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::DrawCards>(kAlwaysAttacker, 2),
       .random = {1, 0, 0},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::CardsDrawn,
       .draws = 3,
       .setup =
           [](HitFixture& f) {
             // Three cards in the main pile; the draws are the critical roll and two picks,
             // leaving one card there.
             f.first.mainList = {f.defender, f.defender, f.defender};
           },
       .check =
           [](HitFixture& f) {
             EXPECT_EQ(f.first.GetHandSize(), 2);
             EXPECT_EQ(f.first.GetMainCount(), 1);
           }},
      {.name = "discard from an empty hand draws nothing",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::DiscardCards>(kAlwaysAttacker, 3),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::CardsDiscarded,
       .draws = 1},
      {.name = "other side discards at random",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::OtherDiscards>(kAlwaysAttacker, 1),
       .random = {1, 0},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .defenderEffect = EffectCode::CardsDiscarded,
       .draws = 2,
       .setup =
           [](HitFixture& f) {
             // These draws come before the scripted values are pushed and before the draw count is
             // read, so only the critical roll and the discard pick count toward the row's two
             // draws.
             f.second.mainList = {f.attacker, f.defender};
             f.second.DrawCard();
             f.second.DrawCard();
           },
       .check =
           [](HitFixture& f) {
             // One card is discarded, and the defender's card is the one left.
             ASSERT_EQ(f.second.GetHandSize(), 1);
             EXPECT_EQ(f.second.GetHandCard(0), f.defender);
           }},
      {.name = "other side draws",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::OtherDraws>(kAlwaysAttacker, 1),
       .random = {1, 0},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .defenderEffect = EffectCode::CardsDrawn,
       .draws = 2,
       .setup = [](HitFixture& f) { f.second.mainList = {f.attacker}; },
       .check = [](HitFixture& f) { EXPECT_EQ(f.second.GetHandSize(), 1); }},
      {.name = "other unit sent back to the hand",
       .program =
           Code{}.BaseDamage(kDamagePlain).Fixed(0).End().PostHit<PostHit::SendOtherBack>(kAlwaysAttacker),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 0,
       .defenderEffect = EffectCode::SentBack,
       .check =
           [](HitFixture& f) {
             // Sending back marks the unit Withdrawn and clears Alive; its HP then reads 0.
             EXPECT_TRUE(f.defender->HasFlag(CardFlag::Withdrawn));
             EXPECT_FALSE(f.defender->HasFlag(CardFlag::Alive));
           }},
      {.name = "acting unit sent back",
       .program =
           Code{}.BaseDamage(kDamagePlain).Fixed(0).End().PostHit<PostHit::SendOwnBack>(kAlwaysAttacker),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25,
       .attackerHp = 0,
       .attackerEffect = EffectCode::SentBack,
       .check = [](HitFixture& f) { EXPECT_TRUE(f.attacker->HasFlag(CardFlag::Withdrawn)); }},
      {.name = "a ruler is not sent back",
       .program =
           Code{}.BaseDamage(kDamagePlain).Fixed(0).End().PostHit<PostHit::SendOtherBack>(kAlwaysAttacker),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25,
       .setup = [](HitFixture& f) { f.defender->kind = CardKind::Ruler; }},
      {.name = "acting unit recovers",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::RecoverHp>(kAlwaysAttacker, 50),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerHp = 30,
       .attackerEffect = EffectCode::HpRestored,
       .setup = [](HitFixture& f) { f.attacker->hp = 10; }},
      {.name = "acting unit loses HP",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::LoseHp>(kAlwaysAttacker, 4),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerHp = 26,
       .attackerEffect = EffectCode::HpLost},
      {.name = "other unit loses HP",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::OtherLosesHp>(kAlwaysAttacker, 4),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 13,
       .defenderEffect = EffectCode::HpLost},
      {.name = "outright kill",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::ChanceKill>(kAlwaysAttacker, 50),
       .random = {1, 49},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 0,
       .defenderEffect = EffectCode::KilledOutright,
       .draws = 2},
      {.name = "outright kill roll fails",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::ChanceKill>(kAlwaysAttacker, 50),
       .random = {1, 50},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 2},
      {.name = "points gained",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::GainPoints>(kAlwaysAttacker, 4),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::PointsGained,
       .check = [](HitFixture& f) { EXPECT_EQ(f.turn.GetFirstAttackPoints(), 4); }},
      {.name = "losses raised and lowered",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::AddLosses>(kAlwaysAttacker, 4),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .check =
           [](HitFixture& f) {
             // The attacker's statement adds 4 losses to its side; the defender's nature removes 9
             // from the other side, which goes below zero.
             EXPECT_EQ(f.first.deadUnitCount, 4);
             EXPECT_EQ(f.second.deadUnitCount, -9);
           },
       .defenderNature = Code{}.PostHit<PostHit::RemoveLosses>(kAlwaysDefender, 9)},
      {.name = "unknown sub-op stops on its byte",
       .program = Code{}
                      .BaseDamage(kDamagePlain)
                      .End()
                      .Byte(kAlwaysAttacker)
                      .Byte(99)
                      .PostHit<PostHit::GainMana>(kAlwaysAttacker, 1),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .check = [](HitFixture& f) { EXPECT_EQ(f.first.mana, 0); }},
      {.name = "defender's own post-hit statement",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .defenderEffect = EffectCode::ManaGained,
       .check = [](HitFixture& f) { EXPECT_EQ(f.second.mana, 4); },
       .defenderNature = Code{}.PostHit<PostHit::GainMana>(kAlwaysDefender, 4)},
      {.name = "attacker's opcode in a defender's entry does not count",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .check = [](HitFixture& f) { EXPECT_EQ(f.first.mana, 0); },
       .defenderNature = Code{}.PostHit<PostHit::GainMana>(kAlwaysAttacker, 4)},
      {.name = "the last code set wins",
       .program = Code{}.BaseDamage(kDamagePlain).End().PostHit<PostHit::GainMana>(kAlwaysAttacker, 1),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerEffect = EffectCode::HpLost,
       .attackerNature = Code{}.PostHit<PostHit::LoseHp>(kAlwaysAttacker, 1)},
      // Condition blocks.
      {.name = "defender nature halves magic attacks",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 4,
       .kind = ResultKind::Hit,
       .defenderHp = 21,
       .defenderNature =
           Code{}.Conditions(kCombineAll).IfAttribute(2).End().LowerDamage(kDefenderUnit).Percent(50),
       .attribute = 2},
      {.name = "the same nature leaves physical attacks",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .defenderNature =
           Code{}.Conditions(kCombineAll).IfAttribute(2).End().LowerDamage(kDefenderUnit).Percent(50)},
      {.name = "combiner 2 without a holding condition removes the entry",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .attackerNature = Code{}.Conditions(kCombineAny).IfAttribute(3).End().RaiseDamage(9).Fixed(5)},
      {.name = "combiner 3 with no condition passes",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 13,
       .kind = ResultKind::Hit,
       .defenderHp = 12,
       .attackerNature = Code{}.Conditions(kCombineNone).End().RaiseDamage(9).Fixed(5)},
      {.name = "other combiner passes",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 13,
       .kind = ResultKind::Hit,
       .defenderHp = 12,
       .attackerNature = Code{}.Conditions(9).IfAttribute(3).End().RaiseDamage(9).Fixed(5)},
      {.name = "failing attack skill stays on its block",
       .program =
           Code{}.Conditions(kCombineAll).IfAttribute(3).End().BaseDamage(kDamagePlain).Fixed(20).End(),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25,
       .draws = 0},
      {.name = "stat condition holds",
       .program = Code{}
                      .Conditions(kCombineAll)
                      .IfStat(2, kAttackerUnit, kAtLeast, 12)
                      .End()
                      .BaseDamage(kDamagePlain)
                      .Fixed(9)
                      .End(),
       .damage = 9,
       .kind = ResultKind::Hit,
       .defenderHp = 16},
      {.name = "stat condition fails",
       .program = Code{}
                      .Conditions(kCombineAll)
                      .IfStat(2, kAttackerUnit, kAtLeast, 13)
                      .End()
                      .BaseDamage(kDamagePlain)
                      .Fixed(9)
                      .End(),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "attacker speed compares 0 in the condition pass",
       .program = Code{}
                      .Conditions(kCombineAll)
                      .IfStat(4, kAttackerUnit, kAtMost, 0)
                      .End()
                      .BaseDamage(kDamagePlain)
                      .Fixed(9)
                      .End(),
       .damage = 9,
       .kind = ResultKind::Hit,
       .defenderHp = 16},
      {.name = "stat condition outside the four fails",
       .program = Code{}
                      .Conditions(kCombineAll)
                      .IfStat(9, kAttackerUnit, kAtMost, 255)
                      .End()
                      .BaseDamage(kDamagePlain)
                      .Fixed(9)
                      .End(),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "element condition on the defender",
       .program = Code{}
                      .Conditions(kCombineAll)
                      .IfElement(2, kDefenderUnit)
                      .End()
                      .BaseDamage(kDamagePlain)
                      .Fixed(9)
                      .End(),
       .damage = 9,
       .kind = ResultKind::Hit,
       .defenderHp = 16,
       .setup = [](HitFixture& f) { f.defender->elements[1] = 1; }},
      {.name = "element condition without the element",
       .program = Code{}
                      .Conditions(kCombineAll)
                      .IfElement(2, kDefenderUnit)
                      .End()
                      .BaseDamage(kDamagePlain)
                      .Fixed(9)
                      .End(),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "a later group ends an earlier one",
       .program = Code{}
                      .Conditions(kCombineAll)
                      .IfStat(2, kAttackerUnit, kAtLeast, 0)
                      .Byte(kCondAttribute)
                      .Byte(3)
                      .BaseDamage(kDamagePlain)
                      .Fixed(9)
                      .End(),
       .damage = 0,
       .kind = ResultKind::Hit,
       .defenderHp = 25},
      {.name = "removal goes on with the following entries",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 14,
       .kind = ResultKind::Hit,
       .defenderHp = 11,
       .attackerNature = Code{}.Conditions(kCombineAny).End().RaiseDamage(9).Fixed(5),
       .defenderNature = Code{}.RaiseDamage(9).Fixed(6)},
      // Entries that the base-damage pass does not run.
      {.name = "a nature holding 253 blocks its later statements",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 8,
       .kind = ResultKind::Hit,
       .defenderHp = 17,
       .draws = 1,
       .attackerNature = Code{}.BaseDamage(kDamagePlain).Fixed(50).End().RaiseDamage(kAttackerUnit).Fixed(5)},
      {.name = "the defender's skill only steps over its base damage",
       .program = Code{}.BaseDamage(kDamagePlain).End(),
       .random = {1},
       .damage = 5,
       .kind = ResultKind::Hit,
       .defenderHp = 20,
       .draws = 1,
       .defenderSkill = Code{}.BaseDamage(kDamagePlain).End().LowerDamage(kDefenderUnit).Fixed(3)},

  };
}

// A row's name as a test name: "kind 105 heals" becomes Kind105Heals.
std::string CaseName(const char* name) {
  // Capitalises the first letter of each run of letters and digits and drops everything else;
  // gtest needs the results to be distinct and non-empty, so row names must still differ after
  // this.
  std::string out;
  bool upper = true;
  for (const char* c = name; *c; ++c) {
    // Casting to unsigned char keeps isalnum and toupper defined for bytes above 127, such as
    // those of UTF-8 text.
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return out;
}

// gtest prints a parameter through PrintTo, so a failing case shows the row's name rather than raw
// bytes.
void PrintTo(const HitRow& row, std::ostream* os) { *os << row.name; }

class SkillCodeHit : public testing::TestWithParam<HitRow> {};

TEST_P(SkillCodeHit, ResolvesTheHit) {
  const HitRow& row = GetParam();
  HitFixture f;
  // Stat statements in the skill change the working stats before damage: raising attack by 5 gives
  // 17 - 4 = 13, by 50 percent 18 - 4 = 14, repeated raises stop at 255 (255 - 4 = 251) and
  // lowering stops at 0; a defender selector, stat number 0 or 9, a failing side test or an
  // unknown form changes nothing.
  CSkill* skill = f.Add(MakeSkill(row.program, {}, {}, row.attribute));
  f.attacker->SetSelection(skill, f.defender);
  // Attacker natures go in slot 0 and defender natures in slot 1. Natures pass through condition
  // blocks: kCombineAny with no holding condition drops the entry while later entries still run,
  // kCombineNone with none passes, an unknown combiner passes, and attribute 2 lets the defender's
  // nature halve the damage to 4.
  if (!row.attackerNature.empty()) f.attacker->natures[0] = f.Add(MakeSkill(row.attackerNature));
  if (!row.defenderNature.empty()) f.defender->natures[1] = f.Add(MakeSkill(row.defenderNature));
  // The defender's selected skill steps over its base damage, so its damage change applies (8 - 3
  // = 5); a nature holding a base damage has its later statements blocked and leaves 8.
  if (!row.defenderSkill.empty()) f.defender->selectedSkill = f.Add(MakeSkill(row.defenderSkill));
  // Setup runs before the scripted values are pushed and before the draw count is read, so draws
  // it makes neither use the script nor count toward the row.
  if (row.setup) row.setup(f);
  for (int v : row.random) f.env.random.Push(v);
  const std::size_t drawsBefore = f.env.random.Draws();
  f.Hit();
  // Base damage rows: plain 12 - 4 = 8, AttackPlus(3) 11, AttackMinus(3) 5 and below zero 0;
  // piercing drops the defence for 12; heal and drain move the fixed amount, a drain stopping at
  // the attacker's 30; a counted stat 2 gives 12 × 15 / 10 = 18; fixed 255 plus a raise of 45
  // reaches 300.
  EXPECT_EQ(f.turn.GetDamage(), row.damage);
  // Nullified comes from a nullify, which a critical skips, or from endure, which leaves the
  // defender at 1 when the damage equals its HP exactly (8 against 8 is reported as 7) but not
  // when HP is below it; Raise lets HP pass its maximum (24 + 5 = 29); Both and BothHalf hit both
  // units, half rounding down (9 gives 4).
  EXPECT_EQ(f.turn.GetResultKind(), row.kind);
  EXPECT_EQ(f.defender->GetHitPoints(), row.defenderHp);
  // kAny leaves attacker HP unchecked.
  if (row.attackerHp != kAny) {
    EXPECT_EQ(f.attacker->GetHitPoints(), row.attackerHp);
  }
  // Both effect codes are always compared, and the last one set wins. An on-kill statement that
  // does not fire blocks the statements after it, a hit with no damage skips the on-damage pass,
  // always statements run even at 0 damage, and statements whose opcode belongs to the other role,
  // or that follow an unknown sub-op, do not run.
  EXPECT_EQ(f.turn.GetAttackerEffect(), row.attackerEffect);
  EXPECT_EQ(f.turn.GetDefenderEffect(), row.defenderEffect);
  // The draw count shows the roll order: the critical roll comes first, and a critical makes no
  // hit roll. With rate 2 at 40 + 30 (read back as 69) and rate 5 at 50, draws 70 then 48 miss, 70
  // then 49 hit, and 69 alone hits.
  if (row.draws != kAny) {
    EXPECT_EQ(static_cast<int>(f.env.random.Draws() - drawsBefore), row.draws);
  }
  // The row's own check runs last, after the shared expectations.
  if (row.check) row.check(f);
}

std::string RowName(const testing::TestParamInfo<HitRow>& row) { return CaseName(row.param.name); }

// Each row becomes its own case, named from its name, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Rows, SkillCodeHit, testing::ValuesIn(HitRows()), RowName);

}  // namespace

namespace {

// One cost case: the side's state before, the cost sentence, whether the check allows it and, when
// it does, the state after paying. Defaults give mana 10, land 4, losses 3, two hand cards, three
// pile cards and a unit at 30 HP.
struct CostRow {
  const char* name;
  Program cost = {};
  bool allowed = false;
  // Side before: mana, land, losses; cards in hand and in the main pile.
  int mana = 10, land = 4, losses = 3, hand = 2, pile = 3;
  // After paying: mana, losses, hand, pile, the unit's HP; random draws made.
  int manaAfter = 10, lossesAfter = 3, handAfter = 2, pileAfter = 3, hpAfter = 30, draws = 0;
  // maxUses 0 means no use limit; otherwise usesLeft must be above 0 for the check to pass.
  std::uint8_t maxUses = 0, usesLeft = 0;
};

// Built once and kept static, so the returned reference stays valid through the loop. Every
// percentage row fits paying current × 100 / n: mana 10 at 200 pays 5, HP 30 at 200 leaves 15,
// hand 2 at 200 pays 1, hand 2 at 50 would pay 4 but stops when the hand is empty, and pile 3 at
// 10 would pay 30 but stops at 3.
const std::vector<CostRow>& CostRows() {
  static const std::vector<CostRow> rows = {
      {.name = "empty sentence", .allowed = true},
      {.name = "mana fixed at the bound", .cost = {kCostMana, kFixed, 10}, .allowed = true, .manaAfter = 0},
      {.name = "mana fixed above the bound",
       .cost = {kCostMana, kFixed, 11},
       .allowed = false,
       .manaAfter = 0},
      {.name = "three mana with two",
       .cost = {kCostMana, kFixed, 3},
       .allowed = false,
       .mana = 2,
       .manaAfter = 2},
      {.name = "three mana with three",
       .cost = {kCostMana, kFixed, 3},
       .allowed = true,
       .mana = 3,
       .manaAfter = 0},
      {.name = "at least pays nothing", .cost = {kCostMana, kAtLeast, 10}, .allowed = true},
      {.name = "at most refuses above",
       .cost = {kCostMana, kAtMost, 3},
       .allowed = false,
       .mana = 4,
       .manaAfter = 4},
      {.name = "at most at the bound",
       .cost = {kCostMana, kAtMost, 4},
       .allowed = true,
       .mana = 4,
       .manaAfter = 4},
      {.name = "mana percentage tests nothing",
       .cost = {kCostMana, kPercent, 200},
       .allowed = true,
       .manaAfter = 5},
      {.name = "mana percentage of 0 pays nothing", .cost = {kCostMana, kPercent, 0}, .allowed = true},
      {.name = "land at the bound", .cost = {kCostLand, kFixed, 4}, .allowed = true},
      {.name = "land beside the bound", .cost = {kCostLand, kFixed, 5}, .allowed = false},
      {.name = "losses fixed", .cost = {kCostLosses, kFixed, 2}, .allowed = true, .lossesAfter = 1},
      {.name = "losses too few", .cost = {kCostLosses, kFixed, 4}, .allowed = false},
      {.name = "losses percentage", .cost = {kCostLosses, kPercent, 100}, .allowed = true, .lossesAfter = 0},
      {.name = "losses percentage of 0", .cost = {kCostLosses, kPercent, 0}, .allowed = true},
      {.name = "two hand cards",
       .cost = {kCostHand, kFixed, 2},
       .allowed = true,
       .lossesAfter = 5,
       .handAfter = 0,
       .draws = 2},
      {.name = "three hand cards of two", .cost = {kCostHand, kFixed, 3}, .allowed = false},
      {.name = "hand percentage stops when empty",
       .cost = {kCostHand, kPercent, 50},
       .allowed = true,
       .lossesAfter = 5,
       .handAfter = 0,
       .draws = 2},
      {.name = "hand percentage takes the bound anew",
       .cost = {kCostHand, kPercent, 200},
       .allowed = true,
       .lossesAfter = 4,
       .handAfter = 1,
       .draws = 1},
      {.name = "hand percentage of 0", .cost = {kCostHand, kPercent, 0}, .allowed = true},
      {.name = "hand at most 0 with cards", .cost = {kCostHand, kAtMost, 0}, .allowed = false},
      {.name = "pile cards",
       .cost = {kCostPile, kFixed, 2},
       .allowed = true,
       .lossesAfter = 5,
       .pileAfter = 1,
       .draws = 2},
      {.name = "pile fixed stops when the pile is empty",
       .cost = {kCostPile, kFixed, 3, kCostPile, kFixed, 3},
       .allowed = true,
       .lossesAfter = 6,
       .pileAfter = 0,
       .draws = 3},
      {.name = "hand fixed stops when the hand is empty",
       .cost = {kCostHand, kFixed, 2, kCostHand, kFixed, 2},
       .allowed = true,
       .lossesAfter = 5,
       .handAfter = 0,
       .draws = 2},
      {.name = "pile percentage stops when empty",
       .cost = {kCostPile, kPercent, 10},
       .allowed = true,
       .lossesAfter = 6,
       .pileAfter = 0,
       .draws = 3},
      // A losses counter a percentage drove to its top stays there as cards are paid.
      {.name = "hand cards at the top of the losses",
       .cost = {kCostHand, kFixed, 2},
       .allowed = true,
       .losses = INT_MAX,
       .lossesAfter = INT_MAX,
       .handAfter = 0,
       .draws = 2},
      {.name = "pile cards at the top of the losses",
       .cost = {kCostPile, kFixed, 2},
       .allowed = true,
       .losses = INT_MAX,
       .lossesAfter = INT_MAX,
       .pileAfter = 1,
       .draws = 2},
      {.name = "a losses percentage then hand cards",
       .cost = {kCostLosses, kPercent, 1, kCostHand, kFixed, 1},
       .allowed = true,
       .losses = -30000000,
       .lossesAfter = INT_MAX,
       .handAfter = 1,
       .draws = 1},
      {.name = "hit points are never tested", .cost = {kCostHp, kFixed, 50}, .allowed = true, .hpAfter = 0},
      {.name = "hit points percentage", .cost = {kCostHp, kPercent, 200}, .allowed = true, .hpAfter = 15},
      {.name = "hit points percentage of 0", .cost = {kCostHp, kPercent, 0}, .allowed = true},
      {.name = "code 2 is stepped over and ends the payment",
       .cost = {kCostStop2, kFixed, 1, kCostMana, kFixed, 2},
       .allowed = true},
      {.name = "code 3 before a failing test",
       .cost = {kCostStop3, kFixed, 1, kCostMana, kFixed, 20},
       .allowed = false},
      {.name = "element set is stepped over",
       .cost = {kCostElements, kCostElementPair, 2, kCostElementPair, 3, kFixed, 9, kCostMana, kFixed, 2},
       .allowed = true,
       .manaAfter = 8},
      {.name = "element set before a failing test",
       .cost = {kCostElements, kCostElementPair, 2, kFixed, 9, kCostMana, kFixed, 20},
       .allowed = false},
      {.name = "unknown code ends the sentence", .cost = {99, 4, 11, 20}, .allowed = true},
      {.name = "items in order",
       .cost = {kCostMana, kFixed, 2, kCostLosses, kFixed, 1},
       .allowed = true,
       .manaAfter = 8,
       .lossesAfter = 2},
      {.name = "no use left", .allowed = false, .maxUses = 2},
      {.name = "a use left", .allowed = true, .maxUses = 2, .usesLeft = 1},
      {.name = "unlimited skill with no use count", .allowed = true},
  };
  // Each paid hand or pile card adds one loss, so two cards take losses from 3 to 5; fixed mana
  // may take all 10; at-least and at-most forms test without paying; land 4 passes against 4 while
  // 5 fails; hit points are paid without a test, down to 0; code 2 is stepped over and ends the
  // payment, while the check reads past code 3; an element set is stepped over; an unknown code
  // ends the sentence.
  return rows;
}

TEST(SkillCode, CostSentenceCheckAndPayment) {
  for (const CostRow& row : CostRows()) {
    SCOPED_TRACE(row.name);
    HitFixture f;
    CPlayer& p = f.first;
    p.mana = row.mana;
    p.landSize = row.land;
    p.deadUnitCount = row.losses;
    // All hand and pile cards point at the defender unit; the first row.hand of them are drawn
    // into the hand, leaving row.pile in the main pile.
    for (int i = 0; i < row.hand + row.pile; ++i) p.mainList.push_back(f.defender);
    for (int i = 0; i < row.hand; ++i) p.DrawCard();
    // The sentence becomes the skill's cost, with the row's use limit, and the skill goes in slot
    // 1 with its uses left.
    const CSkill* skill = f.Add(MakeSkill({}, row.cost, {}, 1, row.maxUses));
    f.attacker->skills[1] = skill;
    f.attacker->usesLeft[1] = row.usesLeft;
    EXPECT_EQ(f.turn.CheckSkillCost(f.attacker, 1, &p), row.allowed);
    // Payment is tried only when the check allows it, so refused rows check nothing further.
    if (!row.allowed) continue;
    const std::size_t drawsBefore = f.env.random.Draws();
    f.turn.PaySkillCost(f.attacker, skill, &p);
    EXPECT_EQ(p.mana, row.manaAfter);
    // Losses stop at INT_MAX: a 1 percent payment of -30000000 losses is a negative amount that
    // drives the counter to its top, and the card paid after it adds nothing more.
    EXPECT_EQ(p.deadUnitCount, row.lossesAfter);
    EXPECT_EQ(p.GetHandSize(), row.handAfter);
    EXPECT_EQ(p.GetPileSize(), row.pileAfter);
    EXPECT_EQ(f.attacker->GetHitPoints(), row.hpAfter);
    // The draw count covers the random picks of paid hand and pile cards, one per card.
    EXPECT_EQ(static_cast<int>(f.env.random.Draws() - drawsBefore), row.draws);
  }
}

TEST(SkillCode, CostOfAnEmptySlotIsRefused) {
  HitFixture f;
  // Slots 0 and 2 hold no skill, so both checks fail.
  EXPECT_FALSE(f.turn.CheckSkillCost(f.attacker, 0, &f.first));
  EXPECT_FALSE(f.turn.CheckSkillCost(f.attacker, 2, &f.first));
}

TEST(SkillCode, RandomCardsOfTheCostComeFromEitherPile) {
  HitFixture f;
  CPlayer& p = f.first;
  CCastle castle;
  castle.kind = 100;
  p.mainList = {f.attacker, f.defender};
  p.subList = {&castle};
  const CSkill* skill = f.Add(MakeSkill({}, {kCostPile, kFixed, 2}));
  f.env.random.Push(2);  // 2 of 3: the sub pile's first card
  f.env.random.Push(1);  // 1 of 2: main card 1
  f.turn.PaySkillCost(f.attacker, skill, &p);
  EXPECT_EQ(p.GetSubCount(), 0);
  ASSERT_EQ(p.GetMainCount(), 1);
  EXPECT_EQ(p.GetMainCard(0), f.attacker);
  // The picks took the castle and main card 1, the defender, leaving the attacker; losses end at
  // 2, one per card paid.
  EXPECT_EQ(p.deadUnitCount, 2);
}

// One target case: the target sentence, the candidate's kind and whether it is on the acting side,
// the verdict, whether the skill needs a board target, and how many message boxes the check shows.
struct TargetRow {
  const char* name;
  Program target;
  std::uint8_t kind;  // the candidate's kind
  bool sameSide;
  bool accepted;
  bool area = false;
  int boxes = 0;
};

TEST(SkillCode, TargetSentence) {
  // The two any-modes accept every candidate and ignore what follows; one-target mode reads a side
  // byte then a kind byte, and area mode reads the same and also needs a board target. For
  // servants, kinds 2, 10 and 99 pass while ruler kind 1 and castle 100 fail; own side with kind 0
  // accepts the ruler. An invalid side byte is taken as the kind and shows one box.
  const std::vector<TargetRow> rows = {
      {"mode 0 takes anything", {kTargetAny, 99, 99}, 100, true, true},
      {"mode 3 takes anything", {kTargetAnyToo}, 1, false, true},
      {"empty sentence is mode 0", {}, 10, true, true},
      {"enemy servants only: enemy servant", {kTargetOne, kSideOther, kKindServant}, 10, false, true},
      {"enemy servants only: own servant", {kTargetOne, kSideOther, kKindServant}, 10, true, false},
      {"enemy servants only: enemy ruler", {kTargetOne, kSideOther, kKindServant}, 1, false, false},
      {"enemy servants only: enemy castle", {kTargetOne, kSideOther, kKindServant}, 100, false, false},
      {"servant kind 99", {kTargetOne, kSideEither, kKindServant}, 99, true, true},
      {"servant kind 2", {kTargetOne, kSideEither, kKindServant}, 2, true, true},
      {"own side", {kTargetOne, kSideOwn, 0}, 1, true, true},
      {"own side refuses the enemy", {kTargetOne, kSideOwn, 0}, 1, false, false},
      {"castles of both sides, own", {kTargetArea, kSideEither, kKindCastle}, 100, true, true, true},
      {"castles of both sides, enemy", {kTargetArea, kSideEither, kKindCastle}, 104, false, true, true},
      {"castles only refuses kind 99", {kTargetArea, kSideEither, kKindCastle}, 99, false, false, true},
      {"unknown mode", {4, 12, 0}, 10, false, false},
      {"bad side byte is read as the kind", {kTargetOne, kKindCastle}, 100, false, true, false, 1},
      {"bad side byte read as kind refuses", {kTargetOne, kKindCastle}, 10, true, false, false, 1},
      {"bad side byte of an area skill", {kTargetArea, 9, 13}, 10, false, true, true, 1},
  };
  for (const TargetRow& row : rows) {
    SCOPED_TRACE(row.name);
    HitFixture f;
    f.attacker->skills[0] = f.Add(MakeSkill({}, {}, row.target));
    f.defender->kind = row.kind;
    // The rows treat side 1 as the attacker's side and 0 as the other.
    f.defender->side = row.sameSide ? 1 : 0;
    EXPECT_EQ(f.turn.CheckSkillTarget(f.attacker, 0, f.defender), row.accepted);
    EXPECT_EQ(f.turn.NeedsBoardTarget(f.attacker, 0), row.area);
    // Each row has a fresh fixture, so the box count holds only this row's reports.
    EXPECT_EQ(static_cast<int>(f.env.boxes.shown.size()), row.boxes);
  }
}

TEST(SkillCode, MalformedTargetSentenceIsReportedOncePerSkill) {
  HitFixture f;
  f.attacker->skills[0] = f.Add(MakeSkill({}, {}, {kTargetOne, 9, 0}));
  f.attacker->skills[1] = f.Add(MakeSkill({}, {}, {kTargetArea, 0, 0}));
  // Five checks of each skill with a bad sentence show one box per skill, two in all.
  for (int i = 0; i < 5; ++i) {
    f.turn.CheckSkillTarget(f.attacker, 0, f.defender);
    f.turn.CheckSkillTarget(f.attacker, 1, f.defender);
  }
  ASSERT_EQ(f.env.boxes.shown.size(), 2u);
  // The box carries the fixed message text with an empty caption, no icon and only an OK button.
  EXPECT_EQ(f.env.boxes.shown[0].text, "対象文が異常です！");
  EXPECT_EQ(f.env.boxes.shown[0].caption, "");
  EXPECT_EQ(f.env.boxes.shown[0].icon, plat::BoxIcon::None);
  EXPECT_EQ(f.env.boxes.shown[0].buttons, plat::BoxButtons::Ok);
}

TEST(SkillCode, TargetOfAnEmptySlotOrNoCandidateIsRefused) {
  HitFixture f;
  EXPECT_FALSE(f.turn.CheckSkillTarget(f.attacker, 0, f.defender));
  f.attacker->skills[0] = f.Add(MakeSkill({}, {}, {kTargetOne, kSideEither, 0}));
  // A null candidate is refused even with a valid sentence, and a null unit needs no board target.
  EXPECT_FALSE(f.turn.CheckSkillTarget(f.attacker, 0, nullptr));
  EXPECT_FALSE(f.turn.NeedsBoardTarget(nullptr, 0));
}

}  // namespace
