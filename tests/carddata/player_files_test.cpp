// The player files' rule, through the class and the file seam: what a save
// decides for one file from its facts alone, and the faults of keeping a file
// aside (a kept name taken meanwhile, another's write during the save, a journal
// that cannot note the name, a second name at an unlocked start, a journal kept
// aside at a stopped start, a save stopped between its move and its rename, and
// renames that are not synced); a save of the copy's own bytes stopped anywhere,
// a journal or a replaced file refused for a moment, a journal past keeping, a
// dangling link at a kept name, and journal writes the disk refuses.
#include "game/carddata/player_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/carddata/card_collection.h"
#include "game/carddata/deck_entry.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/file_seam.h"
#include "tests/gamedata/child_process.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- Decide, from one file's facts and what is on disk.

enum class Disk { Absent, AsSeen, AsNext, Other, AlsoOwn, Record };

struct DecideRow {
  const char* name;
  bool newBytes = false;        // the game's bytes differ from those last read or written
  bool changeIsTheirs = false;  // ... but another copy saved that change
  bool keep = false, make = false;
  bool seenAbsent = false;  // the file was absent when last looked at
  bool alsoOwn = false;     // one more look counts as this copy's own
  bool damaged = false;     // what was seen is not the game's bytes
  bool record = false;      // written as a record of its own while unchanged
  Disk now = Disk::AsSeen;
  SaveOutcome outcome;
};

const DecideRow kDecideRows[] = {
    {.name = "NothingNew", .outcome = SaveOutcome::Nothing},
    {.name = "NothingNewOverAnothers", .now = Disk::Other, .outcome = SaveOutcome::Nothing},
    {.name = "NothingNewKept", .keep = true, .now = Disk::Other, .outcome = SaveOutcome::Nothing},
    {.name = "TheirChange",
     .newBytes = true,
     .changeIsTheirs = true,
     .now = Disk::Other,
     .outcome = SaveOutcome::Nothing},
    {.name = "NewBytesOnDisk", .newBytes = true, .now = Disk::AsNext, .outcome = SaveOutcome::OnDisk},
    {.name = "MadeOnDisk", .make = true, .now = Disk::AsNext, .outcome = SaveOutcome::OnDisk},
    {.name = "RecordOnDisk",
     .make = true,
     .record = true,
     .now = Disk::Record,
     .outcome = SaveOutcome::OnDisk},
    {.name = "NewBytesOverOwn", .newBytes = true, .outcome = SaveOutcome::Write},
    {.name = "NewBytesWhereAbsent", .newBytes = true, .now = Disk::Absent, .outcome = SaveOutcome::Write},
    {.name = "NewBytesOverAlsoOwn",
     .newBytes = true,
     .alsoOwn = true,
     .now = Disk::AlsoOwn,
     .outcome = SaveOutcome::Write},
    {.name = "MadeWhereAbsent",
     .make = true,
     .seenAbsent = true,
     .now = Disk::Absent,
     .outcome = SaveOutcome::Write},
    {.name = "RecordOverOwn", .make = true, .record = true, .outcome = SaveOutcome::Write},
    {.name = "NewBytesOverAnothers",
     .newBytes = true,
     .now = Disk::Other,
     .outcome = SaveOutcome::KeepAsideThenWrite},
    {.name = "NewBytesOverKept", .newBytes = true, .keep = true, .outcome = SaveOutcome::KeepAsideThenWrite},
    {.name = "MadeOverKept",
     .keep = true,
     .make = true,
     .damaged = true,
     .outcome = SaveOutcome::KeepAsideThenWrite},
    {.name = "KeptButAbsentNow",
     .newBytes = true,
     .keep = true,
     .now = Disk::Absent,
     .outcome = SaveOutcome::Write},
    {.name = "MadeOverAnothers", .make = true, .now = Disk::Other, .outcome = SaveOutcome::LeaveTheirs},
    {.name = "MadeButGone", .make = true, .now = Disk::Absent, .outcome = SaveOutcome::LeaveTheirs},
};

class DecideTable : public ::testing::TestWithParam<DecideRow> {};

TEST_P(DecideTable, OneFilesFactsGiveItsOutcome) {
  const DecideRow& r = GetParam();
  PlayerFileFacts file;
  file.unchanged = B("read");
  file.seen = r.seenAbsent ? FileLook{} : LookOfBytes(B(r.damaged ? "damaged" : "read"));
  file.keep = r.keep;
  file.make = r.make;
  if (r.alsoOwn) file.alsoOwn = LookOfBytes(B("another copy's same change"));
  if (r.record) file.writtenWhileUnchanged = B("record");
  GameBytes game{r.newBytes ? B("new") : B("read"), r.changeIsTheirs};
  const FileLook looks[] = {FileLook{},
                            file.seen,
                            LookOfBytes(BytesToWrite(file, game)),
                            LookOfBytes(B("another's")),
                            LookOfBytes(B("another copy's same change")),
                            LookOfBytes(B("record"))};
  EXPECT_EQ(Decide(file, game, looks[static_cast<int>(r.now)]), r.outcome);
  EXPECT_EQ(BytesToWrite(file, game),
            r.record && !(r.newBytes && !r.changeIsTheirs) ? B("record") : game.bytes);
}

INSTANTIATE_TEST_SUITE_P(EachCase, DecideTable, ::testing::ValuesIn(kDecideRows),
                         [](const ::testing::TestParamInfo<DecideRow>& p) {
                           return std::string(p.param.name);
                         });

TEST(DecideRows, CoverEveryOutcome) {
  for (SaveOutcome o : {SaveOutcome::Nothing, SaveOutcome::OnDisk, SaveOutcome::Write,
                        SaveOutcome::KeepAsideThenWrite, SaveOutcome::LeaveTheirs})
    EXPECT_TRUE(std::any_of(std::begin(kDecideRows), std::end(kDecideRows), [o](const DecideRow& r) {
      return r.outcome == o;
    })) << static_cast<int>(o);
}

// ---- The file seam.

using namespace kvrtest;

// The names in save/ (of a folder's files too), sorted.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator("save"))
    names.push_back(e.path().lexically_relative("save").string());
  std::sort(names.begin(), names.end());
  return names;
}

// A start that reads every file whole: the game's bytes are the disk's.
void Start(CPlayerFiles& files) {
  files.SetPaths(kPaths);
  files.BeginStart();
  for (std::size_t i = 0; i < files.Count(); ++i) files.Read(i, B(Read(files.Path(i))));
  files.EndStart();
}

// The game's bytes for a save: new bytes for a.dat, b.dat as read.
std::vector<GameBytes> Edit(const CPlayerFiles& files, const std::string& mine = "the player's edit") {
  return {GameBytes{B(mine)}, GameBytes{files.Unchanged(1)}};
}

