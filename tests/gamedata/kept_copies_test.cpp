// The files a save keeps aside: a start keeps, copies and moves nothing; only the
// save that replaces a file keeps it, by a second link or, where links are
// refused, a move, and at once the rename of the new file. A file far past what
// the game reads costs no more than the game reads while the save folder is
// locked, no kept name is left a second name of a live file, and each kept file
// is named once.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/gamedata/game_data_holder.h"
#include "platform/file_reader.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/gamedata/child_process.h"
#include "tests/gamedata/run_folder.h"
#include "tests/support/heap_watch.h"

namespace {

using kvrtest::RunFolder;

constexpr int kStopped = 42;

// The line of a box that names `path` kept under `aside`.
std::string KeptLine(const std::string& path, const std::string& aside) {
  return RunFolder::GamePath(path) + " は " + RunFolder::GamePath(aside) + " に保管しました。";
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

std::vector<std::string> LeftTemporaries() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator("save"))
    if (e.path().string().ends_with(".tmp")) out.push_back(e.path().string());
  return out;
}

std::string Record(CGameData& game, int slot) {
  const auto bytes = game.GetDeckSlot(slot)->ToRecord(1, 1).ToBytes();
  return std::string(bytes.begin(), bytes.end());
}

// The disk as a test needs it: without hard links or the folder lock, stopping
// the process at one step, another program writing a file while it is read, and
// counting what is read of files past the cap.
class Disk : public plat::PosixFileSystem {
 public:
  bool noLinks = false, noLock = false, noExchange = false;
  // The process ends when a file is renamed to this name, or right after this
  // file is given a second name.
  std::string stopAtRenameTo, stopAfterLinkOf;
  // While `rewritten` ('/' path) is set, each read of it that passes 64 KiB first
  // has the file written over in place with the other of `versions`.
  std::string rewritten;
  std::string versions[2];
  std::int64_t bigBytesRead = 0;

  plat::File Open(std::string_view path, const char* mode) override {
    plat::File f = PosixFileSystem::Open(path, mode);
    if (!f || mode[0] != 'r') return f;
    const bool rewrite = !rewritten.empty() && path == RunFolder::GamePath(rewritten);
    struct stat st {};
    const bool big =
        ::stat(plat::NativePath(path).c_str(), &st) == 0 && st.st_size > static_cast<off_t>(kPlayerFileCap);
    return rewrite || big ? Wrapped(std::move(f), rewrite, big) : std::move(f);
  }
  bool Link(std::string_view existing, std::string_view newName) override {
    if (noLinks || !PosixFileSystem::Link(existing, newName)) return false;
    if (!stopAfterLinkOf.empty() && existing == stopAfterLinkOf) ::_exit(kStopped);
    return true;
  }
  bool Rename(std::string_view from, std::string_view to) override {
    if (!stopAtRenameTo.empty() && to == stopAtRenameTo) ::_exit(kStopped);
    return PosixFileSystem::Rename(from, to);
  }
  bool RenameNoReplace(std::string_view from, std::string_view to) override {
    if (!stopAtRenameTo.empty() && to == stopAtRenameTo) ::_exit(kStopped);
    return PosixFileSystem::RenameNoReplace(from, to);
  }
  bool Exchange(std::string_view a, std::string_view b) override {
    if (noExchange) return false;
    if (!stopAtRenameTo.empty() && b == stopAtRenameTo) ::_exit(kStopped);
    return PosixFileSystem::Exchange(a, b);
  }
  int LockFolder(std::string_view path) override { return noLock ? -1 : PosixFileSystem::LockFolder(path); }

