// The shipped skills and natures between them use every statement a real card
// needs: each row names the entry that carries it and the bytes it is made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/tools/sample_set.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Chooses which of a skill's three byte sequences a row is searched in: the cost sentence, the
// target sentence or the effect program.
enum class Part { Cost, Target, Effect };

// One row of the table: a statement a card needs, the key of the skill or nature that carries it,
// and the bytes expected somewhere in the chosen part.
struct Use {
  // Used only in failure messages.
  const char* statement;
  const char* key;  // a skill's or a nature's
  Part part;
  Bytes bytes;
};

// Maps every skill key and nature key to its entry, pairing skillKeys[i] with skills[i] and
// natureKeys[i] with natures[i]. Natures are written second, so a nature sharing a key with a
// skill replaces it. The pointers point into set, which must outlive the map.
std::map<std::string, const CSkill*> ByKey(const cardgen::CardSet& set) {
  std::map<std::string, const CSkill*> out;
  for (std::size_t i = 0; i < set.skills.size(); ++i) out[set.skillKeys[i]] = &set.skills[i];
  for (std::size_t i = 0; i < set.natures.size(); ++i) out[set.natureKeys[i]] = &set.natures[i];
  return out;
}

// True when piece appears as one contiguous run anywhere in program; other bytes in between break
// the match, so {4, 11, 2} is not found in {4, 0, 11, 2}.
bool Holds(const Bytes& program, const Bytes& piece) {
  return std::search(program.begin(), program.end(), piece.begin(), piece.end()) != program.end();
}