// A start in a child process over the seam, ended right after the first step
// `stop` picks; it fails when the start never takes such a step.
void StopAStart(bool links, const std::function<bool(const std::string&, std::string_view)>& stop) {
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    Seam seam;
    seam.links = links;
    seam.after = [&stop](const std::string& step, std::string_view p, std::string_view) {
      if (stop(step, p)) ::_exit(42);
    };
    plat::ScopedFiles use(&seam);
    CPlayerFiles files;
    Start(files);
    return 0;
  });
  ASSERT_TRUE(end.finished);
  ASSERT_EQ(end.exitCode, 42) << "the start did not reach the step";
}

class PlayerFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("save");
    Put(kFile, "as read");
    Put("save/b.dat", "b as read");
  }
  kvrtest::CardEnv env;
  Seam seam;
  plat::ScopedFiles use{&seam};
};

// 1. A kept name another program takes between the choice and the keeping is
// never replaced: where the link fails on it the file is not moved over it.
// (Where names are swapped, the kept name is never linked or moved to.)
TEST_F(PlayerFilesTest, AKeptNameTakenMeanwhileIsNeverReplaced) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "no links");
    Put(kFile, "as read");
    std::filesystem::remove(Native(kAside));
    CPlayerFiles files;
    Start(files);
    Put(kFile, "another's, 600 bytes");
    // The kept name is taken on the way of a disk without the swap.
    seam.exchange = false;
    seam.links = links;
    seam.before = [](const std::string& step, std::string_view, std::string_view b) {
      if (step == "link" && b == kAside) Put(kAside, "a third program's");
    };
    env.boxes.shown.clear();
    EXPECT_FALSE(files.Save(Edit(files)));
    seam.before = nullptr;
    EXPECT_EQ(Read(kAside), "a third program's");
    EXPECT_EQ(Read(kFile), "another's, 600 bytes");
    EXPECT_NE(env.BoxTexts().find(kFile + kCannotKeep), std::string::npos) << env.BoxTexts();
    EXPECT_EQ(env.BoxTexts().find("に保管しました"), std::string::npos) << env.BoxTexts();
  }
}

// 2. Another program's write after the save looked at the file and before its
// rename is kept and named, with the swap and, where there is none, by a look
// right before the rename.
TEST_F(PlayerFilesTest, AnothersWriteDuringTheSaveIsKept) {
  for (const bool exchange : {true, false}) {
    SCOPED_TRACE(exchange ? "exchange" : "no exchange");
    Put(kFile, "as read");
    std::filesystem::remove(Native(kAside));
    CPlayerFiles files;
    Start(files);
    seam.exchange = exchange;
    // After the save's look, while it writes its new file beside: as cp writes, into the file.
    seam.before = [](const std::string& step, std::string_view a, std::string_view) {
      if (step == "write" && a.starts_with(kFile + ".")) Put(kFile, "cp's bytes");
    };
    env.boxes.shown.clear();
    EXPECT_TRUE(files.Save(Edit(files)));
    seam.before = nullptr;
    EXPECT_EQ(Read(kFile), "the player's edit");
    EXPECT_EQ(Read(kAside), "cp's bytes");
    EXPECT_NE(env.BoxTexts().find(KeptLine(kFile, kAside)), std::string::npos) << env.BoxTexts();
  }
}

// 3. Where the journal cannot take the kept name's line, nothing is kept aside
// and the file is not replaced; the box says which and why. No kill can then
// leave a kept file that nothing names.
struct UnnotedRow {
  const char* name;
  bool noLock = false, unwritable = false, full = false;
};

class Unnoted : public ::testing::TestWithParam<UnnotedRow> {};

TEST_P(Unnoted, TheFileIsNotReplacedAndTheBoxSaysWhy) {
  const UnnotedRow& r = GetParam();
  kvrtest::CardEnv env;
  Seam seam;
  plat::ScopedFiles use(&seam);
  std::filesystem::create_directories("save");
  Put(kFile, "as read");
  Put("save/b.dat", "b");
  CPlayerFiles files;
  Start(files);
  Put(kFile, "another's");
  std::string journal;
  if (r.full) {
    CSaveJournal j;
    j.SetFiles(kPaths);
    for (int n = 0; journal.size() + 40 < j.Bound(); ++n) journal += "note " + std::to_string(n) + "\n";
    journal.resize(j.Bound() - 10, 'x');
    Put(kJournal, journal);
  }
  seam.lock = !r.noLock;
  if (r.unwritable) seam.refuseWrites = kJournal;
  env.boxes.shown.clear();
  EXPECT_FALSE(files.Save(Edit(files)));
  EXPECT_EQ(Read(kFile), "another's");
  EXPECT_FALSE(There(kAside));
  EXPECT_EQ(env.BoxTexts(), "セーブデータの保存に失敗しました！\n" + kFile +
                                "\n元のファイルはそのまま残っています。\n" + kFile + kUnnoted + "|");
  if (r.full) {
    EXPECT_EQ(Read(kJournal), journal);
  }
}

const UnnotedRow kUnnotedRows[] = {
    {.name = "NoLock", .noLock = true},
    {.name = "JournalUnwritable", .unwritable = true},
    {.name = "JournalFull", .full = true},
};

INSTANTIATE_TEST_SUITE_P(EachWay, Unnoted, ::testing::ValuesIn(kUnnotedRows),
                         [](const ::testing::TestParamInfo<UnnotedRow>& p) {
                           return std::string(p.param.name);
                         });

// 4. A kept name that is a second name of its file keeps nothing: a start names
// it kept neither without the lock (which cannot remove it) nor with it.
TEST_F(PlayerFilesTest, ASecondNameIsNeverCalledKept) {
  ASSERT_EQ(::link("save/a.dat", "save/a.dat.unread"), 0);
  Put(kJournal, "aside " + kAside + "\n");
  for (const bool lock : {false, true}) {
    SCOPED_TRACE(lock ? "lock" : "no lock");
    seam.lock = lock;
    CPlayerFiles files;
    Start(files);
    EXPECT_TRUE(files.KeptNotes().empty()) << files.KeptNotes()[0];
    EXPECT_EQ(There(kAside), !lock);
  }
  EXPECT_FALSE(There(kJournal));
}

// 5. A start keeps an unusable journal aside in one step with the new journal
// that names it: stopped at any step, the next start names the old journal once,
// and no kept name is left unnamed.
struct JournalRow {
  const char* name;
  bool folder;  // else a FIFO
  bool links;
  const char* stopAt;  // the step the first start is stopped right after
};

class UnusableJournal : public ::testing::TestWithParam<JournalRow> {};

