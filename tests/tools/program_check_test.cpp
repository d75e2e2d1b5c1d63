// The programs through the battle rules: a skill or nature whose sentences or
// statements the rules do not read whole is named; sound ones pass.
#include "tools/carddata_gen/program_check.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One case: the three byte sentences, whether the entry is a nature rather than a skill, and the
// fragment expected, empty when it must pass.
struct Program {
  const char* what;
  Bytes cost, target, effect;
  bool nature;
  const char* message;  // empty: accepted
};

// Builds a set holding only this entry, a physical skill named k with one range cell, and joins
// every line the battle-rule check writes for it.
std::string Check(const Program& p) {
  cardgen::CardSet set;
  CSkill k;
  k.name = "k";
  k.attribute = SkillAttribute::Physical;
  // An empty cost or target is copied as an empty vector; plain strike shows an empty cost passes.
  k.costSentence = p.cost;
  k.targetSentence = p.target;
  k.effectProgram = p.effect;
  k.rangePattern[15] = 1;
  (p.nature ? set.natures : set.skills).push_back(k);
  std::string out;
  for (const std::string& e : cardgen::CheckProgramsByBattleRules(set)) out += e + "\n";
  return out;
}

TEST(ProgramCheck, ReadsEveryProgramThroughTheBattleRules) {
  // Fragments shared by several cases; each is searched in the output, not matched whole.
  const char* const kCost = "no side can pay the cost sentence, or the cost check stops";
  const char* const kNoTarget = "the target sentence accepts no unit";
  const char* const kBadSide = "a side byte the check does not know";
  const char* const kUnread = "a hit leaves part of the effect program unread";
  // Accepted programs sit beside near variants that the labels say break one rule, for skills and
  // for natures.
  const Program cases[] = {
      {"plain strike", {}, {1, 11, 0}, {253, 0, 0}, false, ""},
      {"every cost code",
       {1, 11, 2, 4, 11, 3, 5, 13, 2, 6, 11, 1, 7, 11, 1, 8, 12, 50, 81, 1, 2, 1, 3, 11, 0},
       {1, 11, 0},
       {253, 0, 0},
       false,
       ""},
      {"a hand of at most 3", {7, 14, 3}, {1, 11, 0}, {253, 0, 0}, false, ""},
      {"cost item cut short", {4, 11}, {1, 11, 0}, {253, 0, 0}, false, kCost},
      {"cost with a trailing 0", {4, 11, 1, 0}, {1, 11, 0}, {253, 0, 0}, false, kCost},
      {"unknown cost code", {9, 11, 1}, {1, 11, 0}, {253, 0, 0}, false, kCost},
      {"cost nobody can pay", {4, 11, 250}, {1, 11, 0}, {253, 0, 0}, false, kCost},
      {"any target", {}, {0}, {253, 0, 0}, false, ""},
      {"castles only", {}, {1, 11, 14}, {253, 102, 0}, false, ""},
      {"own servants, area", {}, {2, 10, 13}, {253, 105, 11, 10, 0}, false, ""},
      {"no target mode", {}, {4, 11, 0}, {253, 0, 0}, false, kNoTarget},
      {"unknown side byte", {}, {1, 9, 0}, {253, 0, 0}, false, kBadSide},
      {"every pass in order",
       {},
       {1, 11, 0},
       {40, 6, 0,  2, 11, 4,  253, 1,  15, 2,  0,  30, 6, 7, 16, 20, 32, 6, 1,
        6,  6, 36, 6, 50, 90, 55,  65, 1,  61, 43, 0,  3, 3, 83, 63, 5,  1},
       false,
       ""},
      {"post-hit statements out of order", {}, {1, 11, 0}, {253, 0, 0, 61, 59, 2, 55, 65, 1}, false, kUnread},
      {"two damage changes", {}, {1, 11, 0}, {253, 0, 0, 30, 6, 11, 2, 30, 6, 11, 2}, false, kUnread},
      {"a stray byte", {}, {1, 11, 0}, {253, 0, 0, 99}, false, kUnread},
      {"base damage after a damage change", {}, {1, 11, 0}, {30, 6, 11, 2, 253, 0, 0}, false, kUnread},
      {"a condition that can hold", {}, {1, 11, 0}, {250, 1, 1, 5, 7, 0, 253, 0, 0}, false, ""},
      {"a condition that never holds",
       {},
       {1, 11, 0},
       {250, 1, 5, 2, 7, 13, 250, 0, 253, 0, 0},
       false,
       kUnread},
      {"guarding nature", {}, {}, {250, 1, 2, 2, 0, 31, 7, 12, 40}, true, ""},
      {"counter nature", {}, {}, {62, 72, 4}, true, ""},
      {"nature with base damage", {}, {}, {253, 0, 0}, true, kUnread},
      {"nature stats then rates then post-hit", {}, {}, {40, 7, 0, 3, 12, 50, 51, 30, 84, 59, 1}, true, ""},
  };
  // Check builds its own set per case, so cases cannot affect one another.
  for (const Program& p : cases) {
    const std::string lines = Check(p);
    // An empty message means the check must write no line at all.
    if (*p.message == '\0') {
      EXPECT_EQ(lines, "") << p.what;
    } else {
      // Otherwise the fragment must appear; the label and all lines are printed on a miss.
      EXPECT_NE(lines.find(p.message), std::string::npos) << p.what << "\n" << lines;
    }
  }
}

}  // namespace
