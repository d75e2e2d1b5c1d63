// The journal the game writes stays one it reads back: never past its bound,
// and never written by a copy of the game that does not hold the save folder's
// lock, whose lines another copy may be adding to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "game/gamedata/game_data_holder.h"
#include "platform/files.h"
#include "tests/gamedata/run_folder.h"

namespace {

using kvrtest::RunFolder;

const char kJournal[] = "save/journal.txt";

// Another program writes slot 1 while the game runs, and the player edits it: the
// save keeps the other's bytes aside, which takes a line of the journal.
void EditASlotAnotherChanged(CGameData& game, int edit = 0) {
  kvrtest::WriteFileBytes(RunFolder::SlotFile(1), kvrtest::ReadFileBytes(RunFolder::SlotFile(0)));
  game.GetDeckSlot(1)->shortText = "the player's edit " + std::to_string(edit);
}

const char kKeptSlot[] = "save\\basic\\pt_deck2.dat は save\\basic\\pt_deck2.dat.unread に保管しました。";
// Where the journal cannot note the name, the file is not replaced, and the box says why.
const char kUnnotedSlot[] =
    "save\\basic\\pt_deck2.dat は保管する名前を save\\journal.txt に書けないため、上書きしません。";

struct BoundRow {
  const char* name;
  // The journal's size as another program left it, less its bound (0: at the bound);
  // or, when positive, that size.
  long size;
  bool finalNewline;
  // A line naming a kept file still fits under the bound.
  bool lineFits = true;
};

class JournalBound : public ::testing::TestWithParam<BoundRow> {};

TEST_P(JournalBound, NoJournalTheGameWritesIsOneItRefuses) {
  const BoundRow& r = GetParam();
  RunFolder folder;
  const std::size_t bound = CSaveJournal::BoundFor(RunFolder::PlayerFiles());
  const std::size_t size = r.size > 0 ? static_cast<std::size_t>(r.size) : bound;
  // Lines of a shape the game does not write, which it keeps as they are.
  std::string text;
  for (int n = 0; text.size() < size; ++n) text += "note " + std::to_string(n) + " of another program\n";
  text.resize(size);
  if (r.finalNewline) text.back() = '\n';
  if (!r.finalNewline && text.back() == '\n') text.back() = 'x';
  kvrtest::WriteFileBytes(kJournal, text);
  for (int run = 0; run < 2; ++run) {
    folder.env.boxes.shown.clear();
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    EXPECT_EQ(folder.env.BoxTexts().find("journal"), std::string::npos)
        << run << ": " << folder.env.BoxTexts();
    EXPECT_LE(std::filesystem::file_size(kJournal), bound) << run;
    EditASlotAnotherChanged(game, run);
    folder.env.boxes.shown.clear();
    EXPECT_EQ(game.SaveAll(), r.lineFits) << run;
    EXPECT_NE(folder.env.BoxTexts().find(r.lineFits ? kKeptSlot : kUnnotedSlot), std::string::npos)
        << run << ": " << folder.env.BoxTexts();
    // The journal is named only where it says why the file was not written.
    EXPECT_EQ(folder.env.BoxTexts().find(r.lineFits ? "journal" : "journal.txt.unread"), std::string::npos)
        << run << ": " << folder.env.BoxTexts();
    EXPECT_LE(std::filesystem::file_size(kJournal), bound) << run;
    std::filesystem::remove(RunFolder::SlotFile(1) + ".unread");
    // Slot 1 stays another's, so a second run would find nothing of another's to keep.
    if (!r.lineFits) break;
  }
  EXPECT_FALSE(std::filesystem::exists(kJournal + std::string(".unread")));
}

const BoundRow kBounds[] = {
    {.name = "JustBelowTheOldLimit", .size = 65500, .finalNewline = true, .lineFits = true},
    {.name = "AtTheOldLimitWithoutANewline", .size = 65536, .finalNewline = false, .lineFits = true},
    {.name = "AtTheBoundWithoutANewline", .size = 0, .finalNewline = false, .lineFits = false},
};

INSTANTIATE_TEST_SUITE_P(EachSize, JournalBound, ::testing::ValuesIn(kBounds),
                         [](const ::testing::TestParamInfo<BoundRow>& p) {
                           return std::string(p.param.name);
                         });

// Every name of every player file and of the journal itself, kept aside by the
// game and not yet named, fits the bound.
TEST(JournalBound, HoldsEveryNameTheGameCanKeep) {
  CSaveJournal journal;
  journal.SetFiles(RunFolder::PlayerFiles());
  std::vector<std::string> files = RunFolder::PlayerFiles();
  files.push_back(kJournalPath);
  for (const std::string& file : files)
    for (int n = 1; n < 1000; ++n)
      journal.Add(CSaveJournal::kAside, file + ".unread" + (n == 1 ? std::string() : std::to_string(n)));
  // A save moving files aside where links are refused notes each, at its longest name.
  for (const std::string& file : RunFolder::PlayerFiles())
    journal.Add(CSaveJournal::kMoved, file + ".unread999");
  journal.Add(CSaveJournal::kStart, RunFolder::PlayerFiles()[0]);
  EXPECT_EQ(journal.Text().size(), journal.Bound());
  EXPECT_LE(journal.Bound(), kPlayerFileCap);
}

// A folder that cannot be locked, and another copy of the game that adds a line
// to the journal the moment this one has read it.
class NoLockBesideAnotherCopy : public plat::PosixFileSystem {
 public:
  static constexpr const char* kTheirs = "aside save\\basic\\pt_deck.dat.unread\n";
  bool added = false;
  int LockFolder(std::string_view) override { return -1; }
  plat::File Open(std::string_view path, const char* mode) override {
    plat::File f = PosixFileSystem::Open(path, mode);
    if (path == "save\\journal.txt" && mode[0] == 'r' && armed && !added) {
      added = true;
      kvrtest::WriteFileBytes(kJournal, kvrtest::ReadFileBytes(kJournal) + kTheirs);
    }
    return f;
  }
  bool armed = false;
};

TEST(SaveWithoutTheLock, LeavesTheJournalToTheCopiesThatWriteIt) {
  RunFolder folder;
  NoLockBesideAnotherCopy disk;
  plat::ScopedFiles use(&disk);
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  // Another copy kept pt_deck5.dat aside and has not named it yet.
  kvrtest::WriteFileBytes(RunFolder::SlotFile(4) + ".unread", "kept by another copy");
  const std::string before = "aside save\\basic\\pt_deck5.dat.unread\n";
  kvrtest::WriteFileBytes(kJournal, before);
  EditASlotAnotherChanged(game);
  folder.env.boxes.shown.clear();
  disk.armed = true;
  // Without the journal nothing is kept aside, so the slot another changed stays theirs.
  const std::string theirs = kvrtest::ReadFileBytes(RunFolder::SlotFile(1));
  EXPECT_FALSE(game.SaveAll());
  EXPECT_NE(folder.env.BoxTexts().find(kUnnotedSlot), std::string::npos) << folder.env.BoxTexts();
  EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::SlotFile(1)), theirs);
  EXPECT_EQ(kvrtest::ReadFileBytes(kJournal), before + (disk.added ? NoLockBesideAnotherCopy::kTheirs : ""));
}

}  // namespace
