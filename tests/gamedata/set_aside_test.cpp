// A file holding bytes the game has not read is kept aside by the save that
// replaces it, and the file itself stays where it is until the new bytes are in
// place: a write that fails, or a process stopped at any step, leaves it there,
// and what the player is told is true.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "game/gamedata/game_data_holder.h"
#include "platform/files.h"
#include "tests/gamedata/child_process.h"
#include "tests/gamedata/run_folder.h"

namespace {

using kvrtest::RunFolder;

const std::string kSlot = RunFolder::SlotFile(1);  // slot 1, save/basic/pt_deck2.dat
const std::string kAside = kSlot + ".unread";
const char kSlotName[] = "save\\basic\\pt_deck2.dat";

// Why slot 1 holds bytes this copy has not read.
enum class Cause {
  ReadInPart,        // the file was cut short before the start
  ChangedByAnother,  // another copy wrote it while this one ran
};

// Starts a copy of the game on the folder with slot 1 in the state of the cause,
// the player's edit of slot 1 made; returns the bytes slot 1 holds on disk.
std::string Prepare(CGameData& game, Cause cause) {
  if (cause == Cause::ReadInPart) {
    const std::string whole = kvrtest::ReadFileBytes(kSlot);
    kvrtest::WriteFileBytes(kSlot, whole.substr(0, 300));
  }
  EXPECT_TRUE(game.Init());
  if (cause == Cause::ChangedByAnother) {
    kvrtest::DeckSpec theirs;
    theirs.ruler = 901;
    theirs.main = {6, 6, 6};
    theirs.shortText = "another copy's";
    kvrtest::WriteFile(kSlot, kvrtest::DeckRecord(theirs));
  }
  game.GetDeckSlot(1)->shortText = "the player's edit";
  return kvrtest::ReadFileBytes(kSlot);
}

// Fails or stops at one step of writing slot 1.
enum class Step { Link, OpenTemporary, Rename };

class FaultAt : public plat::PosixFileSystem {
 public:
  // stop: the process ends there, as on a crash; else the step fails.
  FaultAt(Step step, bool stop) : step_(step), stop_(stop) {}
  plat::File Open(std::string_view path, const char* mode) override {
    if (mode[0] == 'w' && path.starts_with(std::string(kSlotName) + ".") && path.ends_with(".tmp") &&
        Fault(Step::OpenTemporary))
      return {};
    return PosixFileSystem::Open(path, mode);
  }
  bool Link(std::string_view existing, std::string_view newName) override {
    if (existing == kSlotName && Fault(Step::Link)) return false;
    return PosixFileSystem::Link(existing, newName);
  }
  bool Rename(std::string_view from, std::string_view to) override {
    if (to == kSlotName && Fault(Step::Rename)) return false;
    return PosixFileSystem::Rename(from, to);
  }
  bool RenameNoReplace(std::string_view from, std::string_view to) override {
    if (to == kSlotName && Fault(Step::Rename)) return false;
    return PosixFileSystem::RenameNoReplace(from, to);
  }
  // Without the swap, so that a save takes the link's steps.
  bool Exchange(std::string_view, std::string_view) override { return false; }

  static constexpr int kStopped = 42;

