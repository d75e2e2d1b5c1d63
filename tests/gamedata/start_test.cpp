// What a start does with the player's files beyond reading them: a new game
// made while a card table is missing is completed once the table is back,
// temporary files of stopped saves are removed, a FIFO in a player file's place
// neither stops the start nor is written over, and what nobody changed is not
// written at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/gamedata/game_data_holder.h"
#include "platform/files.h"
#include "tests/gamedata/child_process.h"
#include "tests/gamedata/run_folder.h"

namespace {

using kvrtest::RunFolder;

// The collection as the player sees it: copies by card, owned rulers, progress.
struct Holding {
  std::map<int, int> servants, castles;
  std::vector<std::int16_t> rulers;
  int progress = 0;
  bool operator==(const Holding&) const = default;
};

Holding HoldingOf(const CCardCollection& c) {
  Holding h;
  for (std::size_t i = 0; i < c.GetOwnedServants().size(); ++i)
    h.servants[c.GetOwnedServants()[i]] = c.GetServantCopies()[i];
  for (std::size_t i = 0; i < c.GetOwnedCastles().size(); ++i)
    h.castles[c.GetOwnedCastles()[i]] = c.GetCastleCopies()[i];
  h.rulers = c.GetOwnedRulers();
  h.progress = c.GetProgress();
  return h;
}

std::string SlotRecord(CGameData& game, int slot) {
  const auto bytes = game.GetDeckSlot(slot)->ToRecord(1, 1).ToBytes();
  return std::string(bytes.begin(), bytes.end());
}

// A match won against enemy 1 (progress 2), and a servant the starting deck lacks.
void Win(CGameData& game) {
  CCardCollection& cards = game.GetCollection();
  ASSERT_NE(game.GetEnemyDeck(1), nullptr);
  cards.ApplyBattleRewards(*game.GetEnemyDeck(1), 1, 1, 1, game.GetEnemyCount());
  cards.AddServant(5);
}

struct NewGameRow {
  const char* name;
  const char* table;  // the master file missing at the new game
  bool damagedSave;   // false: there is no save at all
  // A match is won meanwhile. Without the servant table no table after it is
  // read, so no enemy has a ruler and no match can be played.
  bool win;
};

class NewGame : public ::testing::TestWithParam<NewGameRow> {};

TEST_P(NewGame, MadeWhileATableIsMissingIsWholeOnceItIsBack) {
  const NewGameRow& r = GetParam();
  RunFolder folder;
  // The new game as a start with every table makes it, won cards added.
  std::filesystem::rename("save", "save.kept");
  Holding whole;
  std::string wholeSlot0;
  {
    CGameData reference(1);
    ASSERT_TRUE(reference.Init());
    if (r.win) Win(reference);
    whole = HoldingOf(reference.GetCollection());
    wholeSlot0 = SlotRecord(reference, 0);
  }
  if (r.damagedSave) {
    std::filesystem::rename("save.kept", "save");
    kvrtest::WriteFileBytes(RunFolder::kSaveFile, "not a save");
  } else {
    std::filesystem::remove_all("save.kept");
  }
  const std::string table = std::string("data/basic/") + r.table;
  std::filesystem::rename(table, table + ".away");
  {
    CGameData broken(1);
    ASSERT_TRUE(broken.Init());
    if (r.win) Win(broken);
    ASSERT_TRUE(broken.SaveAll());
  }
  std::filesystem::rename(table + ".away", table);
  for (const char* start : {"tables back", "once more"}) {
    folder.env.boxes.shown.clear();
    CGameData game(1);
    ASSERT_TRUE(game.Init()) << start;
    EXPECT_TRUE(folder.env.boxes.shown.empty()) << start << ": " << folder.env.BoxTexts();
    EXPECT_EQ(HoldingOf(game.GetCollection()), whole) << start;
    EXPECT_EQ(SlotRecord(game, 0), wholeSlot0) << start;
    ASSERT_TRUE(game.SaveAll()) << start;
    EXPECT_FALSE(std::filesystem::exists("save/journal.txt")) << start;
  }
}

const NewGameRow kNewGames[] = {
    {.name = "NoSaveCastlesMissing", .table = "castle.msr", .damagedSave = false, .win = true},
    {.name = "DamagedSaveCastlesMissing", .table = "castle.msr", .damagedSave = true, .win = true},
    {.name = "NoSaveServantsMissing", .table = "class.msr", .damagedSave = false, .win = false},
};

INSTANTIATE_TEST_SUITE_P(EachTable, NewGame, ::testing::ValuesIn(kNewGames),
                         [](const ::testing::TestParamInfo<NewGameRow>& p) {
                           return std::string(p.param.name);
                         });

TEST(Start, RemovesTheTemporaryFilesOfStoppedSaves) {
  RunFolder folder;
  const std::vector<std::string> left = {
      "save/save_basic.dat.123.0.tmp",
      "save/basic/pt_deck.dat.4567.12.tmp",
      "save/basic/pt_deck20.dat.1.1.tmp",
      "save/journal.txt.55.3.tmp",
  };
  // Names of other files, and other names of these.
  const std::vector<std::string> others = {
      "save/basic/pt_deck21.dat.1.1.tmp",
      "save/basic/pt_deck.dat.tmp",
      "save/basic/pt_deck.dat.12.tmp",
      "save/basic/pt_deck.dat.a.1.tmp",
      "save/basic/pt_deck2.dat.1.1.tmp~",
      "save/notes.txt.1.2.tmp",
      "save/save_basic.dat.unread",
      "data/basic/firstdeck.dat.1.1.tmp",
      "save/basic/save_basic.dat.1.1.tmp",
      "save/basic/pt_deck.dat.unreadx.1.1.tmp",
      "save/basic/pt_deck.dat.unread.tmp",
      "save/basic/pt_deck.dat.unread2.tmp",
      // The game makes no temporary file of a kept name.
      "save/save_basic.dat.unread.123.1.tmp",
      "save/basic/pt_deck5.dat.unread12.8.3.tmp",
  };
  for (const auto& list : {left, others})
    for (const std::string& path : list) kvrtest::WriteFileBytes(path, "half a save");
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  for (const std::string& path : left) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const std::string& path : others) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
}

