/*
 * Tests CGameDataOn over a stub field that only reports the match's second deck. SetUp writes a
 * small master set, a starting deck and a three-enemy roster under data/basic. Init then loads
 * config, save, the 20 deck slots and the roster, and SaveAll writes save/save_basic.dat and one
 * file per slot. Faults come from file-system overrides installed through plat::ScopedFiles, from
 * FullDisk, and from processes killed by rlimits or signals inside EXPECT_EXIT. The messages the
 * player sees are checked through env.boxes.shown and the log through env.Logged.
 */
#include "game/gamedata/game_data.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "platform/files.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/fixtures.h"
#include "tests/carddata/full_disk.h"

namespace {

using kvrtest::Bytes;

// Stands in for the battle field: it remembers the second deck of the match.
struct StubField {
  // GrantEnemyRewards reads this through GetSecondDeck, and the rewards test sets it by hand
  // instead of starting a battle.
  const CDeck* second = nullptr;
  const CDeck* GetSecondDeck() const { return second; }
};
using TestGameData = CGameDataOn<StubField>;

// SetUp rewrites every data file before each test, so each test starts from the same master set,
// starting deck and roster.
struct GameDataTest : ::testing::Test {
  kvrtest::CardEnv env;
  void SetUp() override {
    kvrtest::SmallMasterSet().Write(kMasterFileKey);
    kvrtest::DeckSpec first;
    first.ruler = 901;
    first.main = {2, 2, 2, 2, 1, 1, 1, 3};  // rarities 2, 1, 3
    first.sub = {1, 1, 2};
    first.shortText = "first";
    kvrtest::WriteFile("data/basic/firstdeck.dat", kvrtest::DeckRecord(first));
    kvrtest::EnemySpec e1, e2, e3;
    e1.main = {1, 2};
    e1.rewardRuler = 902;
    e1.rewards[0] = 14;
    e2.ruler = 902;
    // Enemy index 2 is this record, and the roster tests below expect GetEnemyDeck to return null
    // for it.
    e3.ruler = 4;  // names no ruler
    kvrtest::WriteFile("data/basic/enemydeck_basic.dat", kvrtest::RosterFile({e1, e2, e3}));
  }
};

// Each row rewrites config.dat before loading. A short file leaves the missing option bytes at 0,
// and bytes past the sixth are ignored. Each load replaces all six bytes, so row 4 clears the ones
// left by row 3.
TEST_F(GameDataTest, ConfigBytes) {
  TestGameData g(1);
  struct Row {
    Bytes file;
    std::array<int, 6> options;
  } rows[] = {{{}, {0, 0, 0, 0, 0, 0}},
              {{1, 2, 3}, {1, 2, 3, 0, 0, 0}},
              {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
              {{0, 200, 0, 7, 0, 9, 5, 5}, {0, 200, 0, 7, 0, 9}}};
  for (const Row& r : rows) {
    kvrtest::WriteFile("config.dat", r.file);
    ASSERT_TRUE(g.LoadConfig());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g.GetConfig().Byte(i), r.options[static_cast<std::size_t>(i)]) << i;
  }
  // From the last row {0, 200, 0, 7, 0, 9}: Byte(1) is playBgm (200) and Byte(5) is fastAiPhase
  // (9).
  EXPECT_EQ(g.GetConfig().playBgm, 200);
  EXPECT_EQ(g.GetConfig().fastAiPhase, 9);
  std::filesystem::remove("config.dat");
  // Without config.dat, LoadConfig still succeeds and the options fall back to 0.
  ASSERT_TRUE(g.LoadConfig());
  EXPECT_EQ(g.GetConfig().playBgm, 0);
}

TEST_F(GameDataTest, FirstStartIsANewGameFromTheStartingDeck) {
  TestGameData g(1);
  // SaveAll before Init returns false and does not even create the save folder.
  EXPECT_FALSE(g.SaveAll());  // before Init: nothing written
  EXPECT_FALSE(std::filesystem::exists("save"));
  ASSERT_TRUE(g.Init());
  EXPECT_TRUE(g.IsLoaded());
  EXPECT_EQ(g.GetRulesMode(), 1);
  EXPECT_EQ(g.GetSelectedSlot(), 0);
  ASSERT_EQ(g.GetDeckSlotCount(), 20);
  const CDeckEntry& first = *g.GetDeckSlot(0);
  EXPECT_EQ(first.GetMainCount(), 8);
  EXPECT_EQ(first.GetSubCount(), 3);
  EXPECT_EQ(first.ruler->cardId, 901);
  EXPECT_EQ(first.shortText, "first");
  EXPECT_EQ(g.GetSelectedDeck(), g.GetDeckSlot(0));
  // Slots 1 to 19 start empty, and index 20 is past the 20 slots, so it gives null.
  for (int i = 1; i < 20; ++i) EXPECT_EQ(g.GetDeckSlot(i)->GetPileSize(), 0) << i;
  EXPECT_EQ(g.GetDeckSlot(20), nullptr);
  const CCardCollection& c = g.GetCollection();
  EXPECT_EQ(c.GetOwnedServants(), (std::vector<std::int16_t>{2, 1, 3}));
  EXPECT_EQ(c.GetServantCopies(), (std::vector<std::uint8_t>{4, 1, 1}));
  EXPECT_EQ(c.GetOwnedCastles(), (std::vector<std::int16_t>{1, 2}));
  EXPECT_EQ(c.GetCastleCopies(), (std::vector<std::uint8_t>{2, 1}));
  EXPECT_EQ(c.GetOwnedRulers(), (std::vector<std::int16_t>{901}));
  EXPECT_EQ(c.GetProgress(), 1);
  EXPECT_EQ(CMasterData::Instance, &g.GetCollection());

  // The roster: enemy 3 has no ruler and is never handed out.
  ASSERT_EQ(g.GetEnemyCount(), 3);
  // Enemy indices start at 0. Index 2 is the roster's third record, and 3 and -1 lie outside the
  // roster.
  EXPECT_EQ(g.GetEnemyDeck(0)->ruler->cardId, 901);
  EXPECT_EQ(g.GetEnemyDeck(1)->ruler->cardId, 902);
  EXPECT_EQ(g.GetEnemyDeck(2), nullptr);
  EXPECT_EQ(g.GetEnemyDeck(3), nullptr);
  EXPECT_EQ(g.GetEnemyDeck(-1), nullptr);
  EXPECT_TRUE(env.boxes.shown.empty());

  // Slot 0 is saved as pt_deck.dat with the starting deck's bytes unchanged. Slot n is saved as
  // pt_deck(n+1).dat, so slot 19 is pt_deck20.dat and is written even though it is empty.
  ASSERT_TRUE(g.SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/pt_deck.dat"),
            kvrtest::ReadFileBytes("data/basic/firstdeck.dat"));
  EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/pt_deck20.dat").size(), 584u);
}

// The first block saves a game whose slot 4 has one more card. Then pt_deck7.dat (slot 6) is
// deleted and pt_deck9.dat (slot 8) is replaced by a rules-mode-2 deck before a second Init.
TEST_F(GameDataTest, SavedGameLoadsItsSlots) {
  {
    TestGameData g(1);
    ASSERT_TRUE(g.Init());
    g.GetDeckSlot(4)->AddMainCard(4, g.GetCollection().ServantById(6));
    ASSERT_TRUE(g.SaveAll());
  }
  std::filesystem::remove("save/basic/pt_deck7.dat");
  kvrtest::DeckSpec expansion;
  expansion.rulesMode = 2;
  expansion.main = {5};
  kvrtest::WriteFile("save/basic/pt_deck9.dat", kvrtest::DeckRecord(expansion));
  TestGameData g(1);
  ASSERT_TRUE(g.Init());
  EXPECT_EQ(g.GetDeckSlot(0)->GetMainCount(), 8);
  EXPECT_EQ(g.GetDeckSlot(4)->GetMainCard(0)->cardId, 6);
  EXPECT_EQ(g.GetDeckSlot(6)->GetPileSize(), 0);  // missing file
  EXPECT_EQ(g.GetDeckSlot(8)->GetPileSize(), 0);  // refused file
  // One box is shown for the deck of the other rules mode, and a second box names the file that
  // was not read.
  ASSERT_EQ(env.boxes.shown.size(), 2u);
  EXPECT_EQ(env.boxes.shown[0].text, "拡張セットのデッキを読み込むことはできません！");
  EXPECT_EQ(env.boxes.shown[1].text,
            "読み込めなかったファイルがあります！\n"
            "save\\basic\\pt_deck9.dat は読み込めないため、上書きしません。");
  EXPECT_EQ(env.boxes.shown[1].caption, "ERROR!!");
  EXPECT_EQ(env.boxes.shown[1].icon, plat::BoxIcon::Warning);
  // Putting servant 6 into slot 4 added no copy to the collection, which stays at the starting
  // copies.
  EXPECT_EQ(g.GetCollection().GetServantCopies(), (std::vector<std::uint8_t>{4, 1, 1}));
  // The refused deck is not written over while its slot stays empty.
  ASSERT_TRUE(g.SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/pt_deck9.dat"),
            kvrtest::AsString(kvrtest::DeckRecord(expansion)));
  EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/pt_deck7.dat").size(), 584u);
}

TEST_F(GameDataTest, RosterFaults) {
  struct Row {
    const char* what;
    Bytes file;
    int enemies;
    bool damaged;
  };
  // Each fault starts from a valid three-record roster.
  Bytes three = kvrtest::RosterFile({{}, {}, {}});
  Bytes huge = three;
  // The count is little-endian in the first four bytes: setting byte 3 to 0x7f turns 3 into
  // 0x7F000003 = 2130706435, the number the log line expects.
  huge[3] = 0x7f;
  Bytes negative = three;
  // All four bytes 0xff read as -1 when the count is signed, and the row expects no enemies.
  negative[0] = negative[1] = negative[2] = negative[3] = 0xff;
  Bytes cutRecord = three;
  // The same cut length is applied to a three-record and a two-record roster, and both rows expect
  // two enemies.
  cutRecord.resize(4 + 476 + 10);
  Bytes cutLast = kvrtest::RosterFile({{}, {}});
  cutLast.resize(4 + 476 + 10);
  // A roster that holds a count of 0 is valid and shows no box. Every other row shows the same box
  // about a damaged roster.
  Row rows[] = {{"count 0", kvrtest::RosterFile({}), 0, false},
                {"empty file", {}, 0, true},
                {"huge count", huge, 3, true},
                {"negative count", negative, 0, true},
                {"a record more than there are", cutRecord, 2, true},
                {"last record cut", cutLast, 2, true}};
  for (const Row& r : rows) {
    kvrtest::WriteFile("data/basic/enemydeck_basic.dat", r.file);
    env.boxes.shown.clear();
    TestGameData g(1);
    ASSERT_TRUE(g.Init()) << r.what;
    if (r.damaged) {
      ASSERT_EQ(env.boxes.shown.size(), 1u) << r.what;
      EXPECT_EQ(
          env.boxes.shown[0].text,
          "読み込めなかったファイルがあります！\n"
          "data\\basic\\enemydeck_basic.dat が壊れているため、エネミーデッキが欠けている可能性があります。")
          << r.what;
    } else {
      EXPECT_TRUE(env.boxes.shown.empty()) << r.what;
    }
    EXPECT_EQ(g.GetEnemyCount(), r.enemies) << r.what;
    // Loading the same mode again replaces the roster, so the count stays the same instead of
    // doubling.
    EXPECT_TRUE(g.LoadForMode(1)) << r.what;
    EXPECT_EQ(g.GetEnemyCount(), r.enemies) << r.what;  // a second load does not append
  }
  EXPECT_TRUE(
      env.Logged("ERROR!! LoadForMode.data\\basic\\enemydeck_basic.dat count 2130706435 but 3 records"));

  EXPECT_TRUE(env.Logged("ERROR!! LoadForMode.data\\basic\\enemydeck_basic.dat holds no record count"));
  EXPECT_TRUE(env.Logged("ERROR!! LoadForMode.data\\basic\\enemydeck_basic.dat ends inside record 2"));

  // Without the roster file, Init still succeeds with no enemies and shows two boxes, but a later
  // LoadForMode reports failure.
  std::filesystem::remove("data/basic/enemydeck_basic.dat");
  env.boxes.shown.clear();
  TestGameData g(1);
  ASSERT_TRUE(g.Init());
  EXPECT_TRUE(g.IsLoaded());
  EXPECT_EQ(g.GetEnemyCount(), 0);
  ASSERT_EQ(env.boxes.shown.size(), 2u);
  EXPECT_EQ(env.boxes.shown[0].text, "エネミーデーターのオープンに失敗しました！");
  EXPECT_EQ(env.boxes.shown[0].caption, "ERROR!!");
  EXPECT_EQ(env.boxes.shown[1].text,
            "読み込めなかったファイルがあります！\n"
            "data\\basic\\enemydeck_basic.dat が開けないため、エネミーデッキがありません。");
  EXPECT_TRUE(env.Logged("ERROR!! LoadForMode.data\\basic\\enemydeck_basic.dat cannot be opened"));
  EXPECT_FALSE(g.LoadForMode(1));
}

// Opens of the roster fail from the n-th on, as a file that goes away would.
class RosterGoesAway : public plat::PosixFileSystem {
 public:
  // left_ is the number of roster opens that succeed. Because of the post-decrement, with 3 the
  // fourth open and every one after it fail.
  explicit RosterGoesAway(int okOpens) : left_(okOpens) {}
  plat::File Open(std::string_view path, const char* mode) override {
    // Only paths containing "enemydeck" are affected; every other file opens normally.
    if (path.find("enemydeck") != std::string_view::npos && left_-- <= 0) return {};
    return PosixFileSystem::Open(path, mode);
  }