TEST(SamplePrograms, UseEveryStatementARealCardNeeds) {
  // Rows are checked one by one and independently. Several rows may name the same key (fireball
  // appears in four), and each must be found in the part its row names. The byte values are
  // compared exactly as written.
  const Use uses[] = {
      {"cost: hit points", "blood_magic", Part::Cost, {1, 11, 4}},
      {"cost: mana", "fireball", Part::Cost, {4, 11, 2}},
      {"cost: a share of the mana", "maelstrom", Part::Cost, {4, 12, 200}},
      {"cost: land of at least", "quake", Part::Cost, {5, 13, 6}},
      {"cost: lost units", "soul_eater", Part::Cost, {6, 11, 1}},
      {"cost: a discard", "curse", Part::Cost, {7, 11, 1}},
      {"cost: a hand of at most", "desperate", Part::Cost, {7, 14, 3}},
      {"cost: pile cards", "dark_pact", Part::Cost, {8, 11, 2}},
      {"cost: an element set", "fireball", Part::Cost, {81, 1, 1, 11, 0}},
      {"target: one enemy", "slash", Part::Target, {1, 11, 0}},
      {"target: enemy servants", "drain", Part::Target, {1, 11, 13}},
      {"target: enemy castles only", "siege", Part::Target, {1, 11, 14}},
      {"target: own servants", "heal", Part::Target, {1, 10, 13}},
      {"target: an area", "fireball", Part::Target, {2, 11, 0}},
      {"condition on the attribute", "magic_ward", Part::Effect, {250, 1, 2, 2, 0}},
      {"condition on elements, any of", "exorcist", Part::Effect, {250, 2, 1, 5, 7, 1, 6, 7, 0}},
      {"condition on a stat", "giant_slayer", Part::Effect, {250, 1, 5, 1, 7, 13, 40, 0}},
      {"condition, none of", "iron_wall", Part::Effect, {250, 3, 2, 2, 0}},
      {"stat raise, fixed", "rally_strike", Part::Effect, {40, 6, 0, 2, 11, 4}},
      {"stat raise, share", "guardian", Part::Effect, {40, 7, 0, 3, 12, 50}},
      {"stat raise, counted servants", "berserk", Part::Effect, {40, 6, 0, 2, 7, 15, 5}},
      {"stat raise, counted stat", "charge", Part::Effect, {40, 6, 0, 2, 7, 5, 4, 5}},
      {"stat raise, counted mana", "blood_magic", Part::Effect, {40, 6, 0, 2, 7, 17, 5}},
      {"stat raise, side test", "war_drums", Part::Effect, {40, 6, 0, 2, 4, 11, 3}},
      {"stat lower", "intimidate", Part::Effect, {41, 8, 0, 2, 11, 3}},
      {"melee, attack less defence", "slash", Part::Effect, {253, 0, 0}},
      {"fixed damage", "fireball", Part::Effect, {253, 1, 11, 12, 0}},
      {"attack plus n", "spear", Part::Effect, {253, 1, 15, 2, 0}},
      {"attack less n", "bow", Part::Effect, {253, 1, 16, 2, 0}},
      {"damage of a stat", "twin_strike", Part::Effect, {253, 1, 7, 0, 5, 2, 18, 0}},
      {"damage of element levels", "gale", Part::Effect, {253, 1, 7, 0, 1, 3, 1, 4, 15, 0}},
      {"defence ignored", "siege", Part::Effect, {253, 102, 0}},
      {"drain", "drain", Part::Effect, {253, 103, 0}},
      {"drain, fixed", "soul_eater", Part::Effect, {253, 104, 11, 10, 0}},
      {"heal", "heal", Part::Effect, {253, 105, 11, 14, 0}},
      {"damage raise", "siege", Part::Effect, {30, 6, 11, 8}},
      {"damage lower", "sturdy", Part::Effect, {31, 7, 11, 3}},
      {"damage share", "magic_ward", Part::Effect, {31, 7, 12, 40}},
      {"damage counted by castles", "thunder", Part::Effect, {30, 6, 7, 16, 20}},
      {"damage counted by element levels", "sunburst", Part::Effect, {30, 6, 7, 19, 5, 10}},
      {"nullify by element", "light_ward", Part::Effect, {32, 7, 1, 6, 6}},
      {"endure", "tenacious", Part::Effect, {33, 7}},
      {"damage heals", "fire_eater", Part::Effect, {34, 7, 1, 1, 6}},
      {"both take the damage", "reckless", Part::Effect, {35, 6}},
      {"both take half", "crossed_swords", Part::Effect, {36, 6}},
      {"sure aim", "true_shot", Part::Effect, {50, 90}},
      {"evasion", "evasive", Part::Effect, {51, 30}},
      {"aim against evasion", "keen_eye", Part::Effect, {52, 40}},
      {"evasion of sure aim", "mist", Part::Effect, {53, 25}},
      {"on kill: draw", "plunder", Part::Effect, {55, 65, 1}},
      {"on kill: hit points above the maximum", "soul_eater", Part::Effect, {55, 57, 6}},
      {"when killed: harm the killer", "vengeful", Part::Effect, {56, 72, 12}},
      {"on damage: mana", "mana_siphon", Part::Effect, {61, 59, 2}},
      {"on damage: lower a stat", "shield_bash", Part::Effect, {61, 43, 0, 3, 3}},
      {"on damage: back to the hand", "blow_away", Part::Effect, {61, 69}},
      {"on damage: chance of death", "assassinate", Part::Effect, {61, 82, 15}},
      {"on damage: the other side discards", "maelstrom", Part::Effect, {61, 68, 1}},
      {"counter when damaged", "thorns", Part::Effect, {62, 72, 4}},
      {"always: raise own stat", "rally_strike", Part::Effect, {83, 40, 0, 2, 1}},
      {"always: lower own stat", "reckless", Part::Effect, {83, 41, 0, 3, 2}},
      {"always: raise the target's stat", "blessing", Part::Effect, {83, 42, 0, 3, 2}},
      {"always: retreat to the hand", "hit_and_run", Part::Effect, {83, 58}},
      {"always: lose mana", "doom", Part::Effect, {83, 60, 1}},
      {"always: gain an element", "sunburst", Part::Effect, {83, 63, 5, 1}},
      {"always: lose an element", "gale", Part::Effect, {83, 64, 4, 1}},
      {"always: discard", "desperate", Part::Effect, {83, 66, 1}},
      {"always: the target's side draws", "gentle_rain", Part::Effect, {83, 67, 1}},
      {"always: recover", "regenerate", Part::Effect, {83, 70, 3}},
      {"always: recoil", "dark_pact", Part::Effect, {83, 71, 3}},
      {"always: points", "war_cry", Part::Effect, {83, 85, 1}},
      {"always: lost units", "curse", Part::Effect, {83, 86, 1}},
      {"when attacked: mana", "mana_spring", Part::Effect, {84, 59, 1}},
  };
  // Parsed from the shipped source; parse errors fail the test through SampleSet, but the rows are
  // still checked against whatever parsed.
  const cardgen::CardSet set = kvrtest::SampleSet();
  const auto byKey = ByKey(set);
  for (const Use& u : uses) {
    const auto it = byKey.find(u.key);
    // A missing key stops the test at once, since the rest of the row would dereference the end
    // iterator.
    ASSERT_NE(it, byKey.end()) << u.key;
    const CSkill& k = *it->second;
    // Effect is the fallback for any Part that is neither Cost nor Target.
    const Bytes& program = u.part == Part::Cost     ? k.costSentence
                           : u.part == Part::Target ? k.targetSentence
                                                    : k.effectProgram;
    // The message names the statement and key, so a failing row is found without counting table
    // entries.
    EXPECT_TRUE(Holds(program, u.bytes)) << u.statement << " in " << u.key;
  }
  // Besides the statements, at least one skill must have a use limit above zero.
  EXPECT_TRUE(
      std::any_of(set.skills.begin(), set.skills.end(), [](const CSkill& k) { return k.maxUses > 0; }));
}

}  // namespace