 private:
  // Reads past a few times the cap end the file early, so a reader that would
  // go through gigabytes stops soon; the count still shows it.
  static constexpr std::int64_t kGiveUpAt = 4 * static_cast<std::int64_t>(kPlayerFileCap);
  // In place, as cp writes: the open stream reads on into the other version.
  void Rewrite() {
    const std::string& next = versions[kvrtest::ReadFileBytes(rewritten) == versions[0] ? 1 : 0];
    std::fstream out(rewritten, std::ios::in | std::ios::out | std::ios::binary);
    out.write(next.data(), static_cast<std::streamsize>(next.size()));
  }
  // The file read through the disk, which counts and rewrites as it goes.
  class Watched final : public plat::FileStream {
   public:
    Watched(plat::File f, Disk* disk, bool rewrite, bool counted)
        : file_(std::move(f)), disk_(disk), rewrite_(rewrite), counted_(counted) {}
    std::int64_t Read(std::uint8_t* into, std::size_t size) override {
      if (counted_ && disk_->bigBytesRead > kGiveUpAt) return 0;
      if (rewrite_ && at_ >= (1 << 16) && !disk_->rewritten.empty()) {
        rewrite_ = false;
        disk_->Rewrite();
      }
      const auto n = static_cast<std::int64_t>(file_.Read(at_, into, size));
      at_ += n;
      if (counted_) disk_->bigBytesRead += n;
      return n;
    }
    std::int64_t Seek(std::int64_t offset, int whence) override {
      const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? at_ : file_.Size();
      if (base < 0 || base + offset < 0) return -1;
      return at_ = base + offset;
    }

   private:
    plat::FileReader file_;
    Disk* disk_;
    bool rewrite_, counted_;
    std::int64_t at_ = 0;
  };
  plat::File Wrapped(plat::File f, bool rewrite, bool counted) {
    return plat::StreamFile(std::make_unique<Watched>(std::move(f), this, rewrite, counted));
  }
};

std::string StaysLine(const std::string& path) {
  return RunFolder::GamePath(path) + " はそのまま残し、上書きする前に .unread として保管します。";
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

nlink_t LinksOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
}

// The start leaves a file it cannot use as it is, under its one name. The save
// that replaces it keeps that very file, a file of its own once the new one has
// its name, so a program that later writes the player file in place leaves it be.
TEST(KeptBySave, IsTheOldFileAndAFileOfItsOwn) {
  struct Row {
    const char* name;
    std::string file;
  };
  for (const Row& r :
       {Row{"damaged save", RunFolder::kSaveFile}, Row{"deck of the lost save", RunFolder::SlotFile(2)}}) {
    RunFolder folder;
    kvrtest::WriteFileBytes(RunFolder::kSaveFile, kvrtest::ReadFileBytes(RunFolder::kSaveFile).substr(0, 10));
    kvrtest::DeckSpec marked;
    marked.ruler = 901;
    marked.main = {3, 3};
    marked.shortText = "the marker deck";
    kvrtest::WriteFile(RunFolder::SlotFile(2), kvrtest::DeckRecord(marked));
    const std::string original = kvrtest::ReadFileBytes(r.file);
    const ino_t inode = InodeOf(r.file);
    const std::string aside = r.file + ".unread";
    CGameData game(1);
    ASSERT_TRUE(game.Init()) << r.name;
    EXPECT_NE(folder.env.BoxTexts().find(StaysLine(r.file)), std::string::npos)
        << r.name << ": " << folder.env.BoxTexts();
    EXPECT_FALSE(std::filesystem::exists(aside)) << r.name;
    EXPECT_EQ(LinksOf(r.file), 1u) << r.name;
    folder.env.boxes.shown.clear();
    ASSERT_TRUE(game.SaveAll()) << r.name;
    EXPECT_NE(folder.env.BoxTexts().find(KeptLine(r.file, aside)), std::string::npos)
        << r.name << ": " << folder.env.BoxTexts();
    EXPECT_EQ(InodeOf(aside), inode) << r.name;
    EXPECT_EQ(LinksOf(aside), 1u) << r.name;
    // As cp and many editors write: into the file, under its name.
    kvrtest::WriteFileBytes(r.file, kvrtest::ReadFileBytes(RunFolder::SlotFile(0)));
    EXPECT_EQ(kvrtest::ReadFileBytes(aside), original) << r.name;
  }
}

