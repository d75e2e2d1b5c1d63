// The source reader: a small source read field by field, and each kind of bad
// source refused with a line that names the place.
#include "tools/carddata_gen/card_source.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "game/battle/skill_code.h"
#include "tools/carddata_gen/program_words.h"

namespace {

// u8 literals are char8_t in C++20; this copies their bytes unchanged into the std::string the
// parser takes.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// UTF-8, as the source file is; the test itself is compiled to Shift-JIS.
const char8_t kSmall[] =
    u8R"({
  // comments are allowed
  "skills": [{"key": "cut", "name": "斬", "text": "説明", "attribute": 2, "uses": 3, "extra": 5,
              "range": ["....#......", "....#+.....", "..........."],
              "cost": "4 11 2", "target": "1 11 0", "effect": "253 0 0"},
             {"key": "aid", "name": "癒", "range": ["...........", ".....@.....", "..........."]}],
  "natures": [{"key": "hard", "name": "硬", "effect": "31 7 11 3"}],
  "servants": [{"id": 1, "same_key": 7, "image": 3, "kind": 12, "rarity": 2, "set": 33, "name": "兵",
                "text": "兵の説明", "mana": 200, "elements": {"water": 2, "dark": 1}, "acts_at_once": true,
                "stats": {"hp": 30, "attack": 12, "defence": 4, "speed": 5, "hold": 1, "death": 2},
                "natures": ["", "hard"], "skills": ["aid", "cut"], "summon_requirement": 2,
                "extra_value": -9, "extra_byte": 4,
                "move": ["...#.......", "....#+.....", "..........#"]}],
  "rulers": [{"id": 901, "image": 9, "kind": 1, "rarity": 1, "name": "王", "text": "", "mana": 6,
              "stats": {"hp": 60, "attack": 1, "defence": 1, "speed": 1, "hold": 1, "death": 4}}],
  "castles": [{"id": 1, "image": 1, "kind": 103, "rarity": 3, "name": "城", "text": "", "mana": -2,
               "elements": {"earth": 300}, "skills": ["cut"], "natures": ["hard"],
               "stats": {"hp": 40, "attack": 0, "defence": 3, "speed": 0, "hold": 1, "death": 2},
               "territory": ["....#......", "....#@.....", "....#......"]}],
  "first_deck": {"ruler": 901, "main": [[1, 3], [2, 1]], "sub": [[1, 2]], "short_text": "短", "long_text": "長"},
  "enemy_decks": [{"ruler": 901, "main": [[1, 1]], "sub": [], "reward_ruler": 901, "rewards": [13, 0, 14],
                   "text": "敵"}]
})";

