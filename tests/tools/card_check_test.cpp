// The validator: each broken rule, made on a copy of the shipped set, is named.
#include "tools/carddata_gen/card_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/tools/sample_set.h"

namespace {

using cardgen::CardSet;

// One case: a label printed when the case fails, a mutation that breaks one rule on a private copy
// of the sample set, and a fragment that must appear somewhere in the checker's output; other
// lines in that output do not fail the case.
struct Breakage {
  const char* what;
  std::function<void(CardSet&)> breakIt;
  const char8_t* message;  // a piece of the expected line (UTF-8, as the checks write)
};

// Ends every line with a newline, so an empty list joins to "" (the clean-set test compares with
// that) and a single find covers all lines.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Servant ids are looked up by position: id n is servants[n - 1], the order the first case shows
// the checker requires; Servant(s, 3) is s.servants[2].card. The id must lie between 1 and the
// table's size.
CServant& Servant(CardSet& s, int id) { return s.servants[static_cast<std::size_t>(id - 1)].card; }

// Each fragment is searched in the output of a set broken in one place, so the sample itself must
// not draw the same fragment, or the case would pass without its break.
TEST(CardCheck, NamesEveryBrokenRule) {
  // Held const and copied per case, so one case's mutation never carries into a later case.
  const CardSet sample = kvrtest::SampleSet();
  // The fragments follow the sample's numbers: moving rulers[1] to 910 draws "order needs 902", so
  // the checker wants the second ruler at 902; a skill number of skills.size() + 1 is one past the
  // last skill, since skill numbers count from 1.
  const Breakage cases[] = {
      {"servant ids out of order", [](CardSet& s) { std::swap(s.servants[0], s.servants[1]); },
       u8"servants[0] 辺境の槍兵: id 2 where the table's order needs 1"},
      {"ruler id gap", [](CardSet& s) { s.rulers[1].card.cardId = 910; }, u8"order needs 902"},
      {"castle id", [](CardSet& s) { s.castles[2].card.cardId = 9; }, u8"castles[2] 潮騒の城門: id 9"},
      {"servant kind", [](CardSet& s) { Servant(s, 3).kind = 21; }, u8"kind 21 is not in 10..20"},
      {"ruler kind", [](CardSet& s) { s.rulers[0].card.kind = 10; }, u8"kind 10 is not in 1..1"},
      {"castle kind", [](CardSet& s) { s.castles[0].card.kind = 105; }, u8"kind 105 is not in 100..104"},
      {"rarity", [](CardSet& s) { Servant(s, 1).rarity = 4; }, u8"rarity 4 is not in 1..3"},
      {"skill number", [](CardSet& s) { s.servants[0].skillNos[1] = static_cast<int>(s.skills.size()) + 1; },
       u8"skill number"},
      {"nature number", [](CardSet& s) { s.castles[0].natureNos[0] = -1; }, u8"nature number -1"},
      {"mana byte", [](CardSet& s) { Servant(s, 1).manaValue = 256; }, u8"mana 256 is not in 0..255"},
      {"castle mana", [](CardSet& s) { s.castles[0].card.manaValue = 40000; }, u8"mana 40000"},
      {"castle that gives no mana", [](CardSet& s) { s.castles[0].card.manaValue = 0; }, u8"mana 0"},
      {"castle that takes mana", [](CardSet& s) { s.castles[0].card.manaValue = -1; }, u8"mana -1"},
      {"stat byte", [](CardSet& s) { Servant(s, 1).baseStats[StatAttack] = 300; }, u8"stat 300"},
      {"no hit points", [](CardSet& s) { s.castles[1].card.baseStats[StatMaxHp] = 0; }, u8"no hit points"},
      {"element byte", [](CardSet& s) { Servant(s, 1).baseElements[0] = -1; }, u8"element -1"},
      {"pattern byte", [](CardSet& s) { Servant(s, 1).movePattern[0] = 2; }, u8"movement holds a cell other"},
      {"movement column 10", [](CardSet& s) { Servant(s, 1).movePattern[kPatternCols - 1] = 1; },
       u8"column 10"},
      {"ruler moves", [](CardSet& s) { s.rulers[0].card.movePattern[16] = 1; }, u8"a ruler never moves"},
      {"territory behind only",
       [](CardSet& s) {
         // Emptying the pattern first leaves only the two cells set next; otherwise the castle's
         // existing cells would still be claimed.
         s.castles[0].card.territoryPattern = {};
         s.castles[0].card.territoryPattern[16] = s.castles[0].card.territoryPattern[17] = 1;
       },
       u8"claims no cell toward the enemy"},
      {"castle abilities", [](CardSet& s) { s.castles[0].card.abilities = 1; }, u8"carries no abilities"},
      {"set flags", [](CardSet& s) { Servant(s, 1).setFlags = CardSetFlag::Expansion; },
       u8"not of the basic set"},
      {"unknown set bit", [](CardSet& s) { Servant(s, 1).setFlags = 0x41; }, u8"unknown bits"},
      {"image", [](CardSet& s) { s.castles[0].card.imageNo = 0; }, u8"image 0"},
      {"long name", [](CardSet& s) { Servant(s, 1).name = std::string(30, 'N'); }, u8"name takes 30 bytes"},
      {"empty name", [](CardSet& s) { s.skills[0].name.clear(); }, u8"name is empty"},
      {"long castle text", [](CardSet& s) { s.castles[0].card.text = std::string(200, 'T'); },
       u8"text takes 200"},
      {"cost too long", [](CardSet& s) { s.skills[0].costSentence.assign(51, 4); }, u8"cost sentence longer"},
      {"target too long", [](CardSet& s) { s.skills[0].targetSentence.assign(51, 1); },
       u8"target sentence longer"},
      {"effect too long", [](CardSet& s) { s.skills[0].effectProgram.assign(202, 0); },
       u8"effect program longer"},
      {"skill attribute", [](CardSet& s) { s.skills[0].attribute = 0; }, u8"attribute 0"},
      {"skill out of reach", [](CardSet& s) { s.skills[0].rangePattern = {}; }, u8"range covers no cell"},
      {"nature with a cost",
       [](CardSet& s) {
         // The bytes only need to form a cost sentence; the line expected is about a nature
         // carrying one at all.
         s.natures[0].costSentence = {4, 11, 1};
       },
       u8"a nature is never chosen"},
      {"short deck", [](CardSet& s) { s.firstDeck.mainIds.pop_back(); }, u8"first_deck: main list holds 39"},
      {"long sub list", [](CardSet& s) { s.enemyDecks[0].deck.subIds.push_back(1); }, u8"sub list holds 21"},
      {"no ruler", [](CardSet& s) { s.firstDeck.rulerId = 899; }, u8"ruler 899 names no ruler"},
      {"unknown servant", [](CardSet& s) { s.firstDeck.mainIds[0] = 99; }, u8"main card 99 names no servant"},
      {"unknown castle", [](CardSet& s) { s.enemyDecks[1].deck.subIds[0] = 0; },
       u8"sub card 0 names no castle"},
      {"fifth copy", [](CardSet& s) { s.enemyDecks[0].deck.mainIds.assign(40, 1); },
       u8"40 cards of same-card key 1"},
      {"ruler counts toward the copies",
       [](CardSet& s) {
         // The first deck holds 4 of servant 1; a ruler of the same key makes 5.
         s.rulers[0].card.sameCardKey = 1;
       },
       u8"5 cards of same-card key 1"},
      {"element nobody makes",
       [](CardSet& s) {
         // Dark is made by neither the first deck's ruler nor its castles.
         s.firstDeck.mainIds[0] = 20;
       },
       u8"servant 20 needs element 6 at 1, but ruler and castles reach 0"},
      {"a castle of too little",
       [](CardSet& s) {
         // Water 2 against one castle of water 1 and a ruler without water.
         s.firstDeck.mainIds[0] = 10;
       },
       u8"servant 10 needs element 2 at 2"},
      {"more castles than a new game owns", [](CardSet& s) { s.firstDeck.subIds[4] = 1; },
       u8"5 copies of castle 1, a new collection owns 4"},
      {"rarity 1 in the first deck", [](CardSet& s) { s.firstDeck.mainIds[0] = s.firstDeck.mainIds[1] = 10; },
       u8"2 copies of servant 10, a new collection owns 1"},
      {"long deck text", [](CardSet& s) { s.firstDeck.shortText = std::string(30, 'x'); },
       u8"short text takes 30"},
      {"reward code", [](CardSet& s) { s.enemyDecks[0].rewards[0] = 6; }, u8"reward code 6"},
      {"too many rewards", [](CardSet& s) { s.enemyDecks[0].rewards.assign(31, 0); },
       u8"more than 30 rewards"},
      {"reward ruler", [](CardSet& s) { s.enemyDecks[0].rewardRulerId = 42; },
       u8"reward ruler 42 names no ruler"},
      {"enemy text", [](CardSet& s) { s.enemyDecks[0].text = std::string(200, 'x'); }, u8"text takes 200"},
      {"empty roster", [](CardSet& s) { s.enemyDecks.clear(); }, u8"the roster holds no deck"},
  };
  // Each case runs alone: copy, break, check, then search the joined lines for its fragment.
  for (const Breakage& c : cases) {
    CardSet set = sample;
    c.breakIt(set);
    const std::string lines = Joined(cardgen::CheckCardSet(set));
    // char8_t literals must be cast to char for std::string::find; the bytes are unchanged. On a
    // miss the label and every line are printed.
    EXPECT_NE(lines.find(reinterpret_cast<const char*>(c.message)), std::string::npos) << c.what << "\n"
                                                                                       << lines;
  }
}

// The element rule compares a servant's needed level with what the first deck's ruler and castles
// reach together; here the fire reach is 2.
TEST(CardCheck, LevelsOfOneCastleAndTheRulerSuffice) {
  CardSet set = kvrtest::SampleSet();
  // The first deck's ruler adds fire 1 (its fire 2 less one) to the fort's 1.
  ASSERT_EQ(set.RulerById(set.firstDeck.rulerId)->card.baseElements[0], 2);
  // servants[5] is servant 6; its fire need is set to exactly the reach.
  set.servants[5].card.baseElements[0] = 2;
  // Servant 6 goes into the first deck so the checker weighs its need.
  set.firstDeck.mainIds[0] = 6;
  // A need equal to the reach passes, and nothing else in the sample draws a line.
  EXPECT_EQ(Joined(cardgen::CheckCardSet(set)), "");
  // One above the reach must fail.
  set.servants[5].card.baseElements[0] = 3;
  // The message counts elements from 1, so baseElements[0] appears as element 1.
  EXPECT_NE(Joined(cardgen::CheckCardSet(set)).find("servant 6 needs element 1 at 3"), std::string::npos);
}

}  // namespace
