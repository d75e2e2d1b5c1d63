// The files a start or a save keeps aside: each is a file of its own wherever
// its name may outlive the save, it is copied a piece at a time where links are
// refused, a file far past what the game reads costs no more than the game reads
// while the save folder is locked, and each kept file is named once.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/gamedata/game_data_holder.h"
#include "platform/files.h"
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

// The disk as a test needs it: without hard links, stopping the process at one
// step, and counting what is read of files past the cap.
class Disk : public plat::PosixFileSystem {
 public:
  bool noLinks = false;
  // The process ends when a file is renamed to this name, or when a temporary
  // file of this player file is opened for writing.
  std::string stopAtRenameTo, stopAtTemporaryOf;
  std::int64_t bigBytesRead = 0;

  std::FILE* Open(std::string_view path, const char* mode) override {
    if (mode[0] == 'w' && !stopAtTemporaryOf.empty() && path.starts_with(stopAtTemporaryOf + ".") &&
        path.find(".unread") == std::string_view::npos && path.ends_with(".tmp"))
      ::_exit(kStopped);
    std::FILE* f = PosixFileSystem::Open(path, mode);
    struct stat st {};
    if (!f || mode[0] != 'r' || ::fstat(::fileno(f), &st) != 0 ||
        st.st_size <= static_cast<off_t>(kPlayerFileCap))
      return f;
    return Counted(f);
  }
  bool Link(std::string_view existing, std::string_view newName) override {
    return !noLinks && PosixFileSystem::Link(existing, newName);
  }
  bool Rename(std::string_view from, std::string_view to) override {
    if (!stopAtRenameTo.empty() && to == stopAtRenameTo) ::_exit(kStopped);
    return PosixFileSystem::Rename(from, to);
  }

 private:
  // Reads past a few times the cap end the file early, so a reader that would
  // go through gigabytes stops soon; the count still shows it.
  static constexpr std::int64_t kGiveUpAt = 4 * static_cast<std::int64_t>(kPlayerFileCap);
  struct Cookie {
    std::FILE* file;
    std::int64_t* read;
  };
  std::FILE* Counted(std::FILE* f) {
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buf, std::size_t size) -> ssize_t {
      auto* k = static_cast<Cookie*>(c);
      if (*k->read > kGiveUpAt) return 0;
      const std::size_t n = std::fread(buf, 1, size, k->file);
      *k->read += static_cast<std::int64_t>(n);
      return static_cast<ssize_t>(n);
    };
    io.seek = [](void* c, off64_t* offset, int whence) -> int {
      auto* k = static_cast<Cookie*>(c);
      if (::fseeko(k->file, *offset, whence) != 0) return -1;
      *offset = ::ftello(k->file);
      return 0;
    };
    io.close = [](void* c) -> int {
      auto* k = static_cast<Cookie*>(c);
      const int r = std::fclose(k->file);
      delete k;
      return r;
    };
    return ::fopencookie(new Cookie{f, &bigBytesRead}, "rb", io);
  }
};

// A file kept at the start outlives the save step (the save leaves another
// writer's version in place), so a program that writes the player file in place
// must not change it.
TEST(KeptAtStart, IsAFileOfItsOwn) {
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
    const std::string aside = r.file + ".unread";
    CGameData game(1);
    ASSERT_TRUE(game.Init()) << r.name;
    EXPECT_NE(folder.env.BoxTexts().find(KeptLine(r.file, aside)), std::string::npos)
        << r.name << ": " << folder.env.BoxTexts();
    struct stat st {};
    ASSERT_EQ(::stat(r.file.c_str(), &st), 0) << r.name;
    EXPECT_EQ(st.st_nlink, 1u) << r.name;
    // As cp and many editors write: into the file, under its name.
    kvrtest::WriteFileBytes(r.file, kvrtest::ReadFileBytes(RunFolder::SlotFile(0)));
    EXPECT_TRUE(game.SaveAll()) << r.name;
    EXPECT_EQ(kvrtest::ReadFileBytes(aside), original) << r.name;
  }
}

