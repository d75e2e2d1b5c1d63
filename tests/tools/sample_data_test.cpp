// The shipped card set: it keeps every rule, the build wrote exactly it, the
// game's own readers load it whole, and it holds what real play needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/carddata/master_data.h"
#include "tests/carddata/card_env.h"
#include "tests/tools/sample_set.h"
#include "tools/carddata_gen/card_check.h"
#include "tools/carddata_gen/card_files.h"

namespace {

using cardgen::CardSet;

// CheckCardSet returns one message per broken rule. Each message becomes its own failure, and an
// empty list passes.
TEST(SampleData, SourceKeepsEveryRule) {
  const CardSet set = kvrtest::SampleSet();
  for (const std::string& e : cardgen::CheckCardSet(set)) ADD_FAILURE() << e;
}

TEST(SampleData, BuildWroteTheCurrentSource) {
  // Regenerates every file in memory and compares it byte for byte with the copy on disk, so a
  // stale build fails.
  for (const cardgen::GeneratedFile& f : cardgen::GenerateFiles(kvrtest::SampleSet())) {
    const std::string onDisk = kvrtest::ReadFileBytes(kvrtest::GeneratedDataFolder() + "/" + f.name);
    EXPECT_TRUE(onDisk == std::string(f.bytes.begin(), f.bytes.end())) << f.name;
  }
}

// Compares every field the loaded skill shares with its source. The name is attached as context.
void ExpectSameSkill(const CSkill& loaded, const CSkill& source) {
  EXPECT_EQ(loaded.name, source.name);
  EXPECT_EQ(loaded.text, source.text) << source.name;
  EXPECT_EQ(loaded.attribute, source.attribute) << source.name;
  EXPECT_EQ(loaded.maxUses, source.maxUses) << source.name;
  EXPECT_EQ(loaded.extraByte, source.extraByte) << source.name;
  EXPECT_EQ(loaded.rangePattern, source.rangePattern) << source.name;
  EXPECT_EQ(loaded.costSentence, source.costSentence) << source.name;
  EXPECT_EQ(loaded.targetSentence, source.targetSentence) << source.name;
  EXPECT_EQ(loaded.effectProgram, source.effectProgram) << source.name;
}

// Hold, death and hit points are read through getters. Hit points must equal the base max-HP stat.
void ExpectSameCard(const CCard& loaded, const CCard& source) {
  EXPECT_EQ(loaded.name, source.name);
  EXPECT_EQ(loaded.text, source.text) << source.name;
  EXPECT_EQ(loaded.sameCardKey, source.sameCardKey) << source.name;
  EXPECT_EQ(loaded.cardId, source.cardId) << source.name;
  EXPECT_EQ(loaded.imageNo, source.imageNo) << source.name;
  EXPECT_EQ(loaded.kind, source.kind) << source.name;
  EXPECT_EQ(loaded.rarity, source.rarity) << source.name;
  EXPECT_EQ(loaded.setFlags, source.setFlags) << source.name;
  EXPECT_EQ(loaded.manaValue, source.manaValue) << source.name;
  EXPECT_EQ(loaded.baseElements, source.baseElements) << source.name;
  EXPECT_EQ(loaded.baseStats, source.baseStats) << source.name;
  EXPECT_EQ(loaded.GetHoldPoints(), source.holdPoints) << source.name;
  EXPECT_EQ(loaded.GetDeathPoints(), source.deathPoints) << source.name;
  EXPECT_EQ(loaded.abilities, source.abilities) << source.name;
  EXPECT_EQ(loaded.GetHitPoints(), source.baseStats[StatMaxHp]) << source.name;
}

// Slot numbers in the source are the records the loaded slots point at.
void ExpectSlots(const CCard& loaded, const std::array<int, 2>& skillNos, const std::array<int, 2>& natureNos,
                 const CMasterData& m) {
  // Slot numbers count from 1, and 0 means an empty slot. For example, skillNos {3, 0} expects
  // GetSkill(2) in slot 0 and null in slot 1.
  for (int i = 0; i < 2; ++i) {
    const auto s = static_cast<std::size_t>(i);
    EXPECT_EQ(loaded.GetSkill(i), skillNos[s] ? m.GetSkill(skillNos[s] - 1) : nullptr) << loaded.cardId;
    EXPECT_EQ(loaded.GetNature(i), natureNos[s] ? m.GetNature(natureNos[s] - 1) : nullptr) << loaded.cardId;
  }
}

TEST(SampleData, GameReadersLoadEveryRecordAsWritten) {
  const CardSet set = kvrtest::SampleSet();
  kvrtest::CardEnv env;
  // The generated files must be in place before InitMasterData reads them.
  kvrtest::CopyGeneratedData();
  CMasterData m;
  ASSERT_TRUE(m.InitMasterData(1));
  EXPECT_TRUE(env.boxes.shown.empty()) << env.BoxTexts();
  // The only log output allowed is the completion line. Any extra line, warning or not, fails the
  // test.
  EXPECT_EQ(env.LogText(), "　■ Complete InitMasterData. \r\n");

  // Counts must match before any index is used, so the loops below line up loaded records with
  // source entries by position.
  ASSERT_EQ(m.GetSkillCount(), static_cast<int>(set.skills.size()));
  ASSERT_EQ(m.GetNatureCount(), static_cast<int>(set.natures.size()));
  ASSERT_EQ(m.GetServantCount(), static_cast<int>(set.servants.size()));
  ASSERT_EQ(m.GetRulerCount(), static_cast<int>(set.rulers.size()));
  ASSERT_EQ(m.GetCastleCount(), static_cast<int>(set.castles.size()));
  for (int i = 0; i < m.GetSkillCount(); ++i)
    ExpectSameSkill(*m.GetSkill(i), set.skills[static_cast<std::size_t>(i)]);
  for (int i = 0; i < m.GetNatureCount(); ++i)
    ExpectSameSkill(*m.GetNature(i), set.natures[static_cast<std::size_t>(i)]);
  for (int i = 0; i < m.GetServantCount(); ++i) {
    const cardgen::ServantEntry& e = set.servants[static_cast<std::size_t>(i)];
    const CServant& s = *m.GetServant(i);
    ExpectSameCard(s, e.card);
    ExpectSlots(s, e.skillNos, e.natureNos, m);
    EXPECT_EQ(s.movePattern, e.card.movePattern) << e.card.cardId;
    EXPECT_EQ(s.GetSummonRequirement(), e.card.summonRequirement) << e.card.cardId;
    // Lookup by id must return the same object as lookup by position.
    EXPECT_EQ(m.ServantById(e.card.cardId), &s);
  }
  for (int i = 0; i < m.GetRulerCount(); ++i) {
    const cardgen::ServantEntry& e = set.rulers[static_cast<std::size_t>(i)];
    ExpectSameCard(*m.GetRuler(i), e.card);
    ExpectSlots(*m.GetRuler(i), e.skillNos, e.natureNos, m);
    EXPECT_EQ(m.RulerById(e.card.cardId), m.GetRuler(i));
  }
  for (int i = 0; i < m.GetCastleCount(); ++i) {
    const cardgen::CastleEntry& e = set.castles[static_cast<std::size_t>(i)];
    const CCastle& c = *m.GetCastle(i);
    ExpectSameCard(c, e.card);
    ExpectSlots(c, e.skillNos, e.natureNos, m);
    EXPECT_EQ(c.territoryPattern, e.card.territoryPattern) << e.card.cardId;
    EXPECT_EQ(m.CastleById(e.card.cardId), &c);
  }
}

// Takes a plain function pointer, so only lambdas that capture nothing can be passed.
bool AnySkillHas(const CardSet& set, bool (*test)(const CSkill&)) {
  return std::any_of(set.skills.begin(), set.skills.end(), test);
}

TEST(SampleData, HoldsEnoughCardsForRealPlay) {
  const CardSet set = kvrtest::SampleSet();
  EXPECT_GE(set.rulers.size(), 4u);
  EXPECT_GE(set.servants.size(), 24u);
  EXPECT_GE(set.castles.size(), 8u);
  EXPECT_GE(set.skills.size(), 24u);
  EXPECT_GE(set.natures.size(), 8u);
  EXPECT_GE(set.enemyDecks.size(), 5u);

  std::set<int> servantKinds, castleKinds;
  for (const auto& s : set.servants) servantKinds.insert(s.card.kind);
  for (const auto& c : set.castles) castleKinds.insert(c.card.kind);
  // Every servant and castle kind in the enum's range must appear at least once.
  for (int k = CardKind::FirstServant; k <= CardKind::LastServant; ++k)
    EXPECT_TRUE(servantKinds.count(k)) << k;
  for (int k = CardKind::FirstCastle; k <= CardKind::LastCastle; ++k) EXPECT_TRUE(castleKinds.count(k)) << k;
  // At least one castle has a skill in either slot.
  EXPECT_TRUE(std::any_of(set.castles.begin(), set.castles.end(),
                          [](const cardgen::CastleEntry& c) { return c.skillNos[0] || c.skillNos[1]; }));
  EXPECT_TRUE(std::any_of(set.servants.begin(), set.servants.end(), [](const cardgen::ServantEntry& s) {
    return s.card.abilities & AbilityActsAtOnce;
  }));
  EXPECT_TRUE(std::any_of(set.servants.begin(), set.servants.end(),
                          [](const cardgen::ServantEntry& s) { return s.card.summonRequirement > 0; }));
  EXPECT_TRUE(AnySkillHas(set, [](const CSkill& s) { return s.maxUses > 0; }));
  for (int rarity = 1; rarity <= 3; ++rarity)
    EXPECT_TRUE(std::any_of(set.servants.begin(), set.servants.end(), [&](const cardgen::ServantEntry& s) {
      return s.card.rarity == rarity;
    })) << rarity;
}

// Every reward code below must appear in some enemy deck, and at least one deck must reward a
// ruler.
TEST(SampleData, RewardsUseEveryCodeAndEveryDrawHasCandidates) {
  const CardSet set = kvrtest::SampleSet();
  std::set<int> codes;
  bool rewardRuler = false;
  for (const cardgen::EnemyDeck& e : set.enemyDecks) {
    codes.insert(e.rewards.begin(), e.rewards.end());
    rewardRuler = rewardRuler || e.rewardRulerId != 0;
  }
  for (int code : {1, 2, 3, 4, 5, 11, 12, 13, 14}) EXPECT_TRUE(codes.count(code)) << code;
  EXPECT_TRUE(rewardRuler);
  // Categories 1 to 5 draw servants of one element, 11 those of none.
  for (int element = 0; element < 5; ++element)
    EXPECT_TRUE(std::any_of(set.servants.begin(), set.servants.end(), [&](const cardgen::ServantEntry& s) {
      // A draw of elements 1 to 5 needs a servant with that element above 0.
      return s.card.baseElements[element] > 0;
    })) << element;
  // Category 11 needs at least one servant whose elements are all zero.
  EXPECT_TRUE(std::any_of(set.servants.begin(), set.servants.end(), [](const cardgen::ServantEntry& s) {
    return std::all_of(s.card.baseElements.begin(), s.card.baseElements.end(), [](int v) { return v == 0; });
  }));
}

}  // namespace