 private:
  int left_;
};

TEST_F(GameDataTest, UnreadableEnemyRepeatsThePreviousOne) {
  kvrtest::EnemySpec e1, e2;
  e2.ruler = 902;
  kvrtest::WriteFile("data/basic/enemydeck_basic.dat", kvrtest::RosterFile({e1, e2, e2, e2}));
  // Enemies at index 2 and 3 cannot be opened. Each of them takes the deck read before it, so both
  // still show ruler 902 instead of an empty deck.
  RosterGoesAway files(3);  // the count, enemy 1 and enemy 2 are read
  plat::ScopedFiles use(&files);
  TestGameData g(1);
  ASSERT_TRUE(g.Init());
  ASSERT_EQ(g.GetEnemyCount(), 4);
  EXPECT_EQ(g.GetEnemyDeck(2)->ruler->cardId, 902);
  EXPECT_EQ(g.GetEnemyDeck(3)->ruler->cardId, 902);
  EXPECT_TRUE(env.Logged("ERROR!! エネミーデッキファイルのオープンに失敗。"));
}

TEST_F(GameDataTest, UnreadableSaveIsKeptAndANewGameStarts) {
  // An empty save file cannot be read, so Init starts a new game with only the starting ruler.
  kvrtest::WriteFile("save/save_basic.dat", {});  // left by a crash
  TestGameData g(1);
  ASSERT_TRUE(g.Init());
  EXPECT_EQ(g.GetCollection().GetOwnedRulers(), (std::vector<std::int16_t>{901}));
  // The start leaves it as it is; the save that replaces it keeps it first.
  EXPECT_FALSE(std::filesystem::exists("save/save_basic.dat.unread"));
  ASSERT_TRUE(g.SaveAll());
  // The unreadable file is moved to .unread only when SaveAll is about to replace it, and it keeps
  // its empty content.
  EXPECT_EQ(kvrtest::ReadFileBytes("save/save_basic.dat.unread"), "");
}

// A new game writes every slot; whatever the player had in them stays on disk.
TEST_F(GameDataTest, NewGameAfterALostSaveKeepsEveryDeckFile) {
  // Four kinds of lost save: absent, empty, with a wrong marker byte, and cut two bytes short.
  kvrtest::SaveSpec good;
  good.rulers = {901};
  good.servants = {1, 2};
  good.servantCopies = {1, 3};
  const Bytes saved = kvrtest::SaveFile(good);
  kvrtest::SaveSpec wrongMarker = good;
  wrongMarker.marker = 0x41;
  struct Row {
    const char* what;
    bool present;
    Bytes save;
  } rows[] = {
      {.what = "missing", .present = false, .save = {}},
      {.what = "empty", .present = true, .save = {}},
      {.what = "wrong marker", .present = true, .save = kvrtest::SaveFile(wrongMarker)},
      {.what = "truncated", .present = true, .save = Bytes(saved.begin(), saved.end() - 2)},
  };
  for (const Row& r : rows) {
    // Each row starts from an empty save folder that holds 20 distinct slot files and, when
    // present, the save file.
    std::filesystem::remove_all("save");
    std::vector<std::string> kept;
    for (int slot = 0; slot < kDeckSlots; ++slot) {
      kvrtest::DeckSpec deck;
      deck.ruler = 901 + slot % 2;
      deck.main = {1 + slot % 6, 2};
      deck.shortText = "deck " + std::to_string(slot);
      const Bytes bytes = kvrtest::DeckRecord(deck);
      kvrtest::WriteFile("save/basic/" + DeckSlotFileName(slot), bytes);
      kept.push_back(kvrtest::AsString(bytes));
    }
    if (r.present) {
      kvrtest::WriteFile("save/save_basic.dat", r.save);
      kept.push_back(kvrtest::AsString(r.save));
    }
    {
      TestGameData g(1);
      ASSERT_TRUE(g.Init()) << r.what;
      ASSERT_TRUE(g.SaveAll()) << r.what;
    }
    std::vector<std::string> onDisk;
    for (const auto& e : std::filesystem::recursive_directory_iterator("save"))
      if (e.is_regular_file()) onDisk.push_back(kvrtest::ReadFileBytes(e.path().string()));
    // The files may be renamed aside, but every earlier byte sequence must still exist somewhere
    // under save.
    for (std::size_t i = 0; i < kept.size(); ++i)
      EXPECT_TRUE(std::find(onDisk.begin(), onDisk.end(), kept[i]) != onDisk.end())
          << r.what << ", file " << i;
    // A second start reads the new game back and sets nothing more aside.
    const std::size_t files = onDisk.size();
    {
      TestGameData g(1);
      ASSERT_TRUE(g.Init()) << r.what;
      EXPECT_EQ(g.GetDeckSlot(0)->shortText, "first") << r.what;
      ASSERT_TRUE(g.SaveAll()) << r.what;
    }
    std::size_t after = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator("save")) after += e.is_regular_file();
    EXPECT_EQ(after, files) << r.what;
  }
}

