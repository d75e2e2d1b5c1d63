#include "game/battle/skill_code.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "tests/battle/hit_fixture.h"

namespace {

using kvrtest::HitFixture;
using kvrtest::MakeSkill;
using kvrtest::Program;

constexpr int kAny = INT_MIN;

struct HitRow {
  const char* name;
  Program program;  // the attacker's selected skill
  std::vector<int> random;
  int damage, kind, defenderHp;
  int attackerHp = kAny, attackerEffect = 0, defenderEffect = 0;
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
const std::vector<HitRow>& HitRows() {
  static const std::vector<HitRow> rows = {
      // Base damage: forms and kinds.
      {"default form", {253, 0, 0}, {1}, 8, 1, 17, 30, 0, 0, 1},
      {"default form critical", {253, 0, 0}, {20}, 20, 8, 5, 30, 0, 0, 1},
      {"fixed", {253, 0, 11, 7, 0}, {}, 7, 1, 18, 30, 0, 0, 0},
      {"attack plus n", {253, 0, 15, 3, 0}, {}, 11, 1, 14},
      {"attack minus n", {253, 0, 16, 3, 0}, {}, 5, 1, 20},
      {"negative damage applies nothing", {253, 0, 16, 50, 0}, {}, 0, 1, 25},
      {"kind 102 drops the defence", {253, 102, 0}, {1}, 12, 1, 13},
      {"kind 102 may still be critical", {253, 102, 0}, {0}, 24, 8, 1},
      {"kind 105 heals",
       {253, 105, 11, 5, 0},
       {},
       5,
       5,
       23,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->hp = 18; }},
      {"kind 103 drains",
       {253, 103, 11, 6, 0},
       {},
       6,
       7,
       19,
       26,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.attacker->hp = 20; }},
      {"drain that kills recovers the whole damage",
       {253, 104, 11, 40, 0},
       {},
       40,
       7,
       0,
       30,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.attacker->hp = 5; }},
      {"counted card stat", {253, 0, 7, 99, 5, 2, 15, 0}, {}, 18, 1, 7},
      {"counted card stat outside the six", {253, 0, 7, 99, 5, 9, 15, 0}, {}, 0, 1, 25},
      {"counted element resources",
       {253, 0, 7, 99, 1, 1, 1, 2, 10, 0},
       {},
       6,
       1,
       19,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) {
         f.first.elementResources[0] = 3;
         f.first.elementResources[1] = 2;
         f.second.elementResources[0] = 1;
       }},
      {"counted invalid element counts 0", {253, 0, 7, 99, 1, 7, 1, 0, 10, 0}, {}, 0, 1, 25},
      {"counted other byte is the multiplier", {253, 0, 7, 99, 9, 0, 30, 6, 11, 4}, {}, 4, 1, 21},
      {"300 damage kills a 200 HP unit",
       {253, 0, 11, 255, 0, 30, 6, 11, 45},
       {},
       300,
       1,
       0,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->hp = 200; }},
      // Stat statements.
      {"raise attack", {40, 6, 0, 2, 11, 5, 253, 0, 0}, {1}, 13, 1, 12},
      {"percentage raise", {40, 6, 0, 2, 12, 50, 253, 0, 0}, {1}, 14, 1, 11},
      {"stat statements repeat and stop at 255",
       {40, 6, 0, 2, 11, 250, 40, 6, 0, 2, 11, 20, 253, 0, 0},
       {1},
       251,
       1,
       0},
      {"lowering stops at 0", {41, 6, 0, 2, 11, 20, 253, 0, 0}, {1}, 0, 1, 25},
      {"defender selector does not count for the attacker", {41, 7, 0, 3, 11, 4, 253, 0, 0}, {1}, 8, 1, 17},
      {"invalid stat number does nothing", {40, 6, 0, 9, 11, 5, 253, 0, 0}, {1}, 8, 1, 17},
      {"stat number 0 does nothing", {40, 6, 0, 0, 11, 5, 253, 0, 0}, {1}, 8, 1, 17},
      {"side test 4 holds on the own side", {40, 6, 0, 2, 4, 11, 5, 253, 0, 0}, {1}, 13, 1, 12},
      {"side test 5 fails on the own side", {40, 6, 0, 2, 5, 11, 5, 253, 0, 0}, {1}, 8, 1, 17},
      {"unknown form ends the statement", {40, 6, 0, 2, 99, 253, 0, 0}, {1}, 8, 1, 17},
      {"counted mana of the entry's side",
       {40, 6, 0, 2, 7, 17, 10, 253, 0, 0},
       {1},
       13,
       1,
       12,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.first.mana = 5; }},
      {"counted hand cards", {40, 6, 0, 2, 7, 18, 10, 253, 0, 0}, {1}, 8, 1, 17},
      {"counted servants of both lists", {40, 6, 0, 2, 7, 15, 20, 253, 0, 0}, {1}, 12, 1, 13},
      {"counted servants with an element, dead ones too",
       {40, 6, 0, 2, 7, 1, 3, 50, 253, 0, 0},
       {1},
       13,
       1,
       12,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) {
         f.second.servants.emplace_back(kvrtest::MakeServant(3, {1, 1, 1, 1, 0, 0})).elements[2] = 1;
         f.second.servants.back().flags = 0;
       }},
      {"counted working stat of the changed unit", {40, 6, 0, 2, 7, 5, 2, 10, 253, 0, 0}, {1}, 20, 1, 5},
      {"counted resources of listed elements",
       {40, 6, 0, 2, 7, 19, 1, 19, 2, 10, 253, 0, 0},
       {1},
       14,
       1,
       11,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) {
         f.first.elementResources[0] = 3;
         f.first.elementResources[1] = 2;
         f.second.elementResources[0] = 1;
       }},
      {"unknown counter ends the statement", {40, 6, 0, 2, 7, 99, 253, 0, 0}, {1}, 8, 1, 17},
      // Damage changes.
      {"fixed raise", {253, 0, 0, 30, 6, 11, 5}, {1}, 13, 1, 12},
      {"percentage lowering", {253, 0, 0, 31, 6, 12, 50}, {1}, 4, 1, 21},
      {"counted living castles",
       {253, 0, 0, 30, 6, 7, 16, 20},
       {1},
       14,
       1,
       11,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) {
         f.first.livingCastleCount = 1;
         f.second.livingCastleCount = 2;
       }},
      {"counter 17 counts the entry side's castles",
       {253, 0, 0, 30, 6, 7, 17, 20},
       {1},
       10,
       1,
       15,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) {
         f.first.livingCastleCount = 1;
         f.first.mana = 50;
       }},
      {"counter 19 takes one element",
       {253, 0, 0, 30, 6, 7, 19, 2, 10},
       {1},
       10,
       1,
       15,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.second.elementResources[1] = 2; }},
      {"counter 20 counts 0", {253, 0, 0, 30, 6, 7, 20, 10}, {1}, 8, 1, 17},
      {"unknown counter still reads the multiplier", {253, 0, 0, 30, 6, 7, 99, 10, 32, 6}, {1}, 0, 6, 25},
      {"critical skips damage changes", {253, 0, 0, 30, 6, 11, 5}, {0}, 20, 8, 5},
      {"defender selector in the attacker's skill", {253, 0, 0, 30, 7, 11, 5}, {1}, 8, 1, 17},
      {"unknown damage form", {253, 0, 0, 30, 6, 99}, {1}, 8, 1, 17},
      // Specials.
      {"nullify", {253, 0, 0, 32, 6}, {1}, 0, 6, 25},
      {"critical skips nullify", {253, 0, 0, 32, 6}, {0}, 20, 8, 5},
      {"element clause not met", {253, 0, 0, 32, 6, 1, 3, 7}, {1}, 8, 1, 17},
      {"element clause met",
       {253, 0, 0, 32, 6, 1, 1, 1, 3, 7},
       {1},
       0,
       6,
       25,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->elements[2] = 1; }},
      {"element clause with another unit byte",
       {253, 0, 0, 32, 6, 1, 3, 9},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->elements[2] = 1; }},
      {"endure at exact HP",
       {253, 0, 0, 33, 6},
       {1},
       7,
       6,
       1,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->hp = 8; }},
      {"endure below the damage",
       {253, 0, 0, 33, 6},
       {1},
       8,
       1,
       0,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->hp = 7; }},
      {"raise HP past the maximum",
       {253, 0, 11, 5, 0, 34, 6},
       {},
       5,
       9,
       29,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->hp = 24; }},
      {"both take the damage", {253, 0, 11, 5, 0, 35, 6}, {}, 5, 10, 20, 25},
      {"both take half", {253, 0, 11, 9, 0, 36, 6}, {}, 4, 11, 21, 26},
      {"nullify runs before the second sweep",
       {253, 0, 0, 33, 6},
       {1},
       0,
       6,
       25,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->hp = 25; },
       nullptr,
       {32, 6}},
      // Hit rates and the miss roll.
      {"two hit-rate statements add up, miss",
       {253, 0, 0, 50, 40},
       {1, 70, 48},
       8,
       2,
       25,
       kAny,
       0,
       0,
       3,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.turn.GetHitRate(2), 69); },
       {50, 30},
       {53, 50}},
      {"hit rate at its value hits",
       {253, 0, 0, 50, 40},
       {1, 69},
       8,
       1,
       17,
       kAny,
       0,
       0,
       2,
       nullptr,
       nullptr,
       {50, 30},
       {53, 50}},
      {"evasion roll not below rate 5 hits",
       {253, 0, 0, 50, 40},
       {1, 70, 49},
       8,
       1,
       17,
       kAny,
       0,
       0,
       3,
       nullptr,
       nullptr,
       {50, 30},
       {53, 50}},
      {"rate 2 without rate 5 never misses", {253, 0, 0, 50, 1}, {1, 99, 0}, 8, 1, 17, kAny, 0, 0, 3},
      {"attacker's rate overrides the defender's evasion",
       {253, 0, 0, 50, 10},
       {1, 5},
       8,
       1,
       17,
       kAny,
       0,
       0,
       2,
       nullptr,
       nullptr,
       {},
       {51, 90}},
      {"rate 3 alone misses on a low first draw",
       {253, 0, 0},
       {1, 30, 0},
       8,
       2,
       25,
       kAny,
       0,
       0,
       3,
       nullptr,
       nullptr,
       {},
       {51, 50}},
      {"rate 3 with a high first draw hits",
       {253, 0, 0},
       {1, 49},
       8,
       1,
       17,
       kAny,
       0,
       0,
       2,
       nullptr,
       nullptr,
       {},
       {51, 50}},
      {"rate 3 and rate 4",
       {253, 0, 0, 52, 61},
       {1, 10, 60},
       8,
       1,
       17,
       kAny,
       0,
       0,
       3,
       nullptr,
       nullptr,
       {},
       {51, 50}},
      {"rates of the other role do not count", {253, 0, 0, 51, 50}, {1}, 8, 1, 17, kAny, 0, 0, 1},
      {"a critical cannot miss", {253, 0, 0}, {0}, 20, 8, 5, kAny, 0, 0, 1, nullptr, nullptr, {}, {51, 99}},
      // Post-hit statements.
      {"unfired on-kill blocks the on-damage statement",
       {253, 0, 0, 55, 59, 5, 61, 59, 3},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.first.mana, 0); }},
      {"on-kill then on-damage",
       {253, 0, 0, 55, 59, 5, 61, 59, 3},
       {1},
       8,
       1,
       0,
       kAny,
       1,
       0,
       kAny,
       [](HitFixture& f) { f.defender->hp = 8; },
       [](HitFixture& f) { EXPECT_EQ(f.first.mana, 8); }},
      {"on-damage raise HP",
       {253, 0, 0, 61, 57, 5},
       {1},
       8,
       1,
       17,
       25,
       7,
       0,
       kAny,
       [](HitFixture& f) { f.attacker->hp = 20; }},
      {"no damage skips the on-damage pass", {253, 0, 11, 0, 0, 61, 59, 5, 83, 59, 1}, {}, 0, 1, 25, kAny, 0},
      {"always pass runs without damage",
       {253, 0, 11, 0, 0, 83, 60, 2},
       {},
       0,
       1,
       25,
       kAny,
       2,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.first.mana, -2); }},
      {"acting card stat up",
       {253, 0, 0, 83, 40, 0, 2, 3},
       {1},
       8,
       1,
       17,
       kAny,
       11,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.attacker->GetStat(1), 15); }},
      {"acting card stat down",
       {253, 0, 0, 83, 41, 0, 2, 30},
       {1},
       8,
       1,
       17,
       kAny,
       12,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.attacker->GetStat(1), 0); }},
      {"other card stat up",
       {253, 0, 0, 83, 42, 0, 6, 3},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       11,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.defender->GetStat(5), 5); }},
      {"other card stat down",
       {253, 0, 0, 83, 43, 0, 3, 10},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       12,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.defender->GetStat(2), 0); }},
      {"card stat outside the six does nothing", {253, 0, 0, 83, 40, 0, 7, 3, 0}, {1}, 8, 1, 17, kAny, 0},
      {"raise HP of a unit at 0 HP does nothing",
       {253, 0, 11, 0, 0, 83, 57, 9},
       {},
       0,
       1,
       25,
       0,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.attacker->hp = 0; }},
      {"mana gained",
       {253, 0, 0, 83, 59, 4},
       {1},
       8,
       1,
       17,
       kAny,
       1,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.first.mana, 4); }},
      {"element gained",
       {253, 0, 0, 83, 63, 2, 3},
       {1},
       8,
       1,
       17,
       kAny,
       3,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) {
         EXPECT_EQ(f.first.elementBonus[1], 3);
         EXPECT_EQ(f.first.elementResources[1], 3);
       }},
      {"element lost",
       {253, 0, 0, 83, 64, 6, 2},
       {1},
       8,
       1,
       17,
       kAny,
       4,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.first.elementResources[5], -2); }},
      {"element outside the six does nothing",
       {253, 0, 0, 83, 63, 7, 3},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.first.elementBonus[6], 0); }},
      {"acting side draws",
       {253, 0, 0, 83, 65, 2},
       {1, 0, 0},
       8,
       1,
       17,
       kAny,
       5,
       0,
       3,
       [](HitFixture& f) {
         f.first.mainList = {f.defender, f.defender, f.defender};
       },
       [](HitFixture& f) {
         EXPECT_EQ(f.first.GetHandSize(), 2);
         EXPECT_EQ(f.first.GetMainCount(), 1);
       }},
      {"discard from an empty hand draws nothing", {253, 0, 0, 83, 66, 3}, {1}, 8, 1, 17, kAny, 6, 0, 1},
      {"other side discards at random",
       {253, 0, 0, 83, 68, 1},
       {1, 0},
       8,
       1,
       17,
       kAny,
       0,
       6,
       2,
       [](HitFixture& f) {
         f.second.mainList = {f.attacker, f.defender};
         f.second.DrawCard();
         f.second.DrawCard();
       },
       [](HitFixture& f) {
         ASSERT_EQ(f.second.GetHandSize(), 1);
         EXPECT_EQ(f.second.GetHandCard(0), f.defender);
       }},
      {"other side draws",
       {253, 0, 0, 83, 67, 1},
       {1, 0},
       8,
       1,
       17,
       kAny,
       0,
       5,
       2,
       [](HitFixture& f) { f.second.mainList = {f.attacker}; },
       [](HitFixture& f) { EXPECT_EQ(f.second.GetHandSize(), 1); }},
      {"other unit sent back to the hand",
       {253, 0, 11, 0, 0, 83, 69},
       {},
       0,
       1,
       0,
       kAny,
       0,
       8,
       kAny,
       nullptr,
       [](HitFixture& f) {
         EXPECT_TRUE(f.defender->HasFlag(CardFlag::Withdrawn));
         EXPECT_FALSE(f.defender->HasFlag(CardFlag::Alive));
       }},
      {"acting unit sent back",
       {253, 0, 11, 0, 0, 83, 58},
       {},
       0,
       1,
       25,
       0,
       8,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_TRUE(f.attacker->HasFlag(CardFlag::Withdrawn)); }},
      {"a ruler is not sent back",
       {253, 0, 11, 0, 0, 83, 69},
       {},
       0,
       1,
       25,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->kind = CardKind::Ruler; }},
      {"acting unit recovers",
       {253, 0, 0, 83, 70, 50},
       {1},
       8,
       1,
       17,
       30,
       7,
       0,
       kAny,
       [](HitFixture& f) { f.attacker->hp = 10; }},
      {"acting unit loses HP", {253, 0, 0, 83, 71, 4}, {1}, 8, 1, 17, 26, 16},
      {"other unit loses HP", {253, 0, 0, 83, 72, 4}, {1}, 8, 1, 13, kAny, 0, 16},
      {"outright kill", {253, 0, 0, 83, 82, 50}, {1, 49}, 8, 1, 0, kAny, 0, 9, 2},
      {"outright kill roll fails", {253, 0, 0, 83, 82, 50}, {1, 50}, 8, 1, 17, kAny, 0, 0, 2},
      {"points gained",
       {253, 0, 0, 83, 85, 4},
       {1},
       8,
       1,
       17,
       kAny,
       14,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.turn.GetFirstAttackPoints(), 4); }},
      {"losses raised and lowered",
       {253, 0, 0, 83, 86, 4},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) {
         EXPECT_EQ(f.first.deadUnitCount, 4);
         EXPECT_EQ(f.second.deadUnitCount, -9);
       },
       {},
       {84, 87, 9}},
      {"unknown sub-op stops on its byte",
       {253, 0, 0, 83, 99, 83, 59, 1},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.first.mana, 0); }},
      {"defender's own post-hit statement",
       {253, 0, 0},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       1,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.second.mana, 4); },
       {},
       {84, 59, 4}},
      {"attacker's opcode in a defender's entry does not count",
       {253, 0, 0},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       [](HitFixture& f) { EXPECT_EQ(f.first.mana, 0); },
       {},
       {83, 59, 4}},
      {"the last code set wins",
       {253, 0, 0, 83, 59, 1},
       {1},
       8,
       1,
       17,
       kAny,
       16,
       0,
       kAny,
       nullptr,
       nullptr,
       {83, 71, 1}},
      // Condition blocks.
      {"defender nature halves magic attacks",
       {253, 0, 0},
       {1},
       4,
       1,
       21,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       nullptr,
       {},
       {250, 1, 2, 2, 0, 31, 7, 12, 50},
       {},
       2},
      {"the same nature leaves physical attacks",
       {253, 0, 0},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       nullptr,
       {},
       {250, 1, 2, 2, 0, 31, 7, 12, 50},
       {},
       1},
      {"combiner 2 without a holding condition removes the entry",
       {253, 0, 0},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       nullptr,
       {250, 2, 2, 3, 0, 30, 9, 11, 5}},
      {"combiner 3 with no condition passes",
       {253, 0, 0},
       {1},
       13,
       1,
       12,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       nullptr,
       {250, 3, 0, 30, 9, 11, 5}},
      {"other combiner passes",
       {253, 0, 0},
       {1},
       13,
       1,
       12,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       nullptr,
       {250, 9, 2, 3, 0, 30, 9, 11, 5}},
      {"failing attack skill stays on its block",
       {250, 1, 2, 3, 0, 253, 0, 11, 20, 0},
       {},
       0,
       1,
       25,
       kAny,
       0,
       0,
       0},
      {"stat condition holds", {250, 1, 5, 2, 6, 13, 12, 0, 253, 0, 11, 9, 0}, {}, 9, 1, 16},
      {"stat condition fails", {250, 1, 5, 2, 6, 13, 13, 0, 253, 0, 11, 9, 0}, {}, 0, 1, 25},
      {"attacker speed compares 0 in the condition pass",
       {250, 1, 5, 4, 6, 14, 0, 0, 253, 0, 11, 9, 0},
       {},
       9,
       1,
       16},
      {"stat condition outside the four fails",
       {250, 1, 5, 9, 6, 14, 255, 0, 253, 0, 11, 9, 0},
       {},
       0,
       1,
       25},
      {"element condition on the defender",
       {250, 1, 1, 2, 7, 0, 253, 0, 11, 9, 0},
       {},
       9,
       1,
       16,
       kAny,
       0,
       0,
       kAny,
       [](HitFixture& f) { f.defender->elements[1] = 1; }},
      {"element condition without the element", {250, 1, 1, 2, 7, 0, 253, 0, 11, 9, 0}, {}, 0, 1, 25},
      {"a later group ends an earlier one", {250, 1, 5, 2, 6, 13, 0, 2, 3, 253, 0, 11, 9, 0}, {}, 0, 1, 25},
      {"removal goes on with the following entries",
       {253, 0, 0},
       {1},
       14,
       1,
       11,
       kAny,
       0,
       0,
       kAny,
       nullptr,
       nullptr,
       {250, 2, 0, 30, 9, 11, 5},
       {30, 9, 11, 6}},
      // Entries that the base-damage pass does not run.
      {"a nature holding 253 blocks its later statements",
       {253, 0, 0},
       {1},
       8,
       1,
       17,
       kAny,
       0,
       0,
       1,
       nullptr,
       nullptr,
       {253, 0, 11, 50, 0, 30, 6, 11, 5}},
      {"the defender's skill only steps over its base damage",
       {253, 0, 0},
       {1},
       5,
       1,
       20,
       kAny,
       0,
       0,
       1,
       nullptr,
       nullptr,
       {},
       {},
       {253, 0, 0, 31, 7, 11, 3}},
  };
  return rows;
}