// Where links are refused the copy is made a piece at a time, and a copy that was
// stopped leaves nothing the next start does not remove.
struct CopyRow {
  const char* name;
  // false: the save file is damaged, and the start keeps it aside; true: a slot
  // file past the cap, which the save keeps aside before it writes the player's edit.
  bool atSave;
};

class CopyWithoutLinks : public ::testing::TestWithParam<CopyRow> {};

TEST_P(CopyWithoutLinks, HoldsAPieceAtATimeAndLeavesNoTemporary) {
  const CopyRow& r = GetParam();
  RunFolder folder;
  const std::string file = r.atSave ? RunFolder::SlotFile(1) : RunFolder::kSaveFile;
  const std::string aside = file + ".unread";
  if (r.atSave) {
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
    if (!r.atSave) return 0;
    game.GetDeckSlot(1)->shortText = "the player's edit";
    kvrtest::HeapWatch heap;
    const bool saved = game.SaveAll();
    if (savePeak) *savePeak = heap.Peak();
    return saved ? 0 : 2;
  };
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    Disk disk;
    disk.noLinks = true;
    disk.stopAtRenameTo = RunFolder::GamePath(aside);
    return run(disk, nullptr);
  });
  ASSERT_TRUE(end.finished);
  ASSERT_EQ(end.exitCode, kStopped) << "the copy was not stopped";
  ASSERT_FALSE(LeftTemporaries().empty()) << "the stopped copy left nothing to remove";
  EXPECT_TRUE(kvrtest::ReadFileBytes(file) == original) << "the original is not in place";

  Disk disk;
  disk.noLinks = true;
  std::int64_t peak = 0;
  ASSERT_EQ(run(disk, &peak), 0);
  EXPECT_TRUE(LeftTemporaries().empty()) << LeftTemporaries()[0];
  EXPECT_TRUE(kvrtest::ReadFileBytes(aside) == original) << "the kept copy differs";
  if (r.atSave) {
    ASSERT_TRUE(kvrtest::HeapWatch::Available());
    EXPECT_LT(peak, static_cast<std::int64_t>(kPlayerFileCap)) << "bytes held by the save";
  }
}

const CopyRow kCopies[] = {
    {.name = "AtStart", .atSave = false},
    {.name = "AtSave", .atSave = true},
};

INSTANTIATE_TEST_SUITE_P(EachStep, CopyWithoutLinks, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<CopyRow>& p) {
                           return std::string(p.param.name);
                         });

// A slot file of several GiB (sparse, so it costs no disk) costs a start and a
// save no more than the game reads of it, whichever way it is found.
struct HugeRow {
  const char* name;
  bool damagedSave;  // a new game, which keeps every other deck aside
  bool keptBefore;   // the huge file is an earlier kept copy, and the slot is cut short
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
  EXPECT_EQ(folder.env.BoxTexts(),
            "上書きする前に保管したファイルがあります！\n" + KeptLine(slot, kept) + "|");
  EXPECT_EQ(std::filesystem::file_size(huge == slot ? kept : huge), static_cast<std::uintmax_t>(kHuge));
  if (r.keptBefore) {
    EXPECT_EQ(kvrtest::ReadFileBytes(kept), before);
  }
}

const HugeRow kHuges[] = {
    {.name = "SlotOfAReadSave",
     .damagedSave = false,
     .keptBefore = false,
     .startLine = " は一部しか読めないため、上書きしません。",
     .keptAs = ".unread"},
    {.name = "SlotOfANewGame",
     .damagedSave = true,
     .keptBefore = false,
     .startLine = " は一部しか読めないため、上書きしません。",
     .keptAs = ".unread"},
    {.name = "KeptBefore",
     .damagedSave = false,
     .keptBefore = true,
     .startLine = " は一部しか読めないため、上書きしません。",
     .keptAs = ".unread2"},
};

INSTANTIATE_TEST_SUITE_P(EachWay, HugeFile, ::testing::ValuesIn(kHuges),
                         [](const ::testing::TestParamInfo<HugeRow>& p) {
                           return std::string(p.param.name);
                         });

// A save stopped right after it gave the file its second name: the next start
// names the kept file, and neither it nor the save after it names it again.
struct StoppedRow {
  const char* name;
  std::string file;
  // While the stopped copy runs, another program writes this over the file;
  // empty: the file is cut short before that copy starts.
  std::string written;
};

