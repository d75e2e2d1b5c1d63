#include "game/carddata/card_collection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "game/carddata/deck_entry.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/fixtures.h"

namespace {

using kvrtest::Bytes;

struct CollectionTest : ::testing::Test {
  kvrtest::CardEnv env;
  CCardCollection c;
  // Servant ids 1..6 (rarity 1,2,3,1,2,3; servant i has element i-1); castles 1..3.
  void Load(const kvrtest::MasterSet& set = kvrtest::SmallMasterSet()) {
    set.Write(kMasterFileKey);
    ASSERT_TRUE(c.Init(1));
  }
  void WriteSave(const kvrtest::SaveSpec& s) {
    kvrtest::WriteFile("save/save_basic.dat", kvrtest::SaveFile(s));
  }
};

TEST_F(CollectionTest, InitStartsANewCollection) {
  Load();
  EXPECT_EQ(c.GetProgress(), 1);
  EXPECT_TRUE(c.GetOwnedServants().empty());
  EXPECT_EQ(c.GetServantCount(), 6);
  EXPECT_EQ(c.GetSortKey(), 1);
  EXPECT_EQ(c.GetFilterFlags(), 0xFFFF);
  c.SetMarkBit(9);
  c.SetMarkBit(80);  // past the 80 bits: nothing
  EXPECT_EQ(c.GetMarkBits()[1], 2);
}

TEST_F(CollectionTest, AddingCopiesKeepsRarityOneAtOne) {
  Load();
  for (int i = 0; i < 4; ++i) c.AddServant(2);  // rarity 2
  for (int i = 0; i < 3; ++i) c.AddServant(1);  // rarity 1
  for (int i = 0; i < 6; ++i) c.AddServant(3);  // rarity 3: stops at 4
  c.AddServant(99);                             // names no servant
  c.AddRuler(901);
  c.AddRuler(901);
  c.AddCastle(2);
  c.AddCastle(2);
  EXPECT_EQ(c.ServantCopiesOf(2), 4);
  EXPECT_EQ(c.ServantCopiesOf(1), 1);
  EXPECT_EQ(c.ServantCopiesOf(3), 4);
  EXPECT_EQ(c.GetOwnedServants(), (std::vector<std::int16_t>{2, 1, 3}));
  EXPECT_EQ(c.GetOwnedRulers(), (std::vector<std::int16_t>{901}));
  EXPECT_EQ(c.CastleCopiesOf(2), 2);
}

TEST_F(CollectionTest, SaveFileRoundTripIs45Bytes) {
  Load();
  c.AddRuler(902);
  c.AddRuler(901);
  c.AddServant(5);
  c.AddServant(5);
  c.AddServant(1);
  c.AddServant(6);
  c.AddCastle(3);
  ASSERT_TRUE(c.WriteSaveData(1));
  kvrtest::SaveSpec s;
  s.rulers = {902, 901};
  s.servants = {5, 1, 6};
  s.servantCopies = {2, 1, 1};
  s.castles = {3};
  s.castleCopies = {1};
  const std::string bytes = kvrtest::ReadFileBytes("save/save_basic.dat");
  EXPECT_EQ(bytes.size(), 45u);
  EXPECT_EQ(bytes, kvrtest::AsString(kvrtest::SaveFile(s)));
  EXPECT_FALSE(std::filesystem::exists("save/save_basic.dat.tmp"));

  CCardCollection back;
  ASSERT_TRUE(back.Init(1));
  ASSERT_TRUE(back.LoadSaveData(1));
  EXPECT_EQ(back.GetOwnedRulers(), c.GetOwnedRulers());
  EXPECT_EQ(back.GetOwnedServants(), c.GetOwnedServants());
  EXPECT_EQ(back.GetServantCopies(), c.GetServantCopies());
  EXPECT_EQ(back.GetOwnedCastles(), c.GetOwnedCastles());
  EXPECT_EQ(back.GetCastleCopies(), c.GetCastleCopies());
  EXPECT_EQ(back.GetProgress(), 1);
}

TEST_F(CollectionTest, SaveFileValuesAsStored) {
  Load();
  kvrtest::SaveSpec s;
  s.set = 77;  // ignored
  s.progress = 9;
  s.rulers = {901, 901, 902};
  s.servants = {2};
  s.servantCopies = {200};  // taken as stored
  s.castles = {1};
  s.castleCopies = {0};
  WriteSave(s);
  c.AddServant(6);  // lists are appended to
  ASSERT_TRUE(c.LoadSaveData(1));
  EXPECT_EQ(c.GetProgress(), 9);
  EXPECT_EQ(c.GetOwnedRulers(), (std::vector<std::int16_t>{901, 902}));
  EXPECT_EQ(c.GetOwnedServants(), (std::vector<std::int16_t>{6, 2}));
  EXPECT_EQ(c.ServantCopiesOf(2), 200);
  EXPECT_EQ(c.CastleCopiesOf(1), 0);
  EXPECT_EQ(c.GetOwnedCastles().size(), 1u);
  // Set 2 has a file of its own and a progress of its own.
  ASSERT_TRUE(c.WriteSaveData(2));
  EXPECT_EQ(kvrtest::ReadFileBytes("save/save_velmora.dat")[1], 2);
  EXPECT_EQ(c.GetExpansionProgress(), 0);
}

TEST_F(CollectionTest, WritingMakesTheFolderAndReportsFailure) {
  Load();
  c.AddRuler(901);
  std::filesystem::remove_all("save");
  ASSERT_TRUE(c.WriteSaveData(1));
  EXPECT_TRUE(std::filesystem::exists("save/save_basic.dat"));
  std::filesystem::remove_all("save");
  kvrtest::WriteFile("save", {1});  // a file where the folder should be
  EXPECT_FALSE(c.WriteSaveData(1));
  EXPECT_TRUE(env.Logged("ERROR!! WriteSaveData.save could not be made"));
}

// A save file that cannot be read is kept aside and the game starts anew;
// what is read never goes past the file's end.
TEST_F(CollectionTest, MalformedSaveFiles) {
  Load();
  kvrtest::SaveSpec good;
  good.progress = 3;
  good.rulers = {901};
  good.servants = {1, 2};
  good.servantCopies = {1, 3};
  good.castles = {2};
  good.castleCopies = {2};
  const Bytes full = kvrtest::SaveFile(good);
  auto cut = [&full](std::size_t n) {
    return Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
  };
  auto with32 = [&full](std::size_t at, std::int32_t v) {
    Bytes b = full;
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
  };
  struct Row {
    const char* what;
    Bytes file;
  } unreadable[] = {
      {"0 bytes", {}},
      {"bad marker",
       [&] {
         Bytes b = full;
         b[0] = 0x41;
         return b;
       }()},
      {"marker only", cut(1)},
      {"cut in the progress", cut(7)},
      {"cut in the ruler ids", cut(14)},
      {"cut in the servant count", cut(17)},
      {"cut in the copies", cut(full.size() - 8)},
      {"cut in the last copy", cut(full.size() - 1)},
      {"huge ruler count", with32(9, 0x7fffffff)},
      {"negative ruler count", with32(9, -1)},
      {"huge servant count", with32(15, 1 << 30)},
      {"huge copy count", with32(23, 1000)},
  };
  // The reader changes nothing and leaves the file where it is: what becomes of
  // it is the game-data holder's to decide.
  for (const Row& r : unreadable) {
    std::filesystem::remove_all("save");
    kvrtest::WriteFile("save/save_basic.dat", r.file);
    c.ResetCollection();
    c.AddRuler(902);
    EXPECT_FALSE(c.LoadSaveData(1)) << r.what;
    EXPECT_EQ(c.GetOwnedRulers(), (std::vector<std::int16_t>{902})) << r.what;
    EXPECT_EQ(c.GetProgress(), 1) << r.what;
    EXPECT_TRUE(c.GetOwnedServants().empty()) << r.what;
    EXPECT_EQ(kvrtest::ReadFileBytes("save/save_basic.dat"), kvrtest::AsString(r.file)) << r.what;
  }

  // Readable files with values that name nothing: those values are kept, so that
  // cards of a master file that is damaged this time come back with it.
  kvrtest::SaveSpec odd = good;
  odd.progress = -4;
  odd.rulers = {901, 5, 0, 901};
  odd.servants = {1, 99, 2, 0};
  odd.servantCopies = {1, 4, 3};  // one copy count short
  odd.castles = {2, 4};
  odd.castleCopies = {2, 1, 1};  // one too many
  WriteSave(odd);
  c.ResetCollection();
  ASSERT_TRUE(c.LoadSaveData(1));
  EXPECT_EQ(c.GetProgress(), 1);
  EXPECT_EQ(c.GetOwnedRulers(), (std::vector<std::int16_t>{901, 5, 0}));
  EXPECT_EQ(c.GetOwnedServants(), (std::vector<std::int16_t>{1, 99, 2}));
  EXPECT_EQ(c.GetServantCopies(), (std::vector<std::uint8_t>{1, 4, 3}));
  EXPECT_EQ(c.GetOwnedCastles(), (std::vector<std::int16_t>{2, 4}));
  EXPECT_EQ(c.GetCastleCopies(), (std::vector<std::uint8_t>{2, 1}));
  EXPECT_TRUE(env.Logged("ERROR!! LoadSaveData. servant 99 names no card"));
  EXPECT_TRUE(env.Logged("ERROR!! LoadSaveData. 4 servant ids but 3 copy counts"));
  EXPECT_TRUE(env.Logged("ERROR!! LoadSaveData. ruler 5 names no ruler"));
  EXPECT_TRUE(env.Logged("ERROR!! LoadSaveData. progress -4 taken as 1"));
  // Nothing of the unknown cards reaches the deck editor.
  c.BuildCardLists(CDeckEntry(), 1, 1);
  EXPECT_EQ(c.GetBrowseServantCount(), 2);
  EXPECT_EQ(c.GetBrowseCastleCount(), 1);
  EXPECT_EQ(c.GetBrowseRulerCount(), 1);

  // A well-formed file naming cards the tables lack is written back as it was.
  kvrtest::SaveSpec unknown = good;
  unknown.rulers = {901, 950};
  unknown.servants = {1, 300, 2};
  unknown.servantCopies = {1, 4, 3};
  WriteSave(unknown);
  c.ResetCollection();
  ASSERT_TRUE(c.LoadSaveData(1));
  EXPECT_EQ(kvrtest::AsString(c.SaveBytes(1)), kvrtest::AsString(kvrtest::SaveFile(unknown)));

  std::filesystem::remove_all("save");
  EXPECT_FALSE(c.LoadSaveData(1));  // no file: nothing set aside, nothing logged
  EXPECT_FALSE(std::filesystem::exists("save"));
}

struct RewardTest : CollectionTest {
  // Servants: id 1 rarity 1 element 0; id 2 rarity 2 element 2; id 3 rarity 3 elements 0 and 2;
  // id 4 rarity 3 no element; id 5 rarity 3 expansion only; castles 1 (r1), 2 (r3), 3 (expansion).
  void SetUp() override {
    kvrtest::MasterSet set = kvrtest::SmallMasterSet();
    set.servants.resize(5);
    set.servants[0].rarity = 1;
    set.servants[0].elements = {1, 0, 0, 0, 0, 0};
    set.servants[1].rarity = 2;
    set.servants[1].elements = {0, 0, 3, 0, 0, 0};
    set.servants[2].rarity = 3;
    set.servants[2].elements = {2, 0, 1, 0, 0, 0};
    set.servants[3].rarity = 3;
    set.servants[3].elements = {};
    set.servants[4].rarity = 3;
    set.servants[4].setFlags = CardSetFlag::Expansion;
    set.castles[0].rarity = 1;
    set.castles[1].rarity = 3;
    set.castles[2].setFlags = CardSetFlag::Expansion;
    Load(set);
  }
  // How often each id comes out of `draw` over every value the generator may give
  // below `span`, which the tests choose as a multiple of the draw list's length.
  template <class Draw>
  std::map<std::int32_t, int> Histogram(int span, Draw draw) {
    std::map<std::int32_t, int> h;
    for (int v = 0; v < span; ++v) {
      env.random.Push(v);
      ++h[draw()];
    }
    return h;
  }
};

TEST_F(RewardTest, ServantCategoriesAndWeights) {
  c.BuildCopiesByIndex();
  using H = std::map<std::int32_t, int>;
  // Code 14: every basic servant, weights 1, 4, 10, 10 (25 entries).
  EXPECT_EQ(Histogram(25, [&] { return c.DrawServantReward(14, 1); }), (H{{1, 1}, {2, 4}, {3, 10}, {4, 10}}));
  // Code 1 and unknown codes: element 0.
  EXPECT_EQ(Histogram(11, [&] { return c.DrawServantReward(1, 1); }), (H{{1, 1}, {3, 10}}));
  EXPECT_EQ(Histogram(11, [&] { return c.DrawServantReward(77, 1); }), (H{{1, 1}, {3, 10}}));
  // Code 3: element 2 only.
  EXPECT_EQ(Histogram(14, [&] { return c.DrawServantReward(3, 1); }), (H{{2, 4}, {3, 10}}));
  // Code 11: no element at all.
  EXPECT_EQ(Histogram(10, [&] { return c.DrawServantReward(11, 1); }), (H{{4, 10}}));
  // Code 12 and an empty category give none without drawing.
  const std::size_t draws = env.random.Draws();
  EXPECT_EQ(c.DrawServantReward(12, 1), kNoCard);
  EXPECT_EQ(c.DrawServantReward(5, 1), kNoCard);
  EXPECT_EQ(env.random.Draws(), draws);
  // Set 2 sees only the expansion cards.
  EXPECT_EQ(Histogram(10, [&] { return c.DrawServantReward(14, 2); }), (H{{5, 10}}));
  EXPECT_EQ(Histogram(11, [&] { return c.DrawCastleReward(1); }), (H{{1, 1}, {2, 10}}));
}

TEST_F(RewardTest, FourCopiesHalveTheWeight) {
  for (int i = 0; i < 4; ++i) {
    c.AddServant(3);
    c.AddServant(2);
  }
  c.ApplyBattleRewards(CDeckEntry(), 0, 1, 1, 10);  // no reward entries: only the by-index build
  c.BuildCopiesByIndex();
  using H = std::map<std::int32_t, int>;
  // Weights now 1, 2, 5, 10: rarity 1 would halve to 0.
  EXPECT_EQ(Histogram(18, [&] { return c.DrawServantReward(14, 1); }), (H{{1, 1}, {2, 2}, {3, 5}, {4, 10}}));
  CCardCollection& cc = c;
  kvrtest::SaveSpec s;
  s.servants = {1};
  s.servantCopies = {4};
  WriteSave(s);
  cc.ResetCollection();
  ASSERT_TRUE(cc.LoadSaveData(1));
  cc.BuildCopiesByIndex();
  // A rarity-1 servant owned four times has weight 0 and never comes out.
  EXPECT_EQ(Histogram(31, [&] { return cc.DrawServantReward(1, 1); }), (H{{3, 31}}));
}

TEST_F(RewardTest, ProgressCountAndRewardRuler) {
  struct Row {
    int progress, enemy, roster, after;
  } rows[] = {{1, 1, 10, 2}, {2, 1, 10, 2}, {10, 10, 10, 10}, {3, 3, 10, 4}, {3, 4, 10, 3}};
  for (const Row& r : rows) {
    kvrtest::SaveSpec s;
    s.progress = r.progress;
    WriteSave(s);
    c.ResetCollection();
    ASSERT_TRUE(c.LoadSaveData(1));
    c.ApplyBattleRewards(CDeckEntry(), r.enemy, 1, 1, r.roster);
    EXPECT_EQ(c.GetProgress(), r.after) << r.progress << " " << r.enemy;
  }
  c.ApplyBattleRewards(CDeckEntry(), c.GetProgress(), 2, 1, 10);  // only set 1 counts
  EXPECT_EQ(c.GetProgress(), 3);

  CDeckEntry enemy;
  enemy.rewardRulerId = 902;
  c.ApplyBattleRewards(enemy, 0, 1, 1, 10);
  c.ApplyBattleRewards(enemy, 0, 1, 1, 10);
  EXPECT_EQ(c.GetOwnedRulers(), (std::vector<std::int16_t>{902}));
}

TEST_F(RewardTest, RewardStepSeesTheCopiesFromBeforeIt) {
  for (int i = 0; i < 3; ++i) c.AddServant(3);
  CDeckEntry enemy;
  enemy.rewardEntries[0] = 11;  // only servant 4
  enemy.rewardEntries[1] = 3;   // servant 2 (4 entries) or 3 (10)
  enemy.rewardEntries[2] = 3;
  enemy.rewardEntries[3] = 12;  // none
  enemy.rewardEntries[5] = 13;  // castle 1 (1 entry) or 2 (10)
  // 9 picks servant 3 from the 14 entries of weight 10; from a halved 9 it would be servant 2.
  for (int v : {0, 5, 9, 4}) env.random.Push(v);
  c.ApplyBattleRewards(enemy, 0, 1, 1, 10);
  // Servant 3 was drawn twice from 3 copies: 4, and listed twice; both draws used
  // the weight from before the step.
  EXPECT_EQ(c.ServantCopiesOf(3), 4);
  EXPECT_EQ(c.ServantCopiesOf(4), 1);
  ASSERT_EQ(c.GetRewardServantCount(), 3);
  EXPECT_EQ(c.GetRewardServant(0)->cardId, 4);
  EXPECT_EQ(c.GetRewardServant(1)->cardId, 3);
  EXPECT_EQ(c.GetRewardServant(2)->cardId, 3);
  ASSERT_EQ(c.GetRewardCastleCount(), 1);
  EXPECT_EQ(c.GetRewardCastle(0)->cardId, 2);
  EXPECT_EQ(c.CastleCopiesOf(2), 1);
  EXPECT_EQ(c.GetRewardServant(3), nullptr);
  // A card already at 4 gains nothing but is still listed.
  for (std::int32_t& e : enemy.rewardEntries) e = 0;
  enemy.rewardEntries[0] = 3;
  env.random.Push(13);
  c.ApplyBattleRewards(enemy, 0, 1, 1, 10);
  EXPECT_EQ(c.ServantCopiesOf(3), 4);
  ASSERT_EQ(c.GetRewardServantCount(), 1);
  EXPECT_EQ(c.GetRewardCastleCount(), 0);
}

TEST_F(RewardTest, RarityOneReachesFourThroughRewards) {
  c.AddServant(1);
  CDeckEntry enemy;
  for (int j = 0; j < 5; ++j) enemy.rewardEntries[static_cast<std::size_t>(j)] = 1;
  for (int j = 0; j < 5; ++j) env.random.Push(0);  // servant 1 is first in the draw list
  c.ApplyBattleRewards(enemy, 0, 1, 1, 10);
  EXPECT_EQ(c.ServantCopiesOf(1), 4);
}

TEST_F(RewardTest, CastleRewardWithNoCastleOfTheSet) {
  kvrtest::MasterSet set = kvrtest::SmallMasterSet();
  set.castles.clear();
  std::filesystem::remove_all("data");
  set.Write(kMasterFileKey);
  CCardCollection empty;
  ASSERT_TRUE(empty.Init(1));
  CDeckEntry enemy;
  enemy.rewardEntries[0] = 13;
  empty.ApplyBattleRewards(enemy, 0, 1, 1, 10);
  EXPECT_EQ(empty.GetRewardCastleCount(), 0);
  EXPECT_TRUE(empty.GetOwnedCastles().empty());
}

}  // namespace