TEST_P(UnusableJournal, KeptAsideIsNamedWhereverTheStartStops) {
  const JournalRow& r = GetParam();
  kvrtest::CardEnv env;
  std::filesystem::create_directories("save");
  if (r.folder) {
    std::filesystem::create_directories("save/journal.txt/inside");
  } else {
    ASSERT_EQ(::mkfifo("save/journal.txt", 0644), 0);
  }
  ASSERT_NO_FATAL_FAILURE(
      StopAStart(r.links, [&r](const std::string& step, std::string_view) { return step == r.stopAt; }));
  Seam seam;
  seam.links = r.links;
  plat::ScopedFiles use(&seam);
  CPlayerFiles files;
  files.SetPaths(kPaths);
  files.BeginStart();
  const std::vector<std::string> notes = files.StartNotes();
  files.EndStart();
  std::vector<std::string> kept = notes;
  kept.insert(kept.end(), files.KeptNotes().begin(), files.KeptNotes().end());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0], KeptLine(kJournal, kJournal + ".unread"));
  EXPECT_EQ(std::filesystem::is_directory("save/journal.txt.unread"), r.folder);
  EXPECT_FALSE(There(kJournal + ".unread2"));
}

const JournalRow kJournalRows[] = {
    {.name = "FolderAfterItsNewJournal", .folder = true, .links = true, .stopAt = "noreplace"},
    {.name = "FolderAfterTheSwap", .folder = true, .links = true, .stopAt = "exchange"},
    {.name = "FifoWithoutLinksAfterItsNewJournal", .folder = false, .links = false, .stopAt = "noreplace"},
    {.name = "FifoAfterTheLink", .folder = false, .links = true, .stopAt = "link"},
};

INSTANTIATE_TEST_SUITE_P(EachStop, UnusableJournal, ::testing::ValuesIn(kJournalRows),
                         [](const ::testing::TestParamInfo<JournalRow>& p) {
                           return std::string(p.param.name);
                         });

// 6. Where links and the swap are refused, a save stopped between moving the file to its kept
// name and renaming the new file in leaves the file absent; the next start puts
// it back, replacing nothing, and names nothing.
TEST_F(PlayerFilesTest, ASaveStoppedAfterItsMoveIsUndoneByTheNextStart) {
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    Seam stopped;
    stopped.links = false;
    stopped.exchange = false;
    stopped.after = [](const std::string& step, std::string_view a, std::string_view b) {
      if (step == "noreplace" && a == kFile && b == kAside) ::_exit(42);
    };
    plat::ScopedFiles useStopped(&stopped);
    CPlayerFiles files;
    Start(files);
    files.KeepAsideWhenReplaced(0, " note");
    files.Save(Edit(files));
    return 0;
  });
  ASSERT_TRUE(end.finished);
  ASSERT_EQ(end.exitCode, 42) << "the save did not reach the step";
  ASSERT_FALSE(There(kFile));
  seam.links = false;
  seam.exchange = false;
  CPlayerFiles files;
  Start(files);
  EXPECT_EQ(Read(kFile), "as read");
  EXPECT_FALSE(There(kAside));
  EXPECT_TRUE(files.KeptNotes().empty());
  EXPECT_FALSE(There(kJournal));
  EXPECT_TRUE(env.Logged("is put back as " + kFile));
}

// 7. Every step the rule builds on (a rename, a swap, a link, the removal of the
// journal or of a kept name) is synced to disk before the next one is taken.
TEST_F(PlayerFilesTest, EveryRenameIsSyncedBeforeTheNextStep) {
  for (const bool links : {true, false})
    for (const bool exchange : {true, false}) {
      SCOPED_TRACE(std::string(links ? "links" : "no links") + (exchange ? ", swap" : ", no swap"));
      seam.links = links;
      seam.exchange = exchange;
      for (const char* p : {"save/a.dat.unread", "save/a.dat.unread2"}) std::filesystem::remove(p);
      Put(kFile, "as read");
      std::filesystem::remove(Native(kAside));
      CPlayerFiles files;
      Start(files);
      files.KeepAsideWhenReplaced(0, " note");
      seam.steps.clear();
      ASSERT_TRUE(files.Save(Edit(files, "edit one")));
      ASSERT_TRUE(files.Save(Edit(files, "edit two")));
      std::string pending;
      for (const std::string& step : seam.steps) {
        const bool changes = step.starts_with("rename ") || step.starts_with("noreplace ") ||
                             step.starts_with("exchange ") || step.starts_with("link ") ||
                             step.starts_with("remove " + kJournal) || step.starts_with("remove " + kAside);
        if (step.starts_with("sync ")) pending.clear();
        if (!changes) continue;
        EXPECT_EQ(pending, "") << "not synced before " << step;
        // A failed or refused step (a link where links are refused) changes nothing.
        pending =
            (step.starts_with("link ") && !links) || (step.starts_with("exchange ") && !exchange) ? "" : step;
      }
      EXPECT_EQ(pending, "");
      EXPECT_EQ(Read(kFile), "edit two");
      EXPECT_EQ(Read(kAside), "as read");
    }
}