// Where links are refused the save moves the old file to the kept name and puts
// the new one in its place at once: nothing is copied, and a save stopped
// between the two leaves the bytes whole under the kept name, which the next
// start names, and no temporary file.
struct MoveRow {
  const char* name;
  // false: the save file is damaged, and the new game's save keeps it aside; true:
  // a slot file past the cap, which the save keeps aside before it writes the
  // player's edit.
  bool slot;
};

class MoveWithoutLinks : public ::testing::TestWithParam<MoveRow> {};

TEST_P(MoveWithoutLinks, HoldsNothingOfTheFileAndLeavesNoTemporary) {
  const MoveRow& r = GetParam();
  RunFolder folder;
  const std::string file = r.slot ? RunFolder::SlotFile(1) : RunFolder::kSaveFile;
  const std::string aside = file + ".unread";
  if (r.slot) {
    std::string big = kvrtest::ReadFileBytes(file);
    big.resize(3 * kPlayerFileCap, 'x');
    kvrtest::WriteFileBytes(file, big);
  } else {
    kvrtest::WriteFileBytes(file, "not a save");
  }
  const std::string original = kvrtest::ReadFileBytes(file);
  auto run = [&](Disk& disk, std::int64_t* savePeak) {
    plat::ScopedFiles use(&disk);
    CGameData game(1);
    if (!game.Init()) return 1;
    game.GetDeckSlot(1)->shortText = "the player's edit";
    kvrtest::HeapWatch heap;
    const bool saved = game.SaveAll();
    if (savePeak) *savePeak = heap.Peak();
    return saved ? 0 : 2;
  };
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    Disk disk;
    disk.noLinks = disk.noExchange = true;
    disk.stopAtRenameTo = RunFolder::GamePath(file);
    return run(disk, nullptr);
  });
  ASSERT_TRUE(end.finished);
  ASSERT_EQ(end.exitCode, kStopped) << "the save was not stopped";
  ASSERT_FALSE(LeftTemporaries().empty()) << "the stopped save left nothing to remove";
  EXPECT_TRUE(kvrtest::ReadFileBytes(aside) == original) << "the old file is not under the kept name";

  folder.env.boxes.shown.clear();
  Disk disk;
  disk.noLinks = disk.noExchange = true;
  std::int64_t peak = 0;
  ASSERT_EQ(run(disk, &peak), 0);
  EXPECT_TRUE(LeftTemporaries().empty()) << LeftTemporaries()[0];
  EXPECT_TRUE(kvrtest::ReadFileBytes(aside) == original) << "the kept file differs";
  EXPECT_EQ(Count(folder.env.BoxTexts(), KeptLine(file, aside)), 1) << folder.env.BoxTexts();
  EXPECT_LE(disk.bigBytesRead, static_cast<std::int64_t>(kPlayerFileCap));
  if (kvrtest::HeapWatch::Available()) {
    EXPECT_LT(peak, static_cast<std::int64_t>(kPlayerFileCap)) << "bytes held by the save";
  }
}

const MoveRow kMoves[] = {
    {.name = "DamagedSave", .slot = false},
    {.name = "SlotPastTheCap", .slot = true},
};

INSTANTIATE_TEST_SUITE_P(EachFile, MoveWithoutLinks, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<MoveRow>& p) {
                           return std::string(p.param.name);
                         });