TEST(SkillCode, ResolverPassesOverProgramBytes) {
  for (const HitRow& row : HitRows()) {
    SCOPED_TRACE(row.name);
    HitFixture f;
    CSkill* skill = f.Add(MakeSkill(row.program, {}, {}, row.attribute));
    f.attacker->SetSelection(skill, f.defender);
    if (!row.attackerNature.empty()) f.attacker->natures[0] = f.Add(MakeSkill(row.attackerNature));
    if (!row.defenderNature.empty()) f.defender->natures[1] = f.Add(MakeSkill(row.defenderNature));
    if (!row.defenderSkill.empty()) f.defender->selectedSkill = f.Add(MakeSkill(row.defenderSkill));
    if (row.setup) row.setup(f);
    for (int v : row.random) f.env.random.Push(v);
    const std::size_t drawsBefore = f.env.random.Draws();
    f.Hit();
    EXPECT_EQ(f.turn.GetDamage(), row.damage);
    EXPECT_EQ(f.turn.GetResultKind(), row.kind);
    EXPECT_EQ(f.defender->GetHitPoints(), row.defenderHp);
    if (row.attackerHp != kAny) {
      EXPECT_EQ(f.attacker->GetHitPoints(), row.attackerHp);
    }
    EXPECT_EQ(static_cast<int>(f.turn.GetAttackerEffect()), row.attackerEffect);
    EXPECT_EQ(static_cast<int>(f.turn.GetDefenderEffect()), row.defenderEffect);
    if (row.draws != kAny) {
      EXPECT_EQ(static_cast<int>(f.env.random.Draws() - drawsBefore), row.draws);
    }
    if (row.check) row.check(f);
  }
}

}  // namespace