using kvrtest::FullDisk;

// The first SaveAll gives every slot a file, so the failed write has an old pt_deck4.dat to leave
// in place.
TEST_F(GameDataTest, SaveAllTriesEverySlot) {
  TestGameData g(1);
  ASSERT_TRUE(g.Init());
  ASSERT_TRUE(g.SaveAll());
  // Every slot has something new; slot 3 cannot be written.
  for (int slot = 0; slot < 20; ++slot) g.GetDeckSlot(slot)->shortText = "changed";
  const std::string before = kvrtest::ReadFileBytes("save/basic/pt_deck4.dat");
  {
    // FullDisk makes writes to paths containing "pt_deck4." fail, which is slot 3's file.
    FullDisk disk("pt_deck4.");
    plat::ScopedFiles use(&disk);
    EXPECT_FALSE(g.SaveAll());
  }
  // The slots after slot 3 are still written with their new records, so one failure does not stop
  // the loop.
  for (int slot = 0; slot < 20; ++slot) {
    if (slot == 3) continue;
    const auto record = g.GetDeckSlot(slot)->ToRecord(1, 1).ToBytes();
    EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/" + DeckSlotFileName(slot)),
              std::string(record.begin(), record.end()))
        << slot;
  }
  // The failed slot keeps its previous bytes, and there is one log line and one box for it.
  EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/pt_deck4.dat"), before);
  EXPECT_TRUE(env.Logged("ERROR!! SaveAll.save\\basic\\pt_deck4.dat could not be written"));
  ASSERT_EQ(env.boxes.shown.size(), 1u);
  EXPECT_EQ(
      env.boxes.shown[0].text,
      "セーブデータの保存に失敗しました！\nsave\\basic\\pt_deck4.dat\n元のファイルはそのまま残っています。");
}

