// The starting deck and the enemy roster through the game-data holder, as a
// first start of the game reads them.
#include <gtest/gtest.h>

#include <map>

#include "game/gamedata/game_data.h"
#include "tests/carddata/card_env.h"
#include "tests/tools/sample_set.h"

namespace {

// Card ids of the main pile in order. The comparisons need the same order, not just the same
// cards.
std::vector<std::int32_t> MainIds(const CDeck& d) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < d.GetMainCount(); ++i) ids.push_back(d.GetMainCard(i)->cardId);
  return ids;
}

std::vector<std::int32_t> SubIds(const CDeck& d) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < d.GetSubCount(); ++i) ids.push_back(d.GetSubCard(i)->cardId);
  return ids;
}

// Members are built before SetUp runs, so env exists before the generated data is copied in.
struct SampleDecks : ::testing::Test {
  void SetUp() override { kvrtest::CopyGeneratedData(); }
  kvrtest::CardEnv env;
  const cardgen::CardSet set = kvrtest::SampleSet();
};

TEST_F(SampleDecks, NewGameBuildsACompleteSlotZeroAndOwnsIt) {
  CGameDataPart g(1);
  ASSERT_TRUE(g.Init());
  EXPECT_TRUE(env.boxes.shown.empty()) << env.BoxTexts();
  EXPECT_FALSE(env.Logged("ERROR")) << env.LogText();

  // There are 20 slots. Slot 0 holds 40 main and 20 sub cards, and the rest must be empty.
  ASSERT_EQ(g.GetDeckSlotCount(), 20);
  const CDeckEntry& first = *g.GetDeckSlot(0);
  ASSERT_NE(first.GetRuler(), nullptr);
  EXPECT_EQ(first.GetRuler()->cardId, set.firstDeck.rulerId);
  EXPECT_EQ(first.GetMainCount(), 40);
  EXPECT_EQ(first.GetSubCount(), 20);
  EXPECT_EQ(MainIds(first), set.firstDeck.mainIds);
  EXPECT_EQ(SubIds(first), set.firstDeck.subIds);
  EXPECT_EQ(first.shortText, set.firstDeck.shortText);
  EXPECT_EQ(first.longText, set.firstDeck.longText);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(g.GetDeckSlot(i)->GetPileSize(), 0) << i;

  // The new collection owns exactly what slot 0 holds.
  std::map<std::int32_t, int> servants, castles;
  // Counts copies of each id. The collection has one entry per distinct id, with the copy count
  // per id.
  for (std::int32_t id : set.firstDeck.mainIds) ++servants[id];
  for (std::int32_t id : set.firstDeck.subIds) ++castles[id];
  const CCardCollection& c = g.GetCollection();
  EXPECT_EQ(c.GetOwnedServants().size(), servants.size());
  EXPECT_EQ(c.GetOwnedCastles().size(), castles.size());
  for (const auto& [id, n] : servants) EXPECT_EQ(c.ServantCopiesOf(id), n) << "servant " << id;
  for (const auto& [id, n] : castles) EXPECT_EQ(c.CastleCopiesOf(id), n) << "castle " << id;
  // The only ruler owned is slot 0's, stored as a 16-bit id.
  EXPECT_EQ(c.GetOwnedRulers(),
            (std::vector<std::int16_t>{static_cast<std::int16_t>(set.firstDeck.rulerId)}));
}

TEST_F(SampleDecks, RosterHoldsEveryEnemyDeckWhole) {
  CGameDataPart g(1);
  ASSERT_TRUE(g.Init());
  ASSERT_EQ(g.GetEnemyCount(), static_cast<int>(set.enemyDecks.size()));
  for (int n = 0; n < g.GetEnemyCount(); ++n) {
    const cardgen::EnemyDeck& source = set.enemyDecks[static_cast<std::size_t>(n)];
    const CDeckEntry& e = *g.GetEnemyDeck(n);
    ASSERT_NE(e.GetRuler(), nullptr) << n;
    EXPECT_EQ(e.GetRuler()->cardId, source.deck.rulerId) << n;
    EXPECT_EQ(MainIds(e), source.deck.mainIds) << n;
    EXPECT_EQ(SubIds(e), source.deck.subIds) << n;
    EXPECT_EQ(e.GetRewardRuler(), source.rewardRulerId) << n;
    // There are 30 reward entries, and entries past the source list must be 0. With 3 rewards,
    // entries 3 to 29 are 0.
    for (int j = 0; j < 30; ++j) {
      const auto k = static_cast<std::size_t>(j);
      EXPECT_EQ(e.GetRewardEntry(j), k < source.rewards.size() ? source.rewards[k] : 0) << n << " " << j;
    }
    EXPECT_EQ(e.enemyText, source.text) << n;
  }
  EXPECT_TRUE(env.boxes.shown.empty()) << env.BoxTexts();
  EXPECT_FALSE(env.Logged("ERROR")) << env.LogText();
}

}  // namespace