 private:
  bool Fault(Step s) {
    if (s != step_) return false;
    if (stop_) ::_exit(kStopped);
    return true;
  }
  Step step_;
  bool stop_;
};

struct Row {
  const char* name;
  Cause cause;
  Step step;
};

const Row kRows[] = {
    {.name = "ReadInPartTemporaryFails", .cause = Cause::ReadInPart, .step = Step::OpenTemporary},
    {.name = "ReadInPartRenameFails", .cause = Cause::ReadInPart, .step = Step::Rename},
    {.name = "ChangedByAnotherTemporaryFails", .cause = Cause::ChangedByAnother, .step = Step::OpenTemporary},
    {.name = "ChangedByAnotherRenameFails", .cause = Cause::ChangedByAnother, .step = Step::Rename},
};

class SetAside : public ::testing::TestWithParam<Row> {};

TEST_P(SetAside, AFailedWriteLeavesTheOriginalAndSaysSo) {
  const Row& r = GetParam();
  RunFolder folder;
  CGameData game(1);
  const std::string original = Prepare(game, r.cause);
  folder.env.boxes.shown.clear();
  {
    FaultAt disk(r.step, false);
    plat::ScopedFiles use(&disk);
    EXPECT_FALSE(game.SaveAll());
  }
  EXPECT_EQ(kvrtest::ReadFileBytes(kSlot), original) << "the original is not in place";
  // It never left its place, so no second name of it is needed.
  EXPECT_FALSE(std::filesystem::exists(kAside));
  ASSERT_EQ(folder.env.boxes.shown.size(), 1u) << folder.env.BoxTexts();
  EXPECT_EQ(
      folder.env.boxes.shown[0].text,
      "セーブデータの保存に失敗しました！\nsave\\basic\\pt_deck2.dat\n元のファイルはそのまま残っています。");
  // The next start finds slot 1 as it was and names nothing kept aside.
  folder.env.boxes.shown.clear();
  CGameData next(1);
  ASSERT_TRUE(next.Init());
  EXPECT_EQ(folder.env.BoxTexts().find(".unread"), std::string::npos) << folder.env.BoxTexts();
  EXPECT_EQ(next.GetDeckSlot(1)->shortText, r.cause == Cause::ChangedByAnother ? "another copy's" : "");
  // With the disk well again the edit is saved, and the old bytes are kept.
  ASSERT_TRUE(game.SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes(kAside), original);
}

INSTANTIATE_TEST_SUITE_P(EachCause, SetAside, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

// A file system without hard links or the swap, as some removable disks are.
class NoLinks : public plat::PosixFileSystem {
 public:
  bool Link(std::string_view, std::string_view) override { return false; }
  bool Exchange(std::string_view, std::string_view) override { return false; }
};

TEST(SetAsideWithoutLinks, MovesTheOldFileToTheKeptName) {
  RunFolder folder;
  CGameData game(1);
  const std::string original = Prepare(game, Cause::ChangedByAnother);
  struct stat before {};
  ASSERT_EQ(::stat(kSlot.c_str(), &before), 0);
  folder.env.boxes.shown.clear();
  NoLinks disk;
  plat::ScopedFiles use(&disk);
  ASSERT_TRUE(game.SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes(kAside), original);
  struct stat kept {};
  ASSERT_EQ(::stat(kAside.c_str(), &kept), 0);
  EXPECT_EQ(kept.st_ino, before.st_ino) << "the kept file is a copy";
  const auto edited = game.GetDeckSlot(1)->ToRecord(1, 1).ToBytes();
  EXPECT_EQ(kvrtest::ReadFileBytes(kSlot), std::string(edited.begin(), edited.end()));
  ASSERT_EQ(folder.env.boxes.shown.size(), 1u) << folder.env.BoxTexts();
  EXPECT_EQ(folder.env.boxes.shown[0].text,
            "上書きする前に保管したファイルがあります！\nsave\\basic\\pt_deck2.dat は "
            "save\\basic\\pt_deck2.dat.unread に保管しました。");
}

// Where the new file cannot be put in place after the old one was moved, the old
// one goes back.
TEST(SetAsideWithoutLinks, AFailedRenameMovesTheOldFileBack) {
  RunFolder folder;
  CGameData game(1);
  const std::string original = Prepare(game, Cause::ReadInPart);
  folder.env.boxes.shown.clear();
  {
    class NoLinksNoTemporaryRename : public NoLinks {
     public:
      // Only the slot's new file: the journal's still goes in.
      bool Rename(std::string_view from, std::string_view to) override {
        return !(from.ends_with(".tmp") && to == kSlotName) && PosixFileSystem::Rename(from, to);
      }
      bool RenameNoReplace(std::string_view from, std::string_view to) override {
        return !(from.ends_with(".tmp") && to == kSlotName) && PosixFileSystem::RenameNoReplace(from, to);
      }
    } disk;
    plat::ScopedFiles use(&disk);
    EXPECT_FALSE(game.SaveAll());
  }
  EXPECT_EQ(kvrtest::ReadFileBytes(kSlot), original);
  EXPECT_FALSE(std::filesystem::exists(kAside));
  EXPECT_EQ(
      folder.env.BoxTexts(),
      "セーブデータの保存に失敗しました！\nsave\\basic\\pt_deck2.dat\n元のファイルはそのまま残っています。|");
}

// A copy of the game stopped at each step of the save: before the new bytes are
// written, before the old file has its second name, and with it but the new
// bytes not yet in place. The file stays, with one name: a second name left by
// the stopped save keeps nothing, and the next start removes it and names nothing.
class Stopped : public ::testing::TestWithParam<std::tuple<Cause, Step>> {};

TEST_P(Stopped, TheOriginalStaysAloneAndTheNextSaveKeepsIt) {
  const auto [cause, step] = GetParam();
  RunFolder folder;
  const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
    CGameData game(1);
    Prepare(game, cause);
    FaultAt disk(step, true);
    plat::ScopedFiles use(&disk);
    game.SaveAll();
    return 0;
  });
  ASSERT_TRUE(end.finished);
  ASSERT_EQ(end.exitCode, FaultAt::kStopped) << "the save did not reach the step";
  const std::string original = kvrtest::ReadFileBytes(kSlot);
  ASSERT_EQ(original.size(), cause == Cause::ReadInPart ? 300u : 584u) << "the original is not in place";