// Another program writes a slot of a lost save in place, over and over, while a
// start reads it. The start keeps nothing, so no kept file is a mix of two
// versions: each is one of them whole, and so is the slot.
TEST(ChangedDuringTheStart, NoKeptFileIsAMix) {
  RunFolder folder;
  kvrtest::WriteFileBytes(RunFolder::kSaveFile, kvrtest::ReadFileBytes(RunFolder::kSaveFile).substr(0, 10));
  const std::string slot = RunFolder::SlotFile(5);
  Disk disk;
  disk.rewritten = slot;
  for (int v = 0; v < 2; ++v) {
    std::string deck = kvrtest::ReadFileBytes(RunFolder::SlotFile(v == 0 ? 4 : 1));
    deck.resize(1000000, v == 0 ? 'a' : 'b');
    disk.versions[v] = deck;
  }
  kvrtest::WriteFileBytes(slot, disk.versions[0]);
  plat::ScopedFiles use(&disk);
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  disk.rewritten.clear();
  EXPECT_NE(folder.env.BoxTexts().find(StaysLine(slot)), std::string::npos) << folder.env.BoxTexts();
  EXPECT_FALSE(std::filesystem::exists(slot + ".unread"));
  ASSERT_TRUE(game.SaveAll());
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator("save/basic"))
    if (e.path().filename().string().starts_with("pt_deck6.dat.unread"))
      kept.push_back(kvrtest::ReadFileBytes(e.path().string()));
  for (const std::string& bytes : kept)
    EXPECT_TRUE(bytes == disk.versions[0] || bytes == disk.versions[1]) << "a kept file is a mix";
  const std::string now = kvrtest::ReadFileBytes(slot);
  EXPECT_TRUE(now == disk.versions[0] || now == disk.versions[1] || now == Record(game, 5))
      << "the slot is a mix";
  if (now == Record(game, 5)) {
    EXPECT_EQ(kept.size(), 1u);
  }
}

// A slot file of several GiB (sparse, so it costs no disk) costs a start and a
// save no more than the game reads of it, whichever way it is found.
struct HugeRow {
  const char* name;
  bool damagedSave;  // a new game, whose save keeps every other deck aside
  bool keptBefore;   // the huge file is an earlier kept copy, and the slot is cut short
  bool noLinks;      // the save moves it aside
  const char* startLine;
  const char* keptAs;
};

class HugeFile : public ::testing::TestWithParam<HugeRow> {};

TEST_P(HugeFile, CostsTheLockNoMoreThanTheGameReads) {
  const HugeRow& r = GetParam();
  constexpr off_t kHuge = off_t{5} << 30;
  RunFolder folder;
  const std::string slot = RunFolder::SlotFile(6);
  const std::string huge = r.keptBefore ? slot + ".unread" : slot;
  kvrtest::WriteFileBytes(huge, kvrtest::ReadFileBytes(RunFolder::SlotFile(0)));
  ASSERT_EQ(::truncate(huge.c_str(), kHuge), 0);
  if (r.keptBefore)
    kvrtest::WriteFileBytes(slot, kvrtest::ReadFileBytes(RunFolder::SlotFile(0)).substr(0, 300));
  if (r.damagedSave) kvrtest::WriteFileBytes(RunFolder::kSaveFile, "not a save");
  const std::string before = r.keptBefore ? kvrtest::ReadFileBytes(slot) : std::string();

  Disk disk;
  disk.noLinks = r.noLinks;
  const ino_t inode = InodeOf(huge);
  plat::ScopedFiles use(&disk);
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  EXPECT_LE(disk.bigBytesRead, static_cast<std::int64_t>(kPlayerFileCap)) << "read at the start";
  EXPECT_NE(folder.env.BoxTexts().find(RunFolder::GamePath(slot) + r.startLine), std::string::npos)
      << folder.env.BoxTexts();
  folder.env.boxes.shown.clear();
  disk.bigBytesRead = 0;
  game.GetDeckSlot(6)->shortText = "the player's edit";
  ASSERT_TRUE(game.SaveAll());
  EXPECT_LE(disk.bigBytesRead, static_cast<std::int64_t>(kPlayerFileCap)) << "read by the save";
  EXPECT_EQ(kvrtest::ReadFileBytes(slot), Record(game, 6));
  const std::string kept = slot + r.keptAs;
  // A new game's save keeps every other deck aside too.
  EXPECT_TRUE(folder.env.BoxTexts().starts_with("上書きする前に保管したファイルがあります！\n"))
      << folder.env.BoxTexts();
  EXPECT_EQ(Count(folder.env.BoxTexts(), KeptLine(slot, kept)), 1) << folder.env.BoxTexts();
  const std::string keptHuge = huge == slot ? kept : huge;
  EXPECT_EQ(std::filesystem::file_size(keptHuge), static_cast<std::uintmax_t>(kHuge));
  EXPECT_EQ(InodeOf(keptHuge), inode) << "the huge file was copied";
  if (r.keptBefore) {
    EXPECT_EQ(kvrtest::ReadFileBytes(kept), before);
  }
}