// Parses kSmall and checks where each field lands, including the defaults for fields a card leaves
// out.
TEST(CardSource, ReadsEveryField) {
  cardgen::CardSet set;
  std::vector<std::string> errors;
  // ParseCardSet returns false on a bad source and appends messages to errors; the first one is
  // printed.
  ASSERT_TRUE(cardgen::ParseCardSet(Utf8(kSmall), set, errors)) << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(set.skills.size(), 2u);
  // Keys are kept in source order; a card's skill or nature number is its 1-based position in
  // these lists.
  EXPECT_EQ(set.skillKeys, (std::vector<std::string>{"cut", "aid"}));
  EXPECT_EQ(set.natureKeys, (std::vector<std::string>{"hard"}));
  const CSkill& k = set.skills[0];
  EXPECT_EQ(k.name, "斬");
  EXPECT_EQ(k.text, "説明");
  EXPECT_EQ(k.attribute, 2);
  EXPECT_EQ(k.maxUses, 3);
  EXPECT_EQ(k.extraByte, 5);
  // Range rows are read as row, column: '#' at rows 0 and 1, column 4 is in range, while '+' at
  // row 1, column 5 is not.
  EXPECT_TRUE(k.IsInRange(0, 4));
  EXPECT_TRUE(k.IsInRange(1, 4));
  EXPECT_FALSE(k.IsInRange(1, 5));
  // Sentences given as text are read as space-separated byte values.
  EXPECT_EQ(k.costSentence, (std::vector<std::uint8_t>{4, 11, 2}));
  EXPECT_EQ(k.targetSentence, (std::vector<std::uint8_t>{1, 11, 0}));
  EXPECT_EQ(k.effectProgram, (std::vector<std::uint8_t>{253, 0, 0}));
  // In the second skill '@' at row 1, column 5 is in range; its omitted effect reads as an empty
  // program.
  EXPECT_TRUE(set.skills[1].IsInRange(1, 5));
  EXPECT_TRUE(set.skills[1].effectProgram.empty());

  ASSERT_EQ(set.servants.size(), 1u);
  const cardgen::ServantEntry& s = set.servants[0];
  EXPECT_EQ(s.card.cardId, 1);
  EXPECT_EQ(s.card.sameCardKey, 7);
  EXPECT_EQ(s.card.imageNo, 3);
  EXPECT_EQ(s.card.kind, 12);
  EXPECT_EQ(s.card.rarity, 2);
  // The set value is stored as given.
  EXPECT_EQ(s.card.setFlags, 33);
  EXPECT_EQ(s.card.name, "兵");
  EXPECT_EQ(s.card.manaValue, 200);
  // Elements are named: water lands at index 1 and dark at index 5, and each element not named
  // stays 0.
  EXPECT_EQ(s.card.baseElements, (std::array<std::int16_t, 6>{0, 2, 0, 0, 0, 1}));
  // acts_at_once true becomes the AbilityActsAtOnce flag, the only ability given here.
  EXPECT_EQ(s.card.abilities, AbilityActsAtOnce);
  // Stats are stored in the order hp, attack, defence, speed, hold, death; the getters below read
  // back hold and death.
  EXPECT_EQ(s.card.baseStats, (std::array<std::int16_t, 6>{30, 12, 4, 5, 1, 2}));
  EXPECT_EQ(s.card.GetHoldPoints(), 1);
  EXPECT_EQ(s.card.GetDeathPoints(), 2);
  // An empty key leaves its slot at 0; "hard", the first nature, is number 1.
  EXPECT_EQ(s.natureNos, (std::array<int, 2>{0, 1}));
  // Slots keep list order: "aid" is the second skill key, so 2, then "cut", 1.
  EXPECT_EQ(s.skillNos, (std::array<int, 2>{2, 1}));
  EXPECT_EQ(s.card.summonRequirement, 2);
  EXPECT_EQ(s.card.extraValue, -9);
  EXPECT_EQ(s.card.extraByte, 4);
  // The '#' cells at row 0 column 3 and row 2 column 10 are move cells; the '+' at row 1 column 5
  // is not.
  EXPECT_TRUE(s.card.IsMoveCell(0, 3));
  EXPECT_TRUE(s.card.IsMoveCell(2, 10));
  EXPECT_FALSE(s.card.IsMoveCell(1, 5));

  EXPECT_EQ(set.rulers[0].card.sameCardKey, 901);  // each card its own key by default
  // A ruler with no set field gets the basic set.
  EXPECT_EQ(set.rulers[0].card.setFlags, CardSetFlag::Basic);
  const cardgen::CastleEntry& c = set.castles[0];
  // The reader keeps a negative mana; refusing a castle that takes mana is left to the validator.
  EXPECT_EQ(c.card.manaValue, -2);
  // Earth, given as 300, lands at index 3 and is kept as given.
  EXPECT_EQ(c.card.baseElements[3], 300);
  // One listed skill fills the first slot; the other stays 0.
  EXPECT_EQ(c.skillNos, (std::array<int, 2>{1, 0}));
  EXPECT_EQ(c.natureNos, (std::array<int, 2>{1, 0}));
  EXPECT_TRUE(c.card.IsTerritoryCell(1, 5));

  EXPECT_EQ(set.firstDeck.rulerId, 901);
  // [id, copies] pairs expand in order: [1, 3], [2, 1] gives 1, 1, 1, 2.
  EXPECT_EQ(set.firstDeck.mainIds, (std::vector<std::int32_t>{1, 1, 1, 2}));
  EXPECT_EQ(set.firstDeck.subIds, (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(set.firstDeck.shortText, "短");
  ASSERT_EQ(set.enemyDecks.size(), 1u);
  EXPECT_EQ(set.enemyDecks[0].rewardRulerId, 901);
  // Reward codes are kept in order, 0 included.
  EXPECT_EQ(set.enemyDecks[0].rewards, (std::vector<int>{13, 0, 14}));
  EXPECT_EQ(set.enemyDecks[0].text, "敵");
}

// A bad source is kSmall with the first occurrence of from replaced by to; message is a fragment
// the errors must contain.
struct BadSource {
  const char8_t* from;
  const char8_t* to;
  const char8_t* message;
};

// Where a from text occurs more than once, the first occurrence is edited: "....#+....." is first
// met in skills[0]'s range, which is why those messages name skills[0].range[1].
TEST(CardSource, RefusesBadSourcesAndSaysWhere) {
  // Messages name the place as a path into the source, such as servants[0].stats.hp, and state the
  // allowed range where there is one.
  const BadSource cases[] = {
      {u8"\"skills\": [", u8"\"skills\": [,", u8"parse error"},
      {u8"\"uses\": 3", u8"\"usess\": 3", u8"skills[0]: unknown key \"usess\""},
      {u8"\"mana\": 200", u8"\"mana\": 2.5", u8"servants[0].mana: is not a whole number"},
      {u8"\"rarity\": 2", u8"\"rarity\": 256", u8"servants[0].rarity: 256 is not in 0..255"},
      {u8"\"hp\": 30", u8"\"hp\": 40000", u8"servants[0].stats.hp: 40000 is not in -32768..32767"},
      {u8"\"speed\": 5, ", u8"", u8"servants[0].stats: lacks \"speed\""},
      {u8"\"water\": 2", u8"\"ice\": 2", u8"servants[0].elements: unknown key \"ice\""},
      {u8"[\"aid\", \"cut\"]", u8"[\"aid\", \"cutt\"]",
       u8"servants[0].skills[1]: no entry has the key \"cutt\""},
      {u8"[\"aid\", \"cut\"]", u8"[\"aid\", \"cut\", \"cut\"]", u8"is not a list of at most 2 keys"},
      {u8"\"key\": \"aid\"", u8"\"key\": \"cut\"", u8"skills[1]: the key \"cut\" is taken"},
      {u8"\"253 0 0\"", u8"\"253 0 256\"", u8"is not a list of byte values 0..255"},
      {u8"\"253 0 0\"", u8"\"253 x 0\"", u8"is not a list of byte values"},
      {u8"\"4 11 2\"", u8"\"4 11 2-\"", u8"is not a list of byte values"},
      {u8"\"253 0 0\"", u8"\"base-damage plane end\"",
       u8"skills[0].effect: \"base-damage plane end\" is not a list of byte values 0..255 and program words "
       u8"(\"plane\" is neither)"},
      {u8"\"....#+.....\", \"...........\"]", u8"\"....#+.....\"]", u8"is not a list of 3 rows"},
      {u8"\"....#+.....\"", u8"\"....#+....\"", u8"skills[0].range[1]: is not a row of 11 cells"},
      {u8"\"....#+.....\"", u8"\"....#+...x.\"", u8"cell 'x' is none of"},
      {u8"\"name\": \"兵\"", u8"\"name\": \"兵\xc3\xa9\"",
       u8"servants[0].name: holds a character that Shift-JIS cannot hold"},
      {u8"\"name\": \"兵\"", u8"\"name\": 5", u8"servants[0].name: is not a text"},
      {u8"\"acts_at_once\": true", u8"\"acts_at_once\": 1", u8"is not true or false"},
      {u8"[[1, 3], [2, 1]]", u8"[[1, 3], [2, 0]]", u8"first_deck.main[1]: is not [id, copies]"},
      {u8"[[1, 3], [2, 1]]", u8"[[1, 3], 2]", u8"first_deck.main[1]: is not [id, copies]"},
      {u8"\"rewards\": [13, 0, 14]", u8"\"rewards\": [13, \"a\"]",
       u8"enemy_decks[0].rewards[1]: is not a whole number"},
      {u8"\"territory\": [\"....#......\", \"....#@.....\", \"....#......\"]", u8"\"territory\": []",
       u8"castles[0].territory: is not a list of 3 rows"},
      {u8"\"first_deck\": {\"ruler\": 901, ", u8"\"first_deck\": {", u8"first_deck: lacks \"ruler\""},
  };
  for (const BadSource& c : cases) {
    std::string source = Utf8(kSmall);
    const std::string from = Utf8(c.from), to = Utf8(c.to), message = Utf8(c.message);
    // The edit must land, or the case would test the unbroken source; a miss stops the whole test.
    const std::size_t at = source.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    source.replace(at, from.size(), to);
    // A fresh set and error list per case, so earlier messages cannot satisfy a later case.
    cardgen::CardSet set;
    std::vector<std::string> errors;
    // A bad source must make the parse fail, not only add a message.
    EXPECT_FALSE(cardgen::ParseCardSet(source, set, errors)) << to;
    std::string all;
    // Joining with newlines lets one find search every message.
    for (const std::string& e : errors) all += e + "\n";
    EXPECT_NE(all.find(message), std::string::npos) << to << "\n" << all;
  }
}

// The words give the bytes the resolver reads: the small source in words reads as in numbers.
TEST(CardSource, ProgramsInWordsReadAsTheirBytes) {
  // Each numeric sentence from kSmall paired with its spelling in program words.
  const std::pair<const char8_t*, const char8_t*> words[] = {
      {u8"\"4 11 2\"", u8"\"pay-mana fixed 2\""},
      {u8"\"1 11 0\"", u8"\"one other-side every-kind\""},
      {u8"\"253 0 0\"", u8"\"base-damage plain end\""},
      {u8"\"31 7 11 3\"", u8"\"lower-damage  defender fixed 3\""},
  };
  // All four replacements go into one source, so a single parse checks them together.
  std::string source = Utf8(kSmall);
  for (auto [from, to] : words) {
    const std::size_t at = source.find(Utf8(from));
    ASSERT_NE(at, std::string::npos) << Utf8(from);
    source.replace(at, Utf8(from).size(), Utf8(to));
  }
  cardgen::CardSet numbers, named;
  std::vector<std::string> errors;
  ASSERT_TRUE(cardgen::ParseCardSet(Utf8(kSmall), numbers, errors));
  // The nature's effect has two spaces between words and still reads as the same bytes.
  ASSERT_TRUE(cardgen::ParseCardSet(source, named, errors)) << (errors.empty() ? "" : errors[0]);
  // Equal bytes mean words and numbers read alike in cost, target and effect sentences.
  EXPECT_EQ(named.skills[0].costSentence, numbers.skills[0].costSentence);
  EXPECT_EQ(named.skills[0].targetSentence, numbers.skills[0].targetSentence);
  EXPECT_EQ(named.skills[0].effectProgram, numbers.skills[0].effectProgram);
  EXPECT_EQ(named.natures[0].effectProgram, numbers.natures[0].effectProgram);
}

// Checks the word table: names are unique and free of spaces, none starts with a digit, each
// post-hit statement's name gives its sub-op byte, and lookup is case-sensitive.
TEST(ProgramWords, EachWordIsOneByteAndEveryPostHitStatementHasItsName) {
  const std::vector<cardgen::ProgramWord>& words = cardgen::ProgramWords();
  std::set<std::string_view> seen;
  for (const cardgen::ProgramWord& w : words) {
    // insert's second member is false for a name already seen.
    EXPECT_TRUE(seen.insert(w.word).second) << w.word;
    // A space inside a word would split it when a sentence is read as space-separated tokens.
    EXPECT_EQ(w.word.find(' '), std::string_view::npos) << w.word;
    // The cast keeps a negative char away from isdigit, where it is undefined; a leading digit
    // would make a word look like a number.
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(w.word.front()))) << w.word;
  }
  for (const skillcode::PostHitStatement& s : skillcode::kPostHitStatements)
    EXPECT_EQ(cardgen::ProgramWordByte(s.name), static_cast<std::uint8_t>(s.subOp)) << s.name;
  EXPECT_EQ(cardgen::ProgramWordByte("base-damage"), skillcode::kBaseDamage);
  // A word differing only in case finds nothing.
  EXPECT_FALSE(cardgen::ProgramWordByte("Base-damage"));
}

// Root-level errors carry the prefix "source": an empty object reports the first absent list,
// skills, and a root that is not an object is refused outright.
TEST(CardSource, ALackingListIsNamed) {
  cardgen::CardSet set;
  std::vector<std::string> errors;
  EXPECT_FALSE(cardgen::ParseCardSet("{}", set, errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "source: lacks \"skills\"");
  // ParseCardSet appends to errors, so without clearing, the first line would still be the earlier
  // one.
  errors.clear();
  EXPECT_FALSE(cardgen::ParseCardSet("[1]", set, errors));
  EXPECT_EQ(errors.at(0), "source: is not an object");
}

}  // namespace