// The game's other writers of a player file go through the rule: another copy's
// bytes on disk are kept aside and named, as a save keeps them.
TEST(OtherWriters, KeepAnotherCopysBytesAside) {
  kvrtest::CardEnv env;
  struct Row {
    const char* file;
    std::function<bool()> write;
  };
  CCardCollection collection;
  CDeckEntry deck;
  deck.Clear();
  const Row rows[] = {
      {"save\\save_basic.dat", [&] { return collection.WriteSaveData(1); }},
      {"save\\basic\\pt_deck4.dat", [&] { return deck.SaveSlot(3, 1, 1); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    std::filesystem::create_directories("save/basic");
    Put(r.file, "another copy's bytes");
    env.boxes.shown.clear();
    ASSERT_TRUE(r.write());
    EXPECT_EQ(Read(std::string(r.file) + ".unread"), "another copy's bytes");
    EXPECT_NE(Read(r.file), "another copy's bytes");
    EXPECT_EQ(env.BoxTexts(), "上書きする前に保管したファイルがあります！\n" +
                                  KeptLine(r.file, std::string(r.file) + ".unread") + "|");
    // Written again with the same bytes: nothing to keep.
    env.boxes.shown.clear();
    ASSERT_TRUE(r.write());
    EXPECT_EQ(env.BoxTexts(), "");
    EXPECT_FALSE(There(std::string(r.file) + ".unread2"));
  }
}

// ---- The steps of a save where names are swapped.

// What is at the journal, the file and its first kept name: "-" for nothing.
std::string State() {
  auto at = [](const std::string& p) { return There(p) ? Read(p) : std::string("-"); };
  return at(kJournal) + "|" + at(kFile) + "|" + at(kAside);
}

// 8. Under the lock the new file is given its marked temporary name and swapped
// in, each step synced; what came out is removed when it is this copy's own,
// with no line in the journal, and when it is not, its kept name is noted before
// anything is at it, and it is moved there and named. What is at each name after
// every step is this.
TEST_F(PlayerFilesTest, TheSwapNotesTheKeptNameFirstAndSyncsEachStep) {
  const std::string noted = "aside " + kAside + "\n";
  struct Row {
    const char* name;
    const char* before;  // at the file when the save looks at it
    std::vector<std::string> steps;
    std::vector<std::string> states;  // after each step that changes a name
  };
  // Plain makes the temporary and its marked name alike.
  const std::string tmp = "save\\a.dat.tmp", jtmp = "save\\journal.txt.tmp";
  const Row rows[] = {
      {"own",
       "as read",
       {"read " + kJournal, "read " + kFile, "read save\\b.dat", "write " + tmp,
        "noreplace " + tmp + " " + tmp, "sync " + kFile, "exchange " + tmp + " " + kFile, "sync " + kFile,
        "read " + tmp, "remove " + tmp, "sync " + tmp},
       {"-|as read|-", "-|the player's edit|-", "-|the player's edit|-"}},
      {"another's",
       "another's",
       {"read " + kJournal, "read " + kFile, "read save\\b.dat", "write " + tmp,
        "noreplace " + tmp + " " + tmp, "sync " + kFile, "exchange " + tmp + " " + kFile, "sync " + kFile,
        "read " + tmp, "write " + jtmp, "rename " + jtmp + " " + kJournal, "sync " + kJournal,
        "noreplace " + tmp + " " + kAside, "sync " + kAside, "read " + kJournal, "remove " + kJournal,
        "sync " + kJournal},
       {"-|another's|-", "-|the player's edit|-", noted + "|the player's edit|-",
        noted + "|the player's edit|another's", "-|the player's edit|another's"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Put(kFile, "as read");
    std::filesystem::remove(Native(kAside));
    CPlayerFiles files;
    Start(files);
    Put(kFile, r.before);
    std::vector<std::string> states;
    seam.after = [&](const std::string& step, std::string_view, std::string_view) {
      if (step != "read" && step != "write") states.push_back(State());
    };
    seam.steps.clear();
    env.boxes.shown.clear();
    EXPECT_TRUE(files.Save(Edit(files)));
    seam.after = nullptr;
    std::vector<std::string> steps;
    for (const std::string& step : seam.steps) steps.push_back(Plain(step));
    EXPECT_EQ(steps, r.steps);
    EXPECT_EQ(states, r.states);
    EXPECT_EQ(env.BoxTexts(),
              std::string(r.before) == "as read"
                  ? ""
                  : "上書きする前に保管したファイルがあります！\n" + KeptLine(kFile, kAside) + "|");
  }
}

// 9. A swap refused on the way leaves nothing the save did not write at a kept
// name, drops its line, and the save goes on by the look before the rename.
TEST_F(PlayerFilesTest, ARefusedSwapStepLeavesTheKeptNameAsItWas) {
  struct Row {
    const char* name;
    // A third program takes the kept name before this step (on the kept name, where
    // it names one): the swap of an own file, or the move to the kept name.
    const char* takeKeptName;
    bool exchange;
    const char* disk;   // at the file when the save looks at it
    const char* file;   // after the save
    const char* aside;  // at the first kept name after the save
    const char* aside2;
    bool written;
  };
  const Row rows[] = {
      {"kept name taken, own file", "exchange", true, "as read", "the player's edit", "a third program's",
       "-", true},
      {"kept name taken, another's file", "noreplace", true, "another's", "the player's edit",
       "a third program's", "another's", true},
      {"no swap, own file", nullptr, false, "as read", "the player's edit", "-", "-", true},
      {"no swap, another's file", nullptr, false, "another's", "the player's edit", "another's", "-", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const char* p : {"save/a.dat.unread", "save/a.dat.unread2"}) std::filesystem::remove(p);
    Put(kFile, "as read");
    CPlayerFiles files;
    Start(files);
    Put(kFile, r.disk);
    seam.exchange = r.exchange;
    seam.before = [&](const std::string& step, std::string_view, std::string_view b) {
      if (r.takeKeptName && step == r.takeKeptName && (step != "noreplace" || b == kAside))
        Put(kAside, "a third program's");
    };
    EXPECT_EQ(files.Save(Edit(files)), r.written);
    seam.before = nullptr;
    auto at = [](const std::string& p) { return There(p) ? Read(p) : std::string("-"); };
    EXPECT_EQ(at(kFile), r.file);
    EXPECT_EQ(at(kAside), r.aside);
    EXPECT_EQ(at(kAside + "2"), r.aside2);
    EXPECT_FALSE(There(kJournal)) << Read(kJournal);
    for (const auto& e : std::filesystem::directory_iterator("save"))
      EXPECT_FALSE(e.path().string().ends_with(".tmp")) << e.path();
  }
}

// ---- The journal a start keeps aside.

// 10. A journal one byte past the bound is not the game's and is kept aside
// whole; one at the bound is used. A kept name of the journal holding exactly the
// new journal a stopped start made there is that start's own and removed; one
// that differs by a byte is another's, kept as it is, and the journal goes to the
// next kept name.
TEST_F(PlayerFilesTest, AStartKeepsAsideOnlyJournalsThatAreNotItsOwn) {
  CSaveJournal bound;
  bound.SetFiles(kPaths);
  const std::string own = "aside " + kJournal + ".unread\n";
  struct Row {
    const char* name;
    std::size_t journalSize;
    const char* atKeptName;  // nullptr: nothing there
    bool keptAside;          // the journal is kept aside, under
    const char* keptAs;
  };
  const std::string longer = own + "x", shorter = own.substr(0, own.size() - 1),
                    crlf = own.substr(0, own.size() - 1) + "\r\n";
  const std::string other = "aside " + kJournal + ".unread2\n", twice = own + own, shape = own + "note\n";
  const Row rows[] = {
      {"at the bound", bound.Bound(), nullptr, false, nullptr},
      {"a byte past the bound", bound.Bound() + 1, nullptr, true, ".unread"},
      {"a stopped start's own", bound.Bound() + 1, own.c_str(), true, ".unread"},
      {"a byte longer", bound.Bound() + 1, longer.c_str(), true, ".unread2"},
      {"a byte shorter", bound.Bound() + 1, shorter.c_str(), true, ".unread2"},
      {"another line end", bound.Bound() + 1, crlf.c_str(), true, ".unread2"},
      {"another kept name", bound.Bound() + 1, other.c_str(), true, ".unread2"},
      {"its line twice", bound.Bound() + 1, twice.c_str(), true, ".unread2"},
      {"a line of another shape", bound.Bound() + 1, shape.c_str(), true, ".unread2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const auto& e : std::filesystem::directory_iterator("save"))
      if (e.path().filename().string().starts_with("journal")) std::filesystem::remove_all(e.path());
    std::string journal;
    while (journal.size() < r.journalSize) journal += "note " + std::to_string(journal.size()) + "\n";
    journal.resize(r.journalSize - 1);
    journal += "\n";
    Put(kJournal, journal);
    if (r.atKeptName) Put(kJournal + ".unread", r.atKeptName);
    CPlayerFiles files;
    Start(files);
    if (!r.keptAside) {
      EXPECT_TRUE(files.StartNotes().empty());
      EXPECT_EQ(Read(kJournal), journal);
      EXPECT_FALSE(There(kJournal + ".unread"));
      continue;
    }
    const std::string kept = kJournal + r.keptAs;
    EXPECT_EQ(files.StartNotes(), std::vector<std::string>{KeptLine(kJournal, kept)});
    EXPECT_EQ(Read(kept), journal);
    if (r.atKeptName && std::string(r.keptAs) != ".unread") {
      EXPECT_EQ(Read(kJournal + ".unread"), r.atKeptName);
    }
    EXPECT_EQ(Read(kJournal), "aside " + kept + "\n");
  }
}

// ---- A stop after every step of a save, with another program's write before it.

enum class Theirs { InPlace, OwnFile };
enum class Journal { Usual, NearItsBound, Unwritable };

struct StopRow {
  const char* name;
  bool exchange, links;
  Theirs theirs;
  Journal journal = Journal::Usual;
};

// Every box of the stopped copy, written down as it is shown.
class BoxesToFile : public plat::MessageBoxes {
 public:
  plat::BoxAnswer Show(const std::string& text, const std::string&, plat::BoxIcon,
                       plat::BoxButtons) override {
    Put("boxes.txt", (There("boxes.txt") ? Read("boxes.txt") : std::string()) + text + "|");
    return plat::BoxAnswer::Ok;
  }
};

// A copy that starts over the seam and then runs `save`, in a child process that
// the save may end; its boxes are written to boxes.txt. It ends 0 when the save returns.
kvrtest::ChildEnd SaveInAChild(Seam& seam, const std::function<void(CPlayerFiles&)>& save) {
  return kvrtest::RunChild([&] {
    plat::ScopedFiles use(&seam);
    BoxesToFile boxes;
    plat::ScopedMessageBoxes useBoxes(&boxes);
    CPlayerFiles files;
    Start(files);
    save(files);
    return 0;
  });
}

// How often each kept name of a.dat and b.dat is named in `text`.
void CountNamed(const std::string& text, std::map<std::string, int>& named) {
  for (const std::string& file : kPaths)
    for (int n = 1; n <= 3; ++n) {
      const std::string aside = file + kAsideMark + (n == 1 ? "" : std::to_string(n));
      const std::string line = KeptLine(file, aside);
      for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++named[aside];
    }
}

class EveryStop : public ::testing::TestWithParam<StopRow> {};

TEST_P(EveryStop, LosesNothingAnotherProgramWrote) {
  const StopRow& r = GetParam();
  const std::string theirs = "another program's bytes";
  bool finished = false;
  for (int k = 1; !finished && k < 200; ++k) {
    SCOPED_TRACE("stopped after step " + std::to_string(k));
    kvrtest::CardEnv env;
    std::filesystem::create_directories("save");
    Put(kFile, "as read");
    Put("save/b.dat", "b as read");
    std::string journal;
    if (r.journal == Journal::NearItsBound) {
      CSaveJournal j;
      j.SetFiles(kPaths);
      journal.assign(j.Bound() - 20, 'x');
      journal += "\n";
      Put(kJournal, journal);
    }
    Seam seam;
    seam.exchange = r.exchange;
    seam.links = r.links;
    const kvrtest::ChildEnd end = SaveInAChild(seam, [&](CPlayerFiles& files) {
      if (r.journal == Journal::Unwritable) seam.refuseWrites = kJournal;
      int step = 0;
      seam.around = [&](bool after) {
        if (!after && ++step == k) {
          if (r.theirs == Theirs::InPlace) {
            Put(kFile, theirs);
          } else {
            Put("save/theirs", theirs);
            std::filesystem::rename("save/theirs", Native(kFile));
          }
        }
        if (after && step == k) {
          Put("step.txt", Plain(seam.steps.back()));
          ::_exit(42);
        }
      };
      files.Save(Edit(files));
    });
    ASSERT_TRUE(end.finished);
    ASSERT_TRUE(end.exitCode == 42 || end.exitCode == 0) << end.exitCode;
    finished = end.exitCode == 0;
    std::map<std::string, int> named;
    if (There("boxes.txt")) CountNamed(Read("boxes.txt"), named);
    const std::map<std::string, int> namedBeforeTheStop = named;
    const std::string stoppedAfter = There("step.txt") ? Read("step.txt") : std::string();
    seam.refuseWrites.clear();
    plat::ScopedFiles use(&seam);
    CPlayerFiles files;
    Start(files);
    for (const auto& notes : {files.StartNotes(), files.KeptNotes()})
      for (const std::string& line : notes) CountNamed(line, named);
    std::vector<std::string> holders;
    for (const auto& e : std::filesystem::directory_iterator("save")) {
      const std::string name = e.path().filename().string();
      EXPECT_FALSE(name.ends_with(".tmp")) << name;
      if (e.is_regular_file() && Read("save/" + name) == theirs) holders.push_back("save\\" + name);
    }
    // Their bytes are at the file, or at a kept name that a box names; a stop
    // before they were written leaves nothing of theirs to lose. Without the
    // swap, a write between the last look and the rename is not seen.
    const bool unseen =
        (!r.exchange || r.journal != Journal::Usual) && stoppedAfter == "rename save\\a.dat.tmp " + kFile;
    if (!finished && !unseen) {
      ASSERT_EQ(holders.size(), 1u) << stoppedAfter;
      if (holders[0] != kFile) {
        EXPECT_GE(named[holders[0]], 1) << holders[0];
      }
    }
    const std::string now = Read(kFile);
    EXPECT_TRUE(now == "as read" || now == "the player's edit" || now == theirs) << now;
    EXPECT_EQ(Read("save/b.dat"), "b as read");
    for (const std::string& file : kPaths) {
      for (const std::string& aside : TakenAsideNames(file)) {
        const int times = named[aside];
        EXPECT_TRUE(times == 1 || (times == 2 && namedBeforeTheStop.contains(aside)))
            << aside << " named " << times << " times";
      }
    }
    if (r.journal == Journal::NearItsBound) {
      EXPECT_EQ(Read(kJournal), journal);
    }
  }
  EXPECT_TRUE(finished) << "the save never ended";
}

const StopRow kStopRows[] = {
    {.name = "SwapInPlace", .exchange = true, .links = true, .theirs = Theirs::InPlace},
    {.name = "SwapOwnFile", .exchange = true, .links = true, .theirs = Theirs::OwnFile},
    {.name = "SwapWithoutLinksInPlace", .exchange = true, .links = false, .theirs = Theirs::InPlace},
    {.name = "SwapWithoutLinksOwnFile", .exchange = true, .links = false, .theirs = Theirs::OwnFile},
    {.name = "LinksInPlace", .exchange = false, .links = true, .theirs = Theirs::InPlace},
    {.name = "LinksOwnFile", .exchange = false, .links = true, .theirs = Theirs::OwnFile},
    {.name = "MoveInPlace", .exchange = false, .links = false, .theirs = Theirs::InPlace},
    {.name = "MoveOwnFile", .exchange = false, .links = false, .theirs = Theirs::OwnFile},
    {.name = "JournalNearItsBound",
     .exchange = true,
     .links = true,
     .theirs = Theirs::InPlace,
     .journal = Journal::NearItsBound},
    {.name = "JournalUnwritable",
     .exchange = true,
     .links = true,
     .theirs = Theirs::OwnFile,
     .journal = Journal::Unwritable},
};

INSTANTIATE_TEST_SUITE_P(EachDisk, EveryStop, ::testing::ValuesIn(kStopRows),
                         [](const ::testing::TestParamInfo<StopRow>& p) {
                           return std::string(p.param.name);
                         });

// ---- A save stopped after every step, with no other program's write during it.

// The kept names the lines of `text` (boxes ended by '|') name, each with its
// file: "<file> は <kept> に保管しました。".
std::vector<std::pair<std::string, std::string>> KeptLines(const std::string& text) {
  const std::string before = " は ", after = " に保管しました。";
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t end = text.find(after); end != std::string::npos; end = text.find(after, end + 1)) {
    const std::size_t mid = text.rfind(before, end);
    const std::size_t start = text.find_last_of("\n|", mid);
    out.emplace_back(text.substr(start == std::string::npos ? 0 : start + 1, mid - (start + 1)),
                     text.substr(mid + before.size(), end - mid - before.size()));
  }
  return out;
}

struct OwnStopRow {
  const char* name;
  bool exchange, links, noReplace;
  bool twoFiles = false;  // b.dat is edited too
  bool theirs = false;    // a.dat holds another program's file before the save looks at it
};

class StoppedSave : public ::testing::TestWithParam<OwnStopRow> {};

// Of only this copy's bytes, a stop at any step leaves no kept file, no
// temporary and no journal, and no box; where a.dat held another program's bytes,
// every line of every box that names a kept file names one that holds them. A
// save after the next start goes through alike.
TEST_P(StoppedSave, LeavesNothingOfItsOwnAndNoFalseBox) {
  const OwnStopRow& r = GetParam();
  const std::string theirs = "another program's bytes";
  const std::string edit = "the player's edit", bEdit = "b's edit";
  auto edits = [&](const CPlayerFiles& files, const std::string& a, const std::string& b) {
    return std::vector<GameBytes>{GameBytes{B(a)}, GameBytes{r.twoFiles ? B(b) : files.Unchanged(1)}};
  };
  bool finished = false;
  for (int k = 1; !finished && k < 200; ++k) {
    SCOPED_TRACE("stopped after step " + std::to_string(k));
    kvrtest::CardEnv env;
    std::filesystem::create_directories("save");
    Put(kFile, "as read");
    Put("save/b.dat", "b as read");
    Seam seam;
    seam.exchange = r.exchange;
    seam.links = r.links;
    seam.noReplace = r.noReplace;
    const kvrtest::ChildEnd end = SaveInAChild(seam, [&](CPlayerFiles& files) {
      if (r.theirs) Put(kFile, theirs);
      int step = 0;
      seam.around = [&](bool after) {
        if (after && ++step == k) {
          Put("step.txt", Plain(seam.steps.back()));
          ::_exit(42);
        }
      };
      files.Save(edits(files, edit, bEdit));
    });
    ASSERT_TRUE(end.finished);
    ASSERT_TRUE(end.exitCode == 42 || end.exitCode == 0) << end.exitCode;
    finished = end.exitCode == 0;
    SCOPED_TRACE(There("step.txt") ? Read("step.txt") : std::string("not stopped"));
    std::string boxes = There("boxes.txt") ? Read("boxes.txt") : std::string();
    plat::ScopedFiles use(&seam);
    CPlayerFiles files;
    Start(files);
    for (const auto& notes : {files.StartNotes(), files.KeptNotes()})
      for (const std::string& line : notes) boxes += line + "\n";
    const std::string a = Read(kFile), b = Read("save/b.dat");
    EXPECT_TRUE(a == (r.theirs ? theirs : "as read") || a == edit) << a;
    EXPECT_TRUE(b == "b as read" || (r.twoFiles && b == bEdit)) << b;
    const std::vector<std::string> names = Names();
    if (!r.theirs) {
      EXPECT_EQ(boxes, "");
      EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.dat"}));
    } else {
      for (const auto& [file, kept] : KeptLines(boxes)) {
        EXPECT_EQ(file, kFile);
        EXPECT_EQ(Read(kept), theirs) << kept << " is named kept but does not hold their bytes";
      }
      // Their bytes are at the file, or at a kept name a box names.
      if (a != theirs) {
        const auto lines = KeptLines(boxes);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
          return Read(l.second) == theirs;
        })) << boxes;
      }
      for (const std::string& name : names)
        EXPECT_TRUE(name == "a.dat" || name == "b.dat" || name == "journal.txt" ||
                    KeptFileOf("save\\" + name) == kFile)
            << name;
    }
    // And the next save, with the copy's bytes as read at that start.
    env.boxes.shown.clear();
    EXPECT_TRUE(files.Save(edits(files, "a second edit", "b's second edit")));
    EXPECT_EQ(Read(kFile), "a second edit");
    EXPECT_EQ(env.BoxTexts(), "");
    for (const std::string& name : Names()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
  EXPECT_TRUE(finished) << "the save never ended";
}

const OwnStopRow kOwnStops[] = {
    {.name = "Swap", .exchange = true, .links = true, .noReplace = true},
    {.name = "SwapWithoutLinks", .exchange = true, .links = false, .noReplace = true},
    {.name = "Links", .exchange = false, .links = true, .noReplace = true},
    {.name = "Move", .exchange = false, .links = false, .noReplace = true},
    {.name = "NoRenameFlags", .exchange = false, .links = true, .noReplace = false},
    {.name = "SwapTwoFiles", .exchange = true, .links = true, .noReplace = true, .twoFiles = true},
    {.name = "MoveTwoFiles", .exchange = false, .links = false, .noReplace = true, .twoFiles = true},
    {.name = "SwapOverTheirs", .exchange = true, .links = true, .noReplace = true, .theirs = true},
    {.name = "SwapWithoutLinksOverTheirs",
     .exchange = true,
     .links = false,
     .noReplace = true,
     .theirs = true},
    {.name = "LinksOverTheirs", .exchange = false, .links = true, .noReplace = true, .theirs = true},
    {.name = "MoveOverTheirs", .exchange = false, .links = false, .noReplace = true, .theirs = true},
};

INSTANTIATE_TEST_SUITE_P(EachDisk, StoppedSave, ::testing::ValuesIn(kOwnStops),
                         [](const ::testing::TestParamInfo<OwnStopRow>& p) {
                           return std::string(p.param.name);
                         });

// ---- The start's own temporaries, and a journal it cannot use.

// A start stopped right after it opened the new journal that replaces one it
// cannot use leaves no temporary once the next start is through, and the old
// journal is named once.
TEST(UnusableJournalStopped, AfterItsNewJournalIsOpenedLeavesNoTemporary) {
  struct Row {
    const char* name;
    const char* journal;  // "folder", "fifo" or "long"
  };
  const Row rows[] = {{"a folder", "folder"}, {"a FIFO", "fifo"}, {"too long", "long"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kvrtest::CardEnv env;
    std::filesystem::create_directories("save");
    const std::string journal = r.journal;
    if (journal == "folder") std::filesystem::create_directories("save/journal.txt/inside");
    if (journal == "fifo") {
      ASSERT_EQ(::mkfifo("save/journal.txt", 0644), 0);
    }
    if (journal == "long") {
      CSaveJournal j;
      j.SetFiles(kPaths);
      Put(kJournal, std::string(j.Bound() + 1, '\n'));
    }
    ASSERT_NO_FATAL_FAILURE(StopAStart(false, [](const std::string& step, std::string_view p) {
      return step == "write" && p.starts_with(kJournal);
    }));
    Seam seam;
    seam.links = false;
    plat::ScopedFiles use(&seam);
    CPlayerFiles files;
    Start(files);
    for (const std::string& name : Names()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
    EXPECT_EQ(files.StartNotes(), std::vector<std::string>{KeptLine(kJournal, kJournal + ".unread")});
  }
}

// A journal that cannot be read for a moment is the game's: the start leaves it
// as it is and keeps nothing aside; a start that can read it names its kept files.
class JournalReadRefused : public PlayerFilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JournalReadRefused, IsLeftAsItIsAndNamedAtTheNextStart) {
  const bool partWay = GetParam();
  Put(kAside, "kept by an earlier run");
  const std::string journal = "aside " + kAside + "\n";
  Put(kJournal, journal);
  seam.refuseReads = kJournal;
  seam.readsRefused = 1;
  seam.readsFailPartWay = partWay;
  CPlayerFiles first;
  Start(first);
  EXPECT_TRUE(first.StartNotes().empty()) << first.StartNotes()[0];
  EXPECT_TRUE(first.KeptNotes().empty()) << first.KeptNotes()[0];
  EXPECT_EQ(Read(kJournal), journal);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.dat", "a.dat.unread", "b.dat", "journal.txt"}));
  EXPECT_EQ(seam.readsRefused, 0);
  CPlayerFiles next;
  Start(next);
  EXPECT_TRUE(next.StartNotes().empty());
  EXPECT_EQ(next.KeptNotes(), std::vector<std::string>{KeptLine(kFile, kAside)});
}

INSTANTIATE_TEST_SUITE_P(OpenRefusedOrFailsPartWay, JournalReadRefused, ::testing::Bool());

// A file a save replaces, or what a swap took out of it, that cannot be read for a
// moment is not another's: a look that fails is taken again; one that fails twice
// leaves the file as it is, said as such, or what came out under its marked name,
// which a start that can read it removes without a word. Nothing is ever kept.
struct UnreadRow {
  const char* name;
  bool exchange, links;
  bool swapped;     // the reads refused are of what the swap took out, else of the file
  int skip, times;  // reads of it let through first, then refused
  bool saved;       // a.dat holds the edit, else its old bytes and the box says so
  bool left;        // what came out is left under its marked name
};

void PrintTo(const UnreadRow& r, std::ostream* os) { *os << r.name; }

class UnreadForAMoment : public PlayerFilesTest, public ::testing::WithParamInterface<UnreadRow> {};

TEST_P(UnreadForAMoment, IsNeverKeptAsAnothers) {
  const UnreadRow& r = GetParam();
  seam.exchange = r.exchange;
  seam.links = r.links;
  auto isTarget = [&r](std::string_view p) {
    return r.swapped ? p.starts_with(kFile + ".") && p.ends_with(".tmp") : p == kFile;
  };
  // Refuses the reads of the target after the first `skip`, `times` of them.
  auto refuse = [&](int skip, int times) {
    int reads = 0;
    seam.gate = [=, &isTarget](const std::string& step, std::string_view a, std::string_view) mutable {
      if (step != "read" || !isTarget(a)) return Seam::Go::Do;
      ++reads;
      return reads > skip && reads <= skip + times ? Seam::Go::Refuse : Seam::Go::Do;
    };
  };
  // The names in save/, a marked temporary as "a.dat.tmp".
  auto names = [] {
    std::vector<std::string> out;
    for (std::string n : Names()) out.push_back(n.ends_with(".tmp") ? "a.dat.tmp" : n);
    return out;
  };
  const std::vector<std::string> plain{"a.dat", "b.dat"}, withLeft{"a.dat", "a.dat.tmp", "b.dat"};
  CPlayerFiles files;
  Start(files);
  refuse(r.skip, r.times);
  env.boxes.shown.clear();
  EXPECT_EQ(files.Save(Edit(files)), r.saved);
  seam.gate = nullptr;
  EXPECT_EQ(Read(kFile), r.saved ? "the player's edit" : "as read");
  EXPECT_EQ(env.BoxTexts(), r.saved ? std::string()
                                    : "セーブデータの保存に失敗しました！\n" + kFile +
                                          "\n元のファイルはそのまま残っています。|");
  EXPECT_EQ(names(), r.left ? withLeft : plain);
  if (r.left) {
    // A start that cannot read it either leaves it for a later one.
    refuse(0, 2);
    CPlayerFiles again;
    Start(again);
    seam.gate = nullptr;
    EXPECT_TRUE(again.StartNotes().empty()) << again.StartNotes()[0];
    EXPECT_TRUE(again.KeptNotes().empty()) << again.KeptNotes()[0];
    EXPECT_EQ(names(), withLeft);
  }
  CPlayerFiles next;
  Start(next);
  EXPECT_TRUE(next.StartNotes().empty()) << next.StartNotes()[0];
  EXPECT_TRUE(next.KeptNotes().empty()) << next.KeptNotes()[0];
  EXPECT_EQ(names(), plain);
  EXPECT_EQ(Read(kFile), r.saved ? "the player's edit" : "as read");
}

INSTANTIATE_TEST_SUITE_P(
    EachLook, UnreadForAMoment,
    ::testing::Values(
        // The save's look before it decides; where it fails twice, the one before the rename decides.
        UnreadRow{"FirstLookOnceLinks", false, true, false, 0, 1, true, false},
        UnreadRow{"FirstLookTwiceLinks", false, true, false, 0, 2, true, false},
        UnreadRow{"FirstLookTwiceSwap", true, true, false, 0, 2, true, false},
        UnreadRow{"EveryLookTwiceLinks", false, true, false, 0, 4, false, false},
        // The look right before the rename.
        UnreadRow{"LastLookOnceNeither", false, false, false, 1, 1, true, false},
        UnreadRow{"LastLookTwiceNeither", false, false, false, 1, 2, false, false},
        UnreadRow{"LastLookTwiceLinks", false, true, false, 1, 2, false, false},
        // What the swap took out.
        UnreadRow{"SwappedOutOnce", true, true, true, 0, 1, true, false},
        UnreadRow{"SwappedOutTwice", true, true, true, 0, 2, true, true}),
    [](const ::testing::TestParamInfo<UnreadRow>& p) { return p.param.name; });

// A start whose look at a file it has read is refused once looks again: the file
// stays its own, and the save that follows replaces it without a word.
TEST_F(PlayerFilesTest, AStartsLookRefusedOnceIsTakenAgain) {
  CPlayerFiles files;
  files.SetPaths(kPaths);
  files.BeginStart();
  const std::vector<std::uint8_t> read = B(Read(kFile));
  int reads = 0;
  seam.gate = [&reads](const std::string& step, std::string_view a, std::string_view) {
    return step == "read" && a == kFile && reads++ == 0 ? Seam::Go::Refuse : Seam::Go::Do;
  };
  files.Read(0, read, "read in part");
  seam.gate = nullptr;
  EXPECT_EQ(reads, 2);
  files.Read(1, B(Read(files.Path(1))));
  files.EndStart();
  EXPECT_TRUE(files.StartNotes().empty()) << files.StartNotes()[0];
  env.boxes.shown.clear();
  EXPECT_TRUE(files.Save(Edit(files)));
  EXPECT_EQ(env.BoxTexts(), "");
  EXPECT_EQ(Read(kFile), "the player's edit");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.dat", "b.dat"}));
}

// A journal that is not the game's (too long, or no regular file) and cannot be
// kept aside, every kept name of it being taken, is written over by no start and
// no save: a save that must note a name does not write its file.
class UnusableJournalWithEveryNameTaken : public PlayerFilesTest,
                                          public ::testing::WithParamInterface<bool> {};

TEST_P(UnusableJournalWithEveryNameTaken, IsNeverWrittenOver) {
  const bool fifo = GetParam();
  CSaveJournal bound;
  bound.SetFiles(kPaths);
  const std::string journal = std::string(bound.Bound() + 1, 'x');
  if (fifo) {
    ASSERT_EQ(::mkfifo("save/journal.txt", 0644), 0);
  } else {
    Put(kJournal, journal);
  }
  for (int n = 1; n <= kKeptNames; ++n)
    Put(kJournal + kAsideMark + (n == 1 ? std::string() : std::to_string(n)), "someone's");
  auto untouched = [&] {
    if (fifo) {
      EXPECT_TRUE(std::filesystem::is_fifo("save/journal.txt"));
    } else {
      EXPECT_EQ(Read(kJournal), journal);
    }
  };
  CPlayerFiles files;
  Start(files);
  untouched();
  EXPECT_TRUE(files.Save(Edit(files)));
  untouched();
  Put(kFile, "another's");
  env.boxes.shown.clear();
  EXPECT_FALSE(files.Save(Edit(files, "a second edit")));
  untouched();
  EXPECT_EQ(Read(kFile), "another's");
  EXPECT_NE(env.BoxTexts().find(kFile + kUnnoted), std::string::npos) << env.BoxTexts();
  CPlayerFiles next;
  Start(next);
  untouched();
  EXPECT_TRUE(env.Logged(kJournal + " cannot be used and could not be kept aside"));
}

INSTANTIATE_TEST_SUITE_P(TooLongOrFifo, UnusableJournalWithEveryNameTaken, ::testing::Bool());

// A kept name taken by a symbolic link to nothing is taken: the file goes to the
// next free name, the box says so, and the swap stays on for the next save.
TEST_F(PlayerFilesTest, ADanglingLinkAtAKeptNameIsPassedOver) {
  const std::string aside2 = kAside + "2", aside3 = kAside + "3";
  for (const bool exchange : {true, false})
    for (const bool links : {true, false}) {
      SCOPED_TRACE(std::string(exchange ? "swap" : "no swap") + (links ? ", links" : ", no links"));
      for (const auto& e : std::filesystem::directory_iterator("save")) std::filesystem::remove(e.path());
      Put(kFile, "as read");
      Put("save/b.dat", "b as read");
      ASSERT_EQ(::symlink("nothing-there", "save/a.dat.unread"), 0);
      seam.exchange = exchange;
      seam.links = links;
      CPlayerFiles files;
      Start(files);
      Put(kFile, "another's");
      env.boxes.shown.clear();
      EXPECT_TRUE(files.Save(Edit(files)));
      EXPECT_EQ(Read(aside2), "another's");
      EXPECT_EQ(Read(kFile), "the player's edit");
      EXPECT_TRUE(std::filesystem::is_symlink("save/a.dat.unread"));
      EXPECT_EQ(env.BoxTexts(),
                "上書きする前に保管したファイルがあります！\n" + KeptLine(kFile, aside2) + "|");
      Put(kFile, "a third program's");
      seam.steps.clear();
      env.boxes.shown.clear();
      EXPECT_TRUE(files.Save(Edit(files, "a second edit")));
      EXPECT_EQ(Read(aside3), "a third program's");
      const bool swapped = std::any_of(seam.steps.begin(), seam.steps.end(),
                                       [](const std::string& step) { return step.starts_with("exchange "); });
      EXPECT_EQ(swapped, exchange);
    }
}

// A journal write that no step waits on (the start's, the save's last, the one
// after a box) says in the log when the disk refuses it; the journal keeps its
// lines, so what they name is done again: here the kept file is named again.
TEST_F(PlayerFilesTest, ARefusedJournalWriteIsLoggedAndKeepsItsLines) {
  enum class At { Start, Forget, Save };
  const struct {
    const char* name;
    At at;
    std::string journal;
    std::string logged;
  } rows[] = {
      {"start", At::Start, "aside save\\a.dat.unread2\nstart save\\b.dat\n",
       "ERROR!! LoadForMode." + kJournal + " could not be written; it keeps the lines it had"},
      {"after the box", At::Forget, "aside save\\a.dat.unread\nstart save\\b.dat\n",
       "ERROR!! Init." + kJournal +
           " could not be written; the files it names are named again at the next start"},
      {"save", At::Save, "start save\\a.dat\nstart save\\b.dat\n",
       "ERROR!! SaveAll." + kJournal + " could not be written; it keeps the lines it had"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    seam.refuseWrites.clear();
    Put(kJournal, r.journal);
    if (r.at == At::Forget) Put(kAside, "kept by an earlier run");
    CPlayerFiles files;
    if (r.at == At::Start) seam.refuseWrites = kJournal;
    Start(files);
    seam.refuseWrites = kJournal;
    if (r.at == At::Forget) files.ForgetNamed("Init");
    if (r.at == At::Save) {
      EXPECT_TRUE(files.Save(Edit(files)));
    }
    EXPECT_TRUE(env.Logged(r.logged));
    EXPECT_EQ(Read(kJournal), r.journal);
    if (r.at != At::Forget) continue;
    seam.refuseWrites.clear();
    CPlayerFiles next;
    Start(next);
    EXPECT_EQ(next.KeptNotes(), std::vector<std::string>{KeptLine(kFile, kAside)});
  }
}

}  // namespace