// Something that is no file in a slot's place is kept aside whole, as it is.
TEST_F(GameDataTest, AFolderInASlotsPlaceIsKeptAsideWhole) {
  TestGameData g(1);
  ASSERT_TRUE(g.Init());
  g.GetDeckSlot(3)->shortText = "changed";
  // Slot 3's file name is taken by a folder that holds a subfolder.
  std::filesystem::create_directories("save/basic/pt_deck4.dat/blocked");
  // SaveAll still succeeds: the folder, with its contents, is moved to pt_deck4.dat.unread, the
  // record is written in its place, and one box reports the move.
  EXPECT_TRUE(g.SaveAll());
  const auto record = g.GetDeckSlot(3)->ToRecord(1, 1).ToBytes();
  EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/pt_deck4.dat"), std::string(record.begin(), record.end()));
  EXPECT_TRUE(std::filesystem::exists("save/basic/pt_deck4.dat.unread/blocked"));
  ASSERT_EQ(env.boxes.shown.size(), 1u);
  EXPECT_EQ(env.boxes.shown[0].text,
            "上書きする前に保管したファイルがあります！\nsave\\basic\\pt_deck4.dat は "
            "save\\basic\\pt_deck4.dat.unread に保管しました。");
}

TEST_F(GameDataTest, GrantEnemyRewardsUsesTheMatchsSecondDeck) {
  TestGameData g(1);
  ASSERT_TRUE(g.Init());
  // The selected enemy is 1, but the second deck is enemy 0. The rewards follow the second deck:
  // progress goes from 1 to 2 and ruler 902 (e1's rewardRuler) is added.
  g.SetSelectedEnemy(1);
  g.second = g.GetEnemyDeck(0);
  // The queued random value 0 makes the reward the first servant of the basic set.
  env.random.Push(0);
  g.GrantEnemyRewards();
  const CCardCollection& c = g.GetCollection();
  EXPECT_EQ(c.GetProgress(), 2);
  EXPECT_EQ(c.GetOwnedRulers(), (std::vector<std::int16_t>{901, 902}));
  ASSERT_EQ(c.GetRewardServantCount(), 1);
  EXPECT_EQ(c.GetRewardServant(0)->cardId, 1);  // the first entry of the whole basic set

  // A deck that is not in the roster grants nothing, leaves progress at 2 and logs an error.
  CDeckEntry stranger;
  g.second = &stranger;
  g.GrantEnemyRewards();
  EXPECT_EQ(c.GetProgress(), 2);
  EXPECT_TRUE(env.Logged("ERROR!! GrantEnemyRewards."));
  // With no second deck the call must simply return.
  g.second = nullptr;
  g.GrantEnemyRewards();
}