namespace {

struct CostRow {
  const char* name;
  Program cost;
  bool allowed;
  // Side before: mana, land, losses; cards in hand and in the main pile.
  int mana = 10, land = 4, losses = 3, hand = 2, pile = 3;
  // After paying: mana, losses, hand, pile, the unit's HP; random draws made.
  int manaAfter = 10, lossesAfter = 3, handAfter = 2, pileAfter = 3, hpAfter = 30, draws = 0;
  std::uint8_t maxUses = 0, usesLeft = 0;
};

const std::vector<CostRow>& CostRows() {
  static const std::vector<CostRow> rows = {
      {"empty sentence", {}, true},
      {"mana fixed at the bound", {4, 11, 10}, true, 10, 4, 3, 2, 3, 0},
      {"mana fixed above the bound", {4, 11, 11}, false, 10, 4, 3, 2, 3, 0},
      {"three mana with two", {4, 11, 3}, false, 2, 4, 3, 2, 3, 2},
      {"three mana with three", {4, 11, 3}, true, 3, 4, 3, 2, 3, 0},
      {"at least pays nothing", {4, 13, 10}, true, 10, 4, 3, 2, 3, 10},
      {"at most refuses above", {4, 14, 3}, false, 4, 4, 3, 2, 3, 4},
      {"at most at the bound", {4, 14, 4}, true, 4, 4, 3, 2, 3, 4},
      {"mana percentage tests nothing", {4, 12, 200}, true, 10, 4, 3, 2, 3, 5},
      {"mana percentage of 0 pays nothing", {4, 12, 0}, true, 10, 4, 3, 2, 3, 10},
      {"land at the bound", {5, 11, 4}, true, 10, 4, 3, 2, 3, 10},
      {"land beside the bound", {5, 11, 5}, false, 10, 4},
      {"losses fixed", {6, 11, 2}, true, 10, 4, 3, 2, 3, 10, 1},
      {"losses too few", {6, 11, 4}, false},
      {"losses percentage", {6, 12, 100}, true, 10, 4, 3, 2, 3, 10, 0},
      {"losses percentage of 0", {6, 12, 0}, true, 10, 4, 3, 2, 3, 10, 3},
      {"two hand cards", {7, 11, 2}, true, 10, 4, 3, 2, 3, 10, 5, 0, 3, 30, 2},
      {"three hand cards of two", {7, 11, 3}, false},
      {"hand percentage stops when empty", {7, 12, 50}, true, 10, 4, 3, 2, 3, 10, 5, 0, 3, 30, 2},
      {"hand percentage takes the bound anew", {7, 12, 200}, true, 10, 4, 3, 2, 3, 10, 4, 1, 3, 30, 1},
      {"hand percentage of 0", {7, 12, 0}, true, 10, 4, 3, 2, 3, 10, 3, 2, 3, 30, 0},
      {"hand at most 0 with cards", {7, 14, 0}, false},
      {"pile cards", {8, 11, 2}, true, 10, 4, 3, 2, 3, 10, 5, 2, 1, 30, 2},
      {"pile fixed stops when the pile is empty",
       {8, 11, 3, 8, 11, 3},
       true,
       10,
       4,
       3,
       2,
       3,
       10,
       6,
       2,
       0,
       30,
       3},
      {"hand fixed stops when the hand is empty",
       {7, 11, 2, 7, 11, 2},
       true,
       10,
       4,
       3,
       2,
       3,
       10,
       5,
       0,
       3,
       30,
       2},
      {"pile percentage stops when empty", {8, 12, 10}, true, 10, 4, 3, 2, 3, 10, 6, 2, 0, 30, 3},
      // A losses counter a percentage drove to its top stays there as cards are paid.
      {"hand cards at the top of the losses",
       {7, 11, 2},
       true,
       10,
       4,
       INT_MAX,
       2,
       3,
       10,
       INT_MAX,
       0,
       3,
       30,
       2},
      {"pile cards at the top of the losses",
       {8, 11, 2},
       true,
       10,
       4,
       INT_MAX,
       2,
       3,
       10,
       INT_MAX,
       2,
       1,
       30,
       2},
      {"a losses percentage then hand cards",
       {6, 12, 1, 7, 11, 1},
       true,
       10,
       4,
       -30000000,
       2,
       3,
       10,
       INT_MAX,
       1,
       3,
       30,
       1},
      {"hit points are never tested", {1, 11, 50}, true, 10, 4, 3, 2, 3, 10, 3, 2, 3, 0},
      {"hit points percentage", {1, 12, 200}, true, 10, 4, 3, 2, 3, 10, 3, 2, 3, 15},
      {"hit points percentage of 0", {1, 12, 0}, true, 10, 4, 3, 2, 3, 10, 3, 2, 3, 30},
      {"code 2 is stepped over and ends the payment", {2, 11, 1, 4, 11, 2}, true, 10, 4, 3, 2, 3, 10},
      {"code 3 before a failing test", {3, 11, 1, 4, 11, 20}, false},
      {"element set is stepped over", {81, 1, 2, 1, 3, 11, 9, 4, 11, 2}, true, 10, 4, 3, 2, 3, 8},
      {"element set before a failing test", {81, 1, 2, 11, 9, 4, 11, 20}, false},
      {"unknown code ends the sentence", {99, 4, 11, 20}, true, 10, 4, 3, 2, 3, 10},
      {"items in order", {4, 11, 2, 6, 11, 1}, true, 10, 4, 3, 2, 3, 8, 2},
      {"no use left", {}, false, 10, 4, 3, 2, 3, 10, 3, 2, 3, 30, 0, 2, 0},
      {"a use left", {}, true, 10, 4, 3, 2, 3, 10, 3, 2, 3, 30, 0, 2, 1},
      {"unlimited skill with no use count", {}, true, 10, 4, 3, 2, 3, 10, 3, 2, 3, 30, 0, 0, 0},
  };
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
    for (int i = 0; i < row.hand + row.pile; ++i) p.mainList.push_back(f.defender);
    for (int i = 0; i < row.hand; ++i) p.DrawCard();
    const CSkill* skill = f.Add(MakeSkill({}, row.cost, {}, 1, row.maxUses));
    f.attacker->skills[1] = skill;
    f.attacker->usesLeft[1] = row.usesLeft;
    EXPECT_EQ(f.turn.CheckSkillCost(f.attacker, 1, &p), row.allowed);
    if (!row.allowed) continue;
    const std::size_t drawsBefore = f.env.random.Draws();
    f.turn.PaySkillCost(f.attacker, skill, &p);
    EXPECT_EQ(p.mana, row.manaAfter);
    EXPECT_EQ(p.deadUnitCount, row.lossesAfter);
    EXPECT_EQ(p.GetHandSize(), row.handAfter);
    EXPECT_EQ(p.GetPileSize(), row.pileAfter);
    EXPECT_EQ(f.attacker->GetHitPoints(), row.hpAfter);
    EXPECT_EQ(static_cast<int>(f.env.random.Draws() - drawsBefore), row.draws);
  }
}