const HugeRow kHuges[] = {
    {.name = "SlotOfAReadSave",
     .damagedSave = false,
     .keptBefore = false,
     .noLinks = false,
     .startLine = " は一部しか読めないため、上書きしません。",
     .keptAs = ".unread"},
    {.name = "SlotOfANewGame",
     .damagedSave = true,
     .keptBefore = false,
     .noLinks = false,
     .startLine = " はそのまま残し、上書きする前に .unread として保管します。",
     .keptAs = ".unread"},
    {.name = "KeptBefore",
     .damagedSave = false,
     .keptBefore = true,
     .noLinks = false,
     .startLine = " は一部しか読めないため、上書きしません。",
     .keptAs = ".unread2"},
    {.name = "SlotOfAReadSaveWithoutLinks",
     .damagedSave = false,
     .keptBefore = false,
     .noLinks = true,
     .startLine = " は一部しか読めないため、上書きしません。",
     .keptAs = ".unread"},
    {.name = "SlotOfANewGameWithoutLinks",
     .damagedSave = true,
     .keptBefore = false,
     .noLinks = true,
     .startLine = " はそのまま残し、上書きする前に .unread として保管します。",
     .keptAs = ".unread"},
};

INSTANTIATE_TEST_SUITE_P(EachWay, HugeFile, ::testing::ValuesIn(kHuges),
                         [](const ::testing::TestParamInfo<HugeRow>& p) {
                           return std::string(p.param.name);
                         });

// A save stopped right after it gave the file its second name, before the new
// file took its place: the kept name is the live file under another name, and
// keeps nothing. Each start after removes it and names nothing, the file stays
// with one name, and the next save that replaces it keeps it and names it once.
struct StoppedRow {
  const char* name;
  std::string file;
  // While the stopped copy runs, another program writes this over the file;
  // empty: the file is cut short before that copy starts.
  std::string written;
  // The stopped save ran without the folder lock, so the journal holds nothing of it.
  bool noLock;
  const char* startLine;
};

class StoppedAfterTheLink : public ::testing::TestWithParam<StoppedRow> {};