  folder.env.boxes.shown.clear();
  CGameData next(1);
  ASSERT_TRUE(next.Init());
  EXPECT_EQ(folder.env.BoxTexts().find(".unread"), std::string::npos) << folder.env.BoxTexts();
  EXPECT_FALSE(std::filesystem::exists(kAside));
  struct stat st {};
  ASSERT_EQ(::stat(kSlot.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  for (const auto& e : std::filesystem::recursive_directory_iterator("save"))
    EXPECT_FALSE(e.path().string().ends_with(".tmp")) << e.path();
  EXPECT_FALSE(std::filesystem::exists("save/journal.txt"));
  // The next edit keeps a file read in part aside, and names it once; one read
  // whole is this copy's own.
  next.GetDeckSlot(1)->shortText = "the next edit";
  folder.env.boxes.shown.clear();
  ASSERT_TRUE(next.SaveAll());
  if (cause == Cause::ReadInPart) {
    EXPECT_EQ(kvrtest::ReadFileBytes(kAside), original);
    EXPECT_EQ(folder.env.BoxTexts(),
              "上書きする前に保管したファイルがあります！\nsave\\basic\\pt_deck2.dat は "
              "save\\basic\\pt_deck2.dat.unread に保管しました。|");
  } else {
    EXPECT_FALSE(std::filesystem::exists(kAside));
    EXPECT_EQ(folder.env.BoxTexts(), "");
  }
}

std::string StoppedName(const ::testing::TestParamInfo<std::tuple<Cause, Step>>& p) {
  const char* causes[] = {"ReadInPart", "ChangedByAnother"};
  const char* steps[] = {"AtLink", "AtTemporary", "AtRename"};
  return std::string(causes[static_cast<int>(std::get<0>(p.param))]) +
         steps[static_cast<int>(std::get<1>(p.param))];
}

INSTANTIATE_TEST_SUITE_P(EachStep, Stopped,
                         ::testing::Combine(::testing::Values(Cause::ReadInPart, Cause::ChangedByAnother),
                                            ::testing::Values(Step::Link, Step::OpenTemporary, Step::Rename)),
                         StoppedName);

}  // namespace