TEST(SkillCode, CostOfAnEmptySlotIsRefused) {
  HitFixture f;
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
  const CSkill* skill = f.Add(MakeSkill({}, {8, 11, 2}));
  f.env.random.Push(2);  // 2 of 3: the sub pile's first card
  f.env.random.Push(1);  // 1 of 2: main card 1
  f.turn.PaySkillCost(f.attacker, skill, &p);
  EXPECT_EQ(p.GetSubCount(), 0);
  ASSERT_EQ(p.GetMainCount(), 1);
  EXPECT_EQ(p.GetMainCard(0), f.attacker);
  EXPECT_EQ(p.deadUnitCount, 2);
}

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
  const std::vector<TargetRow> rows = {
      {"mode 0 takes anything", {0, 99, 99}, 100, true, true},
      {"mode 3 takes anything", {3}, 1, false, true},
      {"empty sentence is mode 0", {}, 10, true, true},
      {"enemy servants only: enemy servant", {1, 11, 13}, 10, false, true},
      {"enemy servants only: own servant", {1, 11, 13}, 10, true, false},
      {"enemy servants only: enemy ruler", {1, 11, 13}, 1, false, false},
      {"enemy servants only: enemy castle", {1, 11, 13}, 100, false, false},
      {"servant kind 99", {1, 12, 13}, 99, true, true},
      {"servant kind 2", {1, 12, 13}, 2, true, true},
      {"own side", {1, 10, 0}, 1, true, true},
      {"own side refuses the enemy", {1, 10, 0}, 1, false, false},
      {"castles of both sides, own", {2, 12, 14}, 100, true, true, true},
      {"castles of both sides, enemy", {2, 12, 14}, 104, false, true, true},
      {"castles only refuses kind 99", {2, 12, 14}, 99, false, false, true},
      {"unknown mode", {4, 12, 0}, 10, false, false},
      {"bad side byte is read as the kind", {1, 14}, 100, false, true, false, 1},
      {"bad side byte read as kind refuses", {1, 14}, 10, true, false, false, 1},
      {"bad side byte of an area skill", {2, 9, 13}, 10, false, true, true, 1},
  };
  for (const TargetRow& row : rows) {
    SCOPED_TRACE(row.name);
    HitFixture f;
    f.attacker->skills[0] = f.Add(MakeSkill({}, {}, row.target));
    f.defender->kind = row.kind;
    f.defender->side = row.sameSide ? 1 : 0;
    EXPECT_EQ(f.turn.CheckSkillTarget(f.attacker, 0, f.defender), row.accepted);
    EXPECT_EQ(f.turn.NeedsBoardTarget(f.attacker, 0), row.area);
    EXPECT_EQ(static_cast<int>(f.env.boxes.shown.size()), row.boxes);
  }
}

