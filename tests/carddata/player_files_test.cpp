// The player files' rule, through the class and the file seam: what a save
// decides for one file from its facts alone, and the faults of keeping a file
// aside (a kept name taken meanwhile, another's write during the save, a journal
// that cannot note the name, a second name at an unlocked start, a journal kept
// aside at a stopped start, a save stopped between its move and its rename, and
// renames that are not synced).
#include "game/carddata/player_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/carddata/card_collection.h"
#include "game/carddata/deck_entry.h"
#include "tests/carddata/card_env.h"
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
  PlayerFile file;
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

// The disk with steps a test can refuse or act at: `before` and `after` run
// around every step with its name and paths.
class Seam : public plat::PosixFileSystem {
 public:
  bool links = true, lock = true, exchange = true, noReplace = true;
  // Files whose names start so cannot be made.
  std::string refuseWrites;
  std::vector<std::string> steps;
  std::function<void(const std::string&, std::string_view, std::string_view)> before, after;

  plat::File Open(std::string_view p, const char* mode) override {
    const std::string step = mode[0] == 'r' ? "read" : "write";
    Before(step, p);
    if (step == "write" && !refuseWrites.empty() && p.starts_with(refuseWrites)) return {};
    plat::File f = PosixFileSystem::Open(p, mode);
    After(step, p);
    return f;
  }
  bool Rename(std::string_view a, std::string_view b) override {
    Before("rename", a, b);
    const bool ok = PosixFileSystem::Rename(a, b);
    After("rename", a, b);
    return ok;
  }
  bool RenameNoReplace(std::string_view a, std::string_view b) override {
    Before("noreplace", a, b);
    const bool ok = noReplace && PosixFileSystem::RenameNoReplace(a, b);
    After("noreplace", a, b);
    return ok;
  }
  bool Exchange(std::string_view a, std::string_view b) override {
    Before("exchange", a, b);
    const bool ok = exchange && PosixFileSystem::Exchange(a, b);
    After("exchange", a, b);
    return ok;
  }
  bool Link(std::string_view a, std::string_view b) override {
    Before("link", a, b);
    const bool ok = links && PosixFileSystem::Link(a, b);
    After("link", a, b);
    return ok;
  }
  bool Remove(std::string_view p) override {
    Before("remove", p);
    const bool ok = PosixFileSystem::Remove(p);
    After("remove", p);
    return ok;
  }
  bool SyncFolderOf(std::string_view p) override {
    steps.push_back("sync " + std::string(p));
    return PosixFileSystem::SyncFolderOf(p);
  }
  int LockFolder(std::string_view p) override { return lock ? PosixFileSystem::LockFolder(p) : -1; }

 private:
  void Before(const std::string& step, std::string_view a, std::string_view b = {}) {
    steps.push_back(step + " " + std::string(a) + (b.empty() ? "" : " " + std::string(b)));
    if (before) before(step, a, b);
  }
  void After(const std::string& step, std::string_view a, std::string_view b = {}) {
    if (after) after(step, a, b);
  }
};

const std::string kFile = "save\\a.dat";
const std::string kAside = "save\\a.dat.unread";
const std::string kJournal = "save\\journal.txt";
const std::vector<std::string> kPaths = {kFile, "save\\b.dat"};

std::string Native(std::string p) {
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}
std::string Read(const std::string& p) { return kvrtest::ReadFileBytes(Native(p)); }
void Put(const std::string& p, const std::string& bytes) { kvrtest::WriteFileBytes(Native(p), bytes); }
bool There(const std::string& p) {
  return std::filesystem::exists(std::filesystem::symlink_status(Native(p)));
}

const std::string kUnnoted = " は保管する名前を save\\journal.txt に書けないため、上書きしません。";
const std::string kCannotKeep = " はこのディスクでは保管できないため、上書きしません。";
std::string KeptLine(const std::string& file, const std::string& aside) {
  return file + " は " + aside + " に保管しました。";
}

// A start that reads every file whole: the game's bytes are the disk's.
void Start(CPlayerFiles& files) {
  files.SetPaths(kPaths, kPaths);
  files.BeginStart();
  for (std::size_t i = 0; i < files.Count(); ++i) files.Read(i, B(Read(files.File(i).path)));
  files.EndStart();
}

// The game's bytes for a save: new bytes for a.dat, b.dat as read.
std::vector<GameBytes> Edit(const CPlayerFiles& files, const std::string& mine = "the player's edit") {
  return {GameBytes{B(mine)}, GameBytes{files.File(1).unchanged}};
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
TEST_F(PlayerFilesTest, AKeptNameTakenMeanwhileIsNeverReplaced) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "no links");
    Put(kFile, "as read");
    std::filesystem::remove(Native(kAside));
    CPlayerFiles files;
    Start(files);
    Put(kFile, "another's, 600 bytes");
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
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    Seam seam;
    seam.links = r.links;
    seam.after = [&r](const std::string& step, std::string_view, std::string_view) {
      if (step == r.stopAt) ::_exit(42);
    };
    plat::ScopedFiles use(&seam);
    CPlayerFiles files;
    Start(files);
    return 0;
  });
  ASSERT_TRUE(end.finished);
  ASSERT_EQ(end.exitCode, 42) << "the start did not reach the step";
  Seam seam;
  seam.links = r.links;
  plat::ScopedFiles use(&seam);
  CPlayerFiles files;
  files.SetPaths(kPaths, kPaths);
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

// 6. Where links are refused, a save stopped between moving the file to its kept
// name and renaming the new file in leaves the file absent; the next start puts
// it back, replacing nothing, and names nothing.
TEST_F(PlayerFilesTest, ASaveStoppedAfterItsMoveIsUndoneByTheNextStart) {
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    Seam stopped;
    stopped.links = false;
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
  CPlayerFiles files;
  Start(files);
  EXPECT_EQ(Read(kFile), "as read");
  EXPECT_FALSE(There(kAside));
  EXPECT_TRUE(files.KeptNotes().empty());
  EXPECT_FALSE(There(kJournal));
  EXPECT_TRUE(env.Logged("is put back as " + kFile));
}

// 7. Every step the rule builds on (a rename, a swap, a link, the journal's
// removal) is synced to disk before the next one is taken.
TEST_F(PlayerFilesTest, EveryRenameIsSyncedBeforeTheNextStep) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "no links");
    seam.links = links;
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
                           step.starts_with("remove " + kJournal);
      if (step.starts_with("sync ")) pending.clear();
      if (!changes) continue;
      EXPECT_EQ(pending, "") << "not synced before " << step;
      // A failed or refused step (a link where links are refused) changes nothing.
      pending = step.starts_with("link ") && !links ? "" : step;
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

}  // namespace