TEST_P(StoppedAfterTheLink, TheKeptNameIsRemovedAndTheNextSaveKeepsTheFile) {
  const StoppedRow& r = GetParam();
  RunFolder folder;
  if (r.written.empty()) kvrtest::WriteFileBytes(r.file, kvrtest::ReadFileBytes(r.file).substr(0, 500));
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    CGameData game(1);
    if (!game.Init()) return 1;
    if (!r.written.empty()) kvrtest::WriteFileBytes(r.file, r.written);
    game.GetCollection().AddCastle(2);
    game.GetDeckSlot(2)->shortText = "the player's edit";
    Disk disk;
    disk.noExchange = true;
    disk.stopAfterLinkOf = RunFolder::GamePath(r.file);
    disk.noLock = r.noLock;
    plat::ScopedFiles use(&disk);
    game.SaveAll();
    return 0;
  });
  ASSERT_TRUE(end.finished);
  ASSERT_EQ(end.exitCode, kStopped) << "the save did not reach the step";
  const std::string aside = r.file + ".unread";
  ASSERT_EQ(LinksOf(r.file), 2u) << "the stopped save gave the file no second name";
  const std::string original = kvrtest::ReadFileBytes(r.file);
  for (int start = 0; start < 3; ++start) {
    folder.env.boxes.shown.clear();
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    EXPECT_EQ(folder.env.BoxTexts().find("に保管しました"), std::string::npos)
        << start << ": " << folder.env.BoxTexts();
    EXPECT_NE(folder.env.BoxTexts().find(RunFolder::GamePath(r.file) + r.startLine), std::string::npos)
        << start << ": " << folder.env.BoxTexts();
    EXPECT_FALSE(std::filesystem::exists(aside)) << start;
    EXPECT_EQ(LinksOf(r.file), 1u) << start;
    EXPECT_FALSE(std::filesystem::exists("save/journal.txt")) << start;
  }
  folder.env.boxes.shown.clear();
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  game.GetCollection().AddCastle(3);
  game.GetDeckSlot(2)->shortText = "the next edit";
  folder.env.boxes.shown.clear();
  EXPECT_TRUE(game.SaveAll());
  EXPECT_EQ(Count(folder.env.BoxTexts(), KeptLine(r.file, aside)), 1) << folder.env.BoxTexts();
  EXPECT_EQ(kvrtest::ReadFileBytes(aside), original);
  EXPECT_EQ(LinksOf(aside), 1u);
}

const StoppedRow kStops[] = {
    {.name = "SlotReadInPart",
     .file = RunFolder::SlotFile(2),
     .written = "",
     .noLock = false,
     .startLine = " は一部しか読めないため、上書きしません。"},
    {.name = "SaveDamagedMeanwhile",
     .file = RunFolder::kSaveFile,
     .written = "not a save",
     .noLock = false,
     .startLine = " はそのまま残し、上書きする前に .unread として保管します。"},
};

INSTANTIATE_TEST_SUITE_P(EachFile, StoppedAfterTheLink, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StoppedRow>& p) {
                           return std::string(p.param.name);
                         });

// While one copy's start box is up, a second copy starts and finds the same
// damaged save: each box says once that it stays, and neither keeps anything.
class StartsInsideTheBox final : public plat::MessageBoxes {
 public:
  plat::BoxAnswer Show(const std::string& text, const std::string&, plat::BoxIcon,
                       plat::BoxButtons) override {
    if (shown.empty()) {
      shown.push_back(text);
      CGameData second(1);
      EXPECT_TRUE(second.Init());
    } else {
      shown.push_back(text);
    }
    return plat::BoxAnswer::Ok;
  }
  std::vector<std::string> shown;
};

TEST(TwoCopies, EachSaysOnceInItsBoxThatTheDamagedSaveStays) {
  RunFolder folder;
  kvrtest::WriteFileBytes(RunFolder::kSaveFile, "not a save");
  StartsInsideTheBox boxes;
  plat::ScopedMessageBoxes use(&boxes);
  CGameData first(1);
  ASSERT_TRUE(first.Init());
  ASSERT_EQ(boxes.shown.size(), 2u);
  for (const std::string& text : boxes.shown)
    EXPECT_EQ(Count(text, StaysLine(RunFolder::kSaveFile)), 1) << text;
  EXPECT_FALSE(std::filesystem::exists(RunFolder::kSaveFile + std::string(".unread")));
  EXPECT_FALSE(std::filesystem::exists("save/journal.txt"));
}

// With all 999 names of a file taken, its save fails, and the box says why; a
// start that finds such a file to be replaced says the same.
struct NamesFullRow {
  const char* name;
  std::string file;
  bool atStart;  // a damaged save, which the new game replaces; else another's slot the player edits
};

class NamesFull : public ::testing::TestWithParam<NamesFullRow> {};