TEST(SkillCode, MalformedTargetSentenceIsReportedOncePerSkill) {
  HitFixture f;
  f.attacker->skills[0] = f.Add(MakeSkill({}, {}, {1, 9, 0}));
  f.attacker->skills[1] = f.Add(MakeSkill({}, {}, {2, 0, 0}));
  for (int i = 0; i < 5; ++i) {
    f.turn.CheckSkillTarget(f.attacker, 0, f.defender);
    f.turn.CheckSkillTarget(f.attacker, 1, f.defender);
  }
  ASSERT_EQ(f.env.boxes.shown.size(), 2u);
  EXPECT_EQ(f.env.boxes.shown[0].text, "対象文が異常です！");
  EXPECT_EQ(f.env.boxes.shown[0].caption, "");
  EXPECT_EQ(f.env.boxes.shown[0].icon, plat::BoxIcon::None);
  EXPECT_EQ(f.env.boxes.shown[0].buttons, plat::BoxButtons::Ok);
}

TEST(SkillCode, TargetOfAnEmptySlotOrNoCandidateIsRefused) {
  HitFixture f;
  EXPECT_FALSE(f.turn.CheckSkillTarget(f.attacker, 0, f.defender));
  f.attacker->skills[0] = f.Add(MakeSkill({}, {}, {1, 12, 0}));
  EXPECT_FALSE(f.turn.CheckSkillTarget(f.attacker, 0, nullptr));
  EXPECT_FALSE(f.turn.NeedsBoardTarget(nullptr, 0));
}

}  // namespace