// A process killed while it saves leaves every file either as it was or as new,
// and the game reads them back.
class DieOnRename : public plat::PosixFileSystem {
 public:
  // Every rename-like call counts down left_. When the count is already 0 the process raises
  // SIGKILL before the rename, so with n the call after n renames dies.
  explicit DieOnRename(int n) : left_(n) {}
  void Step() {
    if (left_-- <= 0) std::raise(SIGKILL);
  }
  bool Rename(std::string_view from, std::string_view to) override {
    Step();
    return PosixFileSystem::Rename(from, to);
  }
  bool RenameNoReplace(std::string_view from, std::string_view to) override {
    Step();
    return PosixFileSystem::RenameNoReplace(from, to);
  }
  bool Exchange(std::string_view a, std::string_view b) override {
    Step();
    return PosixFileSystem::Exchange(a, b);
  }

 private:
  int left_;
};

TEST_F(GameDataTest, KilledWhileSavingLeavesThePreviousSaveReadable) {
  // The fast death-test style forks the current process, so the child runs SaveAll on g with the
  // unsaved changes made below.
  GTEST_FLAG_SET(death_test_style, "fast");
  TestGameData g(1);
  ASSERT_TRUE(g.Init());
  ASSERT_TRUE(g.SaveAll());
  const std::string oldSave = kvrtest::ReadFileBytes("save/save_basic.dat");
  const std::string oldSlot = kvrtest::ReadFileBytes("save/basic/pt_deck.dat");
  // The new state differs in both files.
  g.GetCollection().AddServant(6);
  g.GetDeckSlot(0)->AddMainCard(4, g.GetCollection().ServantById(6));
  const std::string newSave = kvrtest::AsString(g.GetCollection().SaveBytes(1));
  const auto slotRecord = g.GetDeckSlot(0)->ToRecord(1, 1).ToBytes();
  const std::string newSlot(slotRecord.begin(), slotRecord.end());
  ASSERT_NE(oldSave, newSave);

  // After each death, each file must hold either its whole old content or its whole new content. A
  // fresh load must succeed without setting anything aside, and the main count shows which version
  // of slot 0 it read.
  auto check = [&](const std::string& where) {
    const std::string save = kvrtest::ReadFileBytes("save/save_basic.dat");
    const std::string slot = kvrtest::ReadFileBytes("save/basic/pt_deck.dat");
    EXPECT_TRUE(save == oldSave || save == newSave) << where;
    EXPECT_TRUE(slot == oldSlot || slot == newSlot) << where;
    TestGameData back(1);
    ASSERT_TRUE(back.Init()) << where;
    EXPECT_FALSE(std::filesystem::exists("save/save_basic.dat.unread")) << where;
    EXPECT_EQ(back.GetDeckSlot(0)->GetMainCount(), slot == newSlot ? 9 : 8) << where;
  };
  // Killed in the middle of writing a file: the file-size limit stops the process
  // at that byte (in the save file, or in the first slot).
  auto saveWithSizeLimit = [&g](rlim_t limit) {
    // No core file is written, and writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the child
    // at that byte.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    g.SaveAll();
  };
  // A limit of 0 kills the child at the first byte written. Each later limit lets a few more bytes
  // through before the kill.
  for (rlim_t limit : {0, 1, 20, 44, 45, 46, 100, 583}) {
    EXPECT_EXIT(saveWithSizeLimit(limit), ::testing::KilledBySignal(SIGXFSZ), "") << limit;
    check("file size limit " + std::to_string(limit));
  }
  // Killed between writing a whole file and putting it in place.
  auto saveDyingOnRename = [&g](int renames) {
    DieOnRename files(renames);
    plat::ScopedFiles use(&files);
    g.SaveAll();
  };
  // Each time from the old files, so both are written: the save, then slot 0.
  for (int renames : {0, 1}) {
    // The old files are put back before each run, so both files differ and each run renames twice:
    // 0 dies at the save file's rename, 1 at slot 0's.
    kvrtest::WriteFileBytes("save/save_basic.dat", oldSave);
    kvrtest::WriteFileBytes("save/basic/pt_deck.dat", oldSlot);
    EXPECT_EXIT(saveDyingOnRename(renames), ::testing::KilledBySignal(SIGKILL), "") << renames;
    check("rename " + std::to_string(renames));
  }
}

}  // namespace