TEST_P(NamesFull, TheSaveFailsAndTheBoxesSayTheKeptFilesFillTheNames) {
  const NamesFullRow& r = GetParam();
  RunFolder folder;
  kvrtest::WriteFileBytes(r.file + ".unread", "kept 1");
  for (int n = 2; n < 1000; ++n)
    kvrtest::WriteFileBytes(r.file + ".unread" + std::to_string(n), "kept " + std::to_string(n));
  if (r.atStart) kvrtest::WriteFileBytes(r.file, "not a save");
  const std::string full = RunFolder::GamePath(r.file) +
                           " は保管したファイルが .unread から .unread999 "
                           "までの名前をすべて使っているため、上書きしません。";
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  if (r.atStart) {
    EXPECT_NE(folder.env.BoxTexts().find("\n" + full), std::string::npos) << folder.env.BoxTexts();
    EXPECT_EQ(folder.env.BoxTexts().find("移せない"), std::string::npos) << folder.env.BoxTexts();
  } else {
    kvrtest::WriteFileBytes(r.file, kvrtest::ReadFileBytes(RunFolder::SlotFile(0)));
    game.GetDeckSlot(1)->shortText = "the player's edit";
  }
  const std::string theirs = kvrtest::ReadFileBytes(r.file);
  folder.env.boxes.shown.clear();
  EXPECT_FALSE(game.SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes(r.file), theirs);
  const std::string text = folder.env.BoxTexts();
  EXPECT_TRUE(text.starts_with("セーブデータの保存に失敗しました！\n" + RunFolder::GamePath(r.file) +
                               "\n元のファイルはそのまま残っています。\n" + full))
      << text;
}

const NamesFullRow kFull[] = {
    {.name = "AtTheSave", .file = RunFolder::SlotFile(1), .atStart = false},
    {.name = "AtTheStart", .file = RunFolder::kSaveFile, .atStart = true},
};

INSTANTIATE_TEST_SUITE_P(EachTime, NamesFull, ::testing::ValuesIn(kFull),
                         [](const ::testing::TestParamInfo<NamesFullRow>& p) {
                           return std::string(p.param.name);
                         });

// A save file or slot past the cap, found by a new game's start, is replaced by
// that game's first save, kept aside first: the next start reads the new game
// and the player's edits.
struct PastCapRow {
  const char* name;
  std::string file;  // padded to 2 MB; the save is damaged either way
};

class PastTheCapAtANewGame : public ::testing::TestWithParam<PastCapRow> {};

TEST_P(PastTheCapAtANewGame, IsReplacedByTheFirstSave) {
  const PastCapRow& r = GetParam();
  RunFolder folder;
  kvrtest::WriteFileBytes(RunFolder::kSaveFile, "not a save");
  std::string big = kvrtest::ReadFileBytes(r.file);
  big.resize(2u << 20, 'x');
  kvrtest::WriteFileBytes(r.file, big);
  std::string firstDeck;
  {
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    EXPECT_NE(folder.env.BoxTexts().find(StaysLine(r.file)), std::string::npos) << folder.env.BoxTexts();
    game.GetDeckSlot(1)->shortText = "the player's edit";
    firstDeck = Record(game, 0);
    ASSERT_TRUE(game.SaveAll());
  }
  EXPECT_EQ(kvrtest::ReadFileBytes(r.file + ".unread"), big);
  folder.env.boxes.shown.clear();
  CGameData again(1);
  ASSERT_TRUE(again.Init());
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
  EXPECT_EQ(again.GetDeckSlot(1)->shortText, "the player's edit");
  EXPECT_EQ(Record(again, 0), firstDeck);
}

const PastCapRow kPastCap[] = {
    {.name = "SaveFile", .file = RunFolder::kSaveFile},
    {.name = "Slot0", .file = RunFolder::SlotFile(0)},
};

INSTANTIATE_TEST_SUITE_P(EachFile, PastTheCapAtANewGame, ::testing::ValuesIn(kPastCap),
                         [](const ::testing::TestParamInfo<PastCapRow>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