// A journal the game did not write: names outside the player's kept files are
// neither shown nor dropped, and a save that keeps a file aside still succeeds.
TEST(Start, BelievesOnlyTheJournalNamesOfFilesTheGameKept) {
  RunFolder folder;
  const std::string journal = "aside data\\basic\\castle.msr\naside save\\basic\\pt_deck.dat.unreadx\n";
  kvrtest::WriteFileBytes("save/basic/pt_deck.dat.unreadx", "x");
  kvrtest::WriteFileBytes("save/journal.txt", journal);
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
  // Another program changes slot 1 and the player changes it too: keeping the
  // other's bytes needs the journal.
  kvrtest::WriteFileBytes(RunFolder::SlotFile(1), kvrtest::ReadFileBytes(RunFolder::SlotFile(0)));
  game.GetDeckSlot(1)->shortText = "mine";
  EXPECT_TRUE(game.SaveAll()) << folder.env.BoxTexts();
  EXPECT_EQ(kvrtest::ReadFileBytes("save/journal.txt"), journal);
}

// A journal the game cannot use is a damaged file of its own: the start keeps it
// aside, names it, and starts a new one, so a damaged save is still kept aside
// and every later save is written.
enum class BadJournal { TooLong, Fifo, Folder };

class UnusableJournal : public ::testing::TestWithParam<BadJournal> {};

