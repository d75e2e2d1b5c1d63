/*
 * Tests deck building, card draws and deck packets against a small master set whose same-card keys
 * are rewritten first. CDeckEntry enforces the per-key copy limit, which counts the ruler, and the
 * 40 main and 20 sub caps. It also keeps distinct-card tallies in first-seen order. CDeck draws
 * cards with the test environment's random source, which it seeds from the clock once when
 * constructed. It writes packets with the ruler at slot 0, main ids from slot 1 and sub ids from
 * slot 41, with -1 marking empty slots. Cards are compared as pointers into the loaded master
 * data.
 */
#include "game/carddata/deck.h"

#include <gtest/gtest.h>

#include "game/carddata/deck_entry.h"
#include "game/carddata/master_data.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/fixtures.h"

namespace {

// Servants 1 to 4 have key 7, servant 5 key 0, servant 6 key 8.
// Rulers: 901 key 7, 902 key 0.
struct DeckTest : ::testing::Test {
  kvrtest::CardEnv env;
  CMasterData master;
  void SetUp() override {
    kvrtest::MasterSet set = kvrtest::SmallMasterSet();
    // Indexes 0 to 3 are servants 1 to 4, since SmallMasterSet gives servant i the id i + 1.
    for (int i = 0; i < 4; ++i) set.servants[static_cast<std::size_t>(i)].sameKey = 7;
    set.servants[4].sameKey = 0;
    set.servants[5].sameKey = 8;
    set.rulers[0].sameKey = 7;
    set.rulers[1].sameKey = 0;
    // The files must be written before InitMasterData, which reads them back.
    set.Write(kMasterFileKey);
    ASSERT_TRUE(master.InitMasterData(1));
  }
  // These return pointers owned by master, so equality below means the same record, not equal
  // contents.
  const CServant* S(int id) { return master.ServantById(id); }
  const CCastle* C(int id) { return master.CastleById(id); }
};

TEST_F(DeckTest, FourCopiesOfAKeyCountingTheRuler) {
  CDeckEntry d;
  // The first argument is the number of copies on hand; with 0 the add is refused, as checked
  // further down.
  for (int id = 1; id <= 4; ++id) EXPECT_TRUE(d.AddMainCard(4, S(id))) << id;
  EXPECT_FALSE(d.AddMainCard(4, S(1)));  // a fifth of key 7
  // Servant 6 has key 8, so it starts its own count of one.
  EXPECT_TRUE(d.AddMainCard(4, S(6)));

  CDeckEntry r;
  r.SetRuler(master.RulerById(901));  // key 7 counts
  for (int id = 1; id <= 3; ++id) EXPECT_TRUE(r.AddMainCard(4, S(id)));
  // The ruler of key 7 plus servants 1 to 3 already make four of that key.
  EXPECT_FALSE(r.AddMainCard(4, S(4)));

  CDeckEntry zero;
  zero.SetRuler(master.RulerById(902));  // a ruler of key 0 never counts
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(zero.AddMainCard(4, S(5)));
  EXPECT_FALSE(zero.AddMainCard(4, S(5)));  // key-0 servants count among themselves
  EXPECT_FALSE(zero.AddMainCard(0, S(6)));  // none available
  EXPECT_FALSE(zero.AddMainCard(4, nullptr));
}

TEST_F(DeckTest, ListsStopAtFortyAndTwenty) {
  CDeckEntry d;
  // 40 servants need ten keys; copies of one record with keys of their own.
  std::vector<CServant> many(40);
  for (int i = 0; i < 40; ++i) {
    many[static_cast<std::size_t>(i)] = *S(1);
    many[static_cast<std::size_t>(i)].sameCardKey = 1000 + i;
    ASSERT_TRUE(d.AddMainCard(4, &many[static_cast<std::size_t>(i)]));
  }
  // The main list is full at 40, whatever the key.
  EXPECT_FALSE(d.AddMainCard(4, S(6)));
  // Castles cycle 1, 2, 3 over i = 0..19, so castle 1 gets 7 copies, castle 2 gets 7 and castle 3
  // gets 6.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(d.AddSubCard(4, C(1 + i % 3)));
  EXPECT_FALSE(d.AddSubCard(4, C(1)));
  EXPECT_EQ(d.GetMainCount(), 40);
  EXPECT_EQ(d.GetSubCount(), 20);
  EXPECT_EQ(d.GetPileSize(), 60);
  EXPECT_EQ(d.GetDistinctSubCount(), 3);
  EXPECT_EQ(d.GetSubTally(0), 7);
  EXPECT_EQ(d.GetSubTally(2), 6);
}

TEST_F(DeckTest, TalliesFollowAddsAndRemoves) {
  CDeckEntry d;
  // Distinct order is first-seen: S1, S6, S5, with tallies 2, 1, 1.
  d.AddMainCard(4, S(1));
  d.AddMainCard(4, S(6));
  d.AddMainCard(4, S(1));
  d.AddMainCard(4, S(5));
  ASSERT_EQ(d.GetDistinctMainCount(), 3);
  EXPECT_EQ(d.GetDistinctMainCard(0), S(1));
  EXPECT_EQ(d.GetMainTally(0), 2);
  // RemoveMainCard takes a distinct index, not a position in mainList; index 1 is S6.
  d.RemoveMainCard(1);  // the last copy of servant 6
  ASSERT_EQ(d.GetDistinctMainCount(), 2);
  EXPECT_EQ(d.GetDistinctMainCard(1), S(5));
  EXPECT_EQ(d.GetMainTally(1), 1);
  EXPECT_EQ(d.mainList, (std::vector<const CServant*>{S(1), S(1), S(5)}));
  // Removing a card with tally 2 drops one copy and keeps its distinct slot.
  d.RemoveMainCard(0);
  EXPECT_EQ(d.GetMainTally(0), 1);
  EXPECT_EQ(d.mainList, (std::vector<const CServant*>{S(1), S(5)}));
  // Out-of-range indices on either side are ignored and change no count.
  d.RemoveMainCard(5);  // no such distinct card
  d.RemoveMainCard(-1);
  EXPECT_EQ(d.GetMainCount(), 2);
  d.AddSubCard(4, C(2));
  d.RemoveSubCard(0);
  EXPECT_EQ(d.GetSubCount(), 0);
  EXPECT_EQ(d.GetDistinctSubCount(), 0);

  // Assigning mainList directly leaves the tallies stale until RebuildTallies recounts them: S6
  // twice, then S5 once.
  d.mainList = {S(6), S(5), S(6)};
  d.RebuildTallies();
  EXPECT_EQ(d.distinctMain, (std::vector<const CServant*>{S(6), S(5)}));
  EXPECT_EQ(d.mainTallies, (std::vector<std::uint8_t>{2, 1}));
  d.rewardRulerId = 901;
  d.enemyText = "x";
  // Clear empties the card lists but leaves the mode, the reward ruler and the enemy text.
  d.Clear();
  EXPECT_EQ(d.GetDistinctMainCount(), 0);
  EXPECT_EQ(d.rulesMode, 1);
  EXPECT_EQ(d.GetRewardRuler(), 901);
  EXPECT_EQ(d.enemyText, "x");
}

TEST_F(DeckTest, RandomDrawsSeedAndRemove) {
  const std::size_t seedsBefore = env.random.Seeds();
  env.clock.SetUnixSeconds(4242);
  CDeck d;
  // Constructing a CDeck seeds the random source once from the clock's Unix seconds.
  EXPECT_EQ(env.random.Seeds(), seedsBefore + 1);
  EXPECT_EQ(env.random.LastSeed(), 4242u);
  CDeck copy = d;
  EXPECT_EQ(env.random.Seeds(), seedsBefore + 1);  // copies do not reseed
  EXPECT_EQ(d.DrawRandomCard(), nullptr);
  d.subList = {C(1), C(2), C(3)};
  // Push queues the next random value, and the draw index is that value modulo the pile size. The
  // drawn card leaves the pile, so the next draw works on two cards: 7 % 2 = 1 gives C(3).
  env.random.Push(4);  // 4 % 3 = 1
  EXPECT_EQ(d.DrawRandomCard(), C(2));
  env.random.Push(7);
  EXPECT_EQ(d.DrawRandomCard(), C(3));
  d.mainList = {S(1), S(2)};
  // Main cards come first, so with two servants index 2 lands on the sub list's only card.
  env.random.Push(2);  // past the main list: the sub list's first
  EXPECT_EQ(d.DrawRandomCard(), C(1));
  env.random.Push(1);
  EXPECT_EQ(d.DrawRandomCard(), S(2));
  // Only S1 is left, which the push of 0 then takes.
  EXPECT_EQ(d.GetPileSize(), 1);
  env.random.Push(0);
  EXPECT_EQ(d.TakeRandomMainCard(), S(1));
  EXPECT_EQ(d.TakeRandomMainCard(), nullptr);
  EXPECT_EQ(d.TakeRandomSubCard(), nullptr);
}

TEST_F(DeckTest, CopyCardsTakesBothListsAndTheRuler) {
  CDeck src;
  src.mainList = {S(1), S(2)};
  src.subList = {C(3)};
  src.ruler = master.RulerById(902);
  CDeck d;
  d.mainList = {S(6)};
  // CopyCards replaces the existing main list, so S6 is gone.
  d.CopyCards(src);
  EXPECT_EQ(d.mainList, src.mainList);
  EXPECT_EQ(d.subList, src.subList);
  EXPECT_EQ(d.ruler, src.ruler);
}

TEST_F(DeckTest, PacketRoundTripAndBadValues) {
  CDeck d;
  d.ruler = master.RulerById(901);
  d.mainList = {S(1), S(1), S(6)};
  d.subList = {C(3)};
  DeckPacket p{};
  d.WritePacket(p);
  // Slots 1 to 3 hold 1, 1 and 6, and slot 4 is the first empty main slot.
  EXPECT_EQ(p[0], 901);
  EXPECT_EQ(p[3], 6);
  EXPECT_EQ(p[4], -1);
  EXPECT_EQ(p[41], 3);
  EXPECT_EQ(p[42], -1);
  CDeck back;
  ASSERT_TRUE(back.ReadPacket(p, master));
  EXPECT_EQ(back.mainList, d.mainList);
  EXPECT_EQ(back.subList, d.subList);
  EXPECT_EQ(back.ruler, d.ruler);

  // Each row overwrites one packet slot; mainLeft and rulerChanged record what a failed read
  // leaves in a deck that held ruler 902 and three servants.
  struct Row {
    const char* what;
    std::size_t at;
    std::int16_t value;
    int mainLeft;
    bool rulerChanged;
  } rows[] = {{"negative ruler", 0, -1, 3, false},  {"unknown ruler", 0, 905, 3, false},
              {"servant ruler id", 0, 1, 3, false}, {"unknown servant", 3, 99, 2, true},
              {"bad empty mark", 2, -2, 1, true},   {"unknown castle", 41, 4, 3, true}};
  for (const Row& r : rows) {
    DeckPacket bad = p;
    bad[r.at] = r.value;
    CDeck t;
    t.ruler = master.RulerById(902);
    t.mainList = {S(2), S(3), S(4)};
    EXPECT_FALSE(t.ReadPacket(bad, master)) << r.what;
    EXPECT_EQ(t.GetMainCount(), r.mainLeft) << r.what;
    EXPECT_EQ(t.ruler != master.RulerById(902), r.rulerChanged) << r.what;
  }
  EXPECT_TRUE(env.Logged("パケットデータが異常です。再送信を要求します。\r\n"));

  // A deck with no ruler writes -1 at slot 0, which ReadPacket refuses like the negative ruler
  // row.
  CDeck noRuler;
  noRuler.WritePacket(p);
  EXPECT_EQ(p[0], -1);
  EXPECT_FALSE(back.ReadPacket(p, master));
}

}  // namespace