class StoppedAfterTheLink : public ::testing::TestWithParam<StoppedRow> {};

TEST_P(StoppedAfterTheLink, TheKeptFileIsNamedOnce) {
  const StoppedRow& r = GetParam();
  RunFolder folder;
  if (r.written.empty()) kvrtest::WriteFileBytes(r.file, kvrtest::ReadFileBytes(r.file).substr(0, 300));
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    CGameData game(1);
    if (!game.Init()) return 1;
    if (!r.written.empty()) kvrtest::WriteFileBytes(r.file, r.written);
    game.GetCollection().AddCastle(2);
    game.GetDeckSlot(1)->shortText = "the player's edit";
    Disk disk;
    disk.stopAtTemporaryOf = RunFolder::GamePath(r.file);
    plat::ScopedFiles use(&disk);
    game.SaveAll();
    return 0;
  });
  ASSERT_TRUE(end.finished);
  ASSERT_EQ(end.exitCode, kStopped) << "the save did not reach the step";
  const std::string line = KeptLine(r.file, r.file + ".unread");
  folder.env.boxes.shown.clear();
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  EXPECT_EQ(Count(folder.env.BoxTexts(), line), 1) << folder.env.BoxTexts();
  game.GetCollection().AddCastle(3);
  game.GetDeckSlot(1)->shortText = "the next edit";
  EXPECT_TRUE(game.SaveAll());
  EXPECT_EQ(Count(folder.env.BoxTexts(), line), 1) << folder.env.BoxTexts();
}

const StoppedRow kStops[] = {
    {.name = "SlotReadInPart", .file = RunFolder::SlotFile(1), .written = ""},
    {.name = "SaveDamagedMeanwhile", .file = RunFolder::kSaveFile, .written = "not a save"},
};

INSTANTIATE_TEST_SUITE_P(EachFile, StoppedAfterTheLink, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StoppedRow>& p) {
                           return std::string(p.param.name);
                         });

// While one copy's start box is up, the name it made is still in the journal;
// a second copy that starts then and finds the same damaged save names it once.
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

TEST(TwoCopies, EachNamesTheKeptSaveOnceInItsBox) {
  RunFolder folder;
  kvrtest::WriteFileBytes(RunFolder::kSaveFile, "not a save");
  StartsInsideTheBox boxes;
  plat::ScopedMessageBoxes use(&boxes);
  CGameData first(1);
  ASSERT_TRUE(first.Init());
  ASSERT_EQ(boxes.shown.size(), 2u);
  const std::string line = KeptLine(RunFolder::kSaveFile, RunFolder::kSaveFile + std::string(".unread"));
  for (const std::string& text : boxes.shown) EXPECT_EQ(Count(text, line), 1) << text;
  EXPECT_FALSE(std::filesystem::exists("save/journal.txt"));
}

// With all 999 names of a file taken, its save fails, and the box says why.
TEST(NamesFull, TheSaveFailsAndTheBoxSaysTheKeptFilesFillTheNames) {
  RunFolder folder;
  const std::string slot = RunFolder::SlotFile(1);
  kvrtest::WriteFileBytes(slot + ".unread", "kept 1");
  for (int n = 2; n < 1000; ++n)
    kvrtest::WriteFileBytes(slot + ".unread" + std::to_string(n), "kept " + std::to_string(n));
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  kvrtest::WriteFileBytes(slot, kvrtest::ReadFileBytes(RunFolder::SlotFile(0)));
  const std::string theirs = kvrtest::ReadFileBytes(slot);
  game.GetDeckSlot(1)->shortText = "the player's edit";
  folder.env.boxes.shown.clear();
  EXPECT_FALSE(game.SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes(slot), theirs);
  EXPECT_EQ(
      folder.env.BoxTexts(),
      "セーブデータの保存に失敗しました！\nsave\\basic\\pt_deck2.dat\n元のファイルはそのまま残っています。\n"
      "save\\basic\\pt_deck2.dat は保管したファイルが .unread から .unread999 "
      "までの名前をすべて使っているため、上書きしません。|");
}

}  // namespace