TEST_P(UnusableJournal, IsKeptAsideAndNamedAndBlocksNoSave) {
  const BadJournal kind = GetParam();
  RunFolder folder;
  const std::size_t bound = CSaveJournal::BoundFor(RunFolder::PlayerFiles());
  std::string longJournal;
  while (longJournal.size() <= bound) longJournal += "aside save\\basic\\pt_deck3.dat.unread\n";
  switch (kind) {
    case BadJournal::TooLong: kvrtest::WriteFileBytes("save/journal.txt", longJournal); break;
    case BadJournal::Fifo: ASSERT_EQ(::mkfifo("save/journal.txt", 0644), 0); break;
    case BadJournal::Folder:
      std::filesystem::create_directory("save/journal.txt");
      kvrtest::WriteFileBytes("save/journal.txt/notes", "a folder");
      break;
  }
  kvrtest::WriteFileBytes(RunFolder::kSaveFile, kvrtest::ReadFileBytes(RunFolder::kSaveFile).substr(0, 10));
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  const std::string start = folder.env.BoxTexts();
  for (const char* line :
       {"\nsave\\journal.txt は save\\journal.txt.unread に保管しました。",
        "\nsave\\save_basic.dat はそのまま残し、上書きする前に .unread として保管します。"})
    EXPECT_NE(start.find(line), std::string::npos) << start;
  EXPECT_EQ(start.find("移せない"), std::string::npos) << start;
  switch (kind) {
    case BadJournal::TooLong:
      EXPECT_EQ(kvrtest::ReadFileBytes("save/journal.txt.unread"), longJournal);
      break;
    case BadJournal::Fifo: EXPECT_TRUE(std::filesystem::is_fifo("save/journal.txt.unread")); break;
    case BadJournal::Folder:
      EXPECT_EQ(kvrtest::ReadFileBytes("save/journal.txt.unread/notes"), "a folder");
      break;
  }
  // A won match is saved, the damaged save kept aside first, and nothing more is
  // said of the journal.
  Win(game);
  folder.env.boxes.shown.clear();
  ASSERT_TRUE(game.SaveAll()) << folder.env.BoxTexts();
  EXPECT_NE(
      folder.env.BoxTexts().find("save\\save_basic.dat は save\\save_basic.dat.unread に保管しました。"),
      std::string::npos)
      << folder.env.BoxTexts();
  EXPECT_EQ(folder.env.BoxTexts().find("journal"), std::string::npos) << folder.env.BoxTexts();
  EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::kSaveFile + std::string(".unread")),
            folder.Originals().at(RunFolder::kSaveFile).substr(0, 10));
  folder.env.boxes.shown.clear();
  EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::kSaveFile),
            kvrtest::AsString(game.GetCollection().SaveBytes(1)));
  EXPECT_FALSE(std::filesystem::exists("save/journal.txt"));
  CGameData next(1);
  ASSERT_TRUE(next.Init());
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
  EXPECT_EQ(HoldingOf(next.GetCollection()), HoldingOf(game.GetCollection()));
}

std::string BadJournalName(const ::testing::TestParamInfo<BadJournal>& p) {
  const char* names[] = {"TooLong", "Fifo", "Folder"};
  return names[static_cast<int>(p.param)];
}

INSTANTIATE_TEST_SUITE_P(EachKind, UnusableJournal,
                         ::testing::Values(BadJournal::TooLong, BadJournal::Fifo, BadJournal::Folder),
                         BadJournalName);

// A damaged save stays in place until the new game is saved over it, so every
// start before that finds it again and says so; that save keeps it aside.
TEST(Start, LeavesADamagedSaveInPlaceUntilTheNewGameReplacesIt) {
  RunFolder folder;
  kvrtest::WriteFileBytes(RunFolder::kSaveFile, "not a save");
  const std::string line = "save\\save_basic.dat はそのまま残し、上書きする前に .unread として保管します。";
  for (int start = 0; start < 2; ++start) {
    folder.env.boxes.shown.clear();
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    EXPECT_NE(folder.env.BoxTexts().find(line), std::string::npos) << start << ": " << folder.env.BoxTexts();
    EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::kSaveFile), "not a save");
    EXPECT_FALSE(std::filesystem::exists(RunFolder::kSaveFile + std::string(".unread")));
  }
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  ASSERT_TRUE(game.SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::kSaveFile + std::string(".unread")), "not a save");
  EXPECT_FALSE(std::filesystem::exists(RunFolder::kSaveFile + std::string(".unread2")));
  EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::kSaveFile),
            kvrtest::AsString(game.GetCollection().SaveBytes(1)));
}

struct FifoRow {
  const char* name;
  std::string file;
  // The line of the start's box, after the file's name.
  const char* line;
  // The FIFO is still in the file's place after the save; else under ".unread".
  bool stays;
};

class FifoFile : public ::testing::TestWithParam<FifoRow> {};

// Run in a second process, so a start that waits on the FIFO fails the test
// instead of stopping it.
TEST_P(FifoFile, DoesNotStopTheStartAndIsTreatedAsDamaged) {
  const FifoRow& r = GetParam();
  RunFolder folder;
  std::filesystem::remove(r.file);
  ASSERT_EQ(::mkfifo(r.file.c_str(), 0644), 0);
  const kvrtest::ChildEnd end = kvrtest::RunChild(
      [&] {
        CGameData game(1);
        if (!game.Init()) return 1;
        const bool saved = game.SaveAll();
        kvrtest::WriteFileBytes("boxes.txt", folder.env.BoxTexts());
        return saved ? 0 : 2;
      },
      20);
  ASSERT_TRUE(end.finished) << "the start waited on the FIFO";
  EXPECT_EQ(end.exitCode, 0);
  const std::string boxes = kvrtest::ReadFileBytes("boxes.txt");
  EXPECT_NE(boxes.find("読み込めなかったファイルがあります！"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find(RunFolder::GamePath(r.file) + r.line), std::string::npos) << boxes;
  const std::string fifo = r.stays ? r.file : r.file + ".unread";
  EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << fifo;
  if (!r.stays) {
    EXPECT_TRUE(std::filesystem::is_regular_file(r.file)) << r.file;
  }
}

const FifoRow kFifos[] = {
    {.name = "Slot",
     .file = RunFolder::SlotFile(3),
     .line = " は読み込めないため、上書きしません。",
     .stays = true},
    {.name = "Save",
     .file = RunFolder::kSaveFile,
     .line = " はそのまま残し、上書きする前に .unread として保管します。",
     .stays = false},
};

INSTANTIATE_TEST_SUITE_P(EachFile, FifoFile, ::testing::ValuesIn(kFifos),
                         [](const ::testing::TestParamInfo<FifoRow>& p) {
                           return std::string(p.param.name);
                         });

// Every write fails, as in a read-only save folder.
class ReadOnly : public plat::PosixFileSystem {
 public:
  plat::File Open(std::string_view path, const char* mode) override {
    return mode[0] == 'r' ? PosixFileSystem::Open(path, mode) : plat::File();
  }
  bool Rename(std::string_view, std::string_view) override { return false; }
  bool Link(std::string_view, std::string_view) override { return false; }
  bool Remove(std::string_view) override { return false; }
};

TEST(Save, WritesNothingNobodyChanged) {
  {
    // A read-only save folder: no box at the exit.
    RunFolder folder;
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    ReadOnly disk;
    plat::ScopedFiles use(&disk);
    EXPECT_TRUE(game.SaveAll());
    EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
  }
  // Files another program replaced while the game ran stay as it left them.
  RunFolder folder;
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  kvrtest::DeckSpec other;
  other.ruler = 902;
  other.main = {4, 4};
  kvrtest::SaveSpec restored;
  restored.progress = 2;
  restored.rulers = {901};
  const std::map<std::string, kvrtest::Bytes> replaced = {
      {RunFolder::SlotFile(3), kvrtest::DeckRecord(other)},
      {RunFolder::SlotFile(7), kvrtest::DeckRecord(other)},
      {RunFolder::kSaveFile, kvrtest::SaveFile(restored)},
  };
  for (const auto& [path, bytes] : replaced) kvrtest::WriteFile(path, bytes);
  EXPECT_TRUE(game.SaveAll());
  for (const auto& [path, bytes] : replaced)
    EXPECT_EQ(kvrtest::ReadFileBytes(path), kvrtest::AsString(bytes)) << path;
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
}

}  // namespace
