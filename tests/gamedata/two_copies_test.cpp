// Two copies of the game in one run folder, saving at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The 21 files of one whole save, in the holder's order.
std::vector<std::string> WholeSave(CGameData& game) {
  std::vector<std::string> files{kvrtest::AsString(game.GetCollection().SaveBytes(1))};
  for (int slot = 0; slot < kDeckSlots; ++slot) {
    const auto record = game.GetDeckSlot(slot)->ToRecord(1, 1).ToBytes();
    files.emplace_back(record.begin(), record.end());
  }
  return files;
}

std::vector<std::string> OnDisk() {
  std::vector<std::string> files{kvrtest::ReadFileBytes(RunFolder::kSaveFile)};
  for (int slot = 0; slot < kDeckSlots; ++slot)
    files.push_back(kvrtest::ReadFileBytes(RunFolder::SlotFile(slot)));
  return files;
}

// Each copy changes every file it saves: a card the collection did not have,
// the slots' texts.
void MarkAs(CGameData& game, std::int32_t castle, const char* text) {
  game.GetCollection().AddCastle(castle);
  for (int slot = 0; slot < kDeckSlots; ++slot) game.GetDeckSlot(slot)->shortText = text;
}

// Each copy changes every file; whichever saves second finds the other's save
// on disk, keeps it aside and puts its own in place.
TEST(TwoCopies, EverySaveSucceedsAndNothingEitherSavedIsLost) {
  constexpr int kSaves = 8;
  RunFolder folder;
  CGameData mine(1), theirs(1);
  ASSERT_TRUE(mine.Init());
  ASSERT_TRUE(theirs.Init());
  const std::vector<std::string> before = OnDisk();
  MarkAs(mine, 2, "copy A");
  MarkAs(theirs, 3, "copy B");
  const std::vector<std::string> mineSaved = WholeSave(mine), theirsSaved = WholeSave(theirs);

  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    int failed = 0;
    for (int i = 0; i < kSaves; ++i) failed += theirs.SaveAll() ? 0 : 1;
    ::_exit(failed);
  }
  int failed = 0, mixed = 0;
  for (int i = 0; i < kSaves; ++i) {
    failed += mine.SaveAll() ? 0 : 1;
    // Read as a starting copy reads: under the save folder's lock.
    plat::FolderLock lock("save");
    const std::vector<std::string> now = OnDisk();
    if (now != mineSaved && now != theirsSaved && now != before) ++mixed;
  }
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves of the other copy that failed";
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(mixed, 0) << "times the files on disk were a mix of two saves";
  const std::vector<std::string> last = OnDisk();
  EXPECT_TRUE(last == mineSaved || last == theirsSaved);
  const std::vector<std::string> all = RunFolder::SaveFolderContents();
  for (std::size_t i = 0; i < mineSaved.size(); ++i) {
    EXPECT_NE(std::find(all.begin(), all.end(), mineSaved[i]), all.end()) << "my file " << i << " is lost";
    EXPECT_NE(std::find(all.begin(), all.end(), theirsSaved[i]), all.end())
        << "their file " << i << " is lost";
  }
  EXPECT_FALSE(folder.env.Logged("could not be written"));
}

// Two players, each with a copy of the game started on one run folder; each
// changes one file or nothing, then they quit one after the other.
enum class Change { Nothing, Slot1, Slot2, Win };

struct StepsRow {
  const char* name;
  Change a, b;
};

// The file a change lands in (0 the save file, 1 + slot a slot); -1 none.
int FileOf(Change c) {
  switch (c) {
    case Change::Nothing: return -1;
    case Change::Slot1: return 2;
    case Change::Slot2: return 3;
    case Change::Win: return 0;
  }
  return -1;
}

// Each copy's change is its own: the two never give the same bytes.
void Apply(CGameData& game, Change c, bool copyA) {
  CCardCollection& cards = game.GetCollection();
  switch (c) {
    case Change::Nothing: break;
    case Change::Slot1: game.GetDeckSlot(1)->shortText = copyA ? "A's slot 1" : "B's slot 1"; break;
    case Change::Slot2: game.GetDeckSlot(2)->shortText = copyA ? "A's slot 2" : "B's slot 2"; break;
    case Change::Win:
      // A match won against the first enemy, and one card more.
      cards.ApplyBattleRewards(*game.GetEnemyDeck(0), 1, 1, 1, game.GetEnemyCount());
      cards.AddCastle(copyA ? 2 : 3);
      break;
  }
}

void Send(int fd) {
  const char c = 'x';
  ASSERT_EQ(::write(fd, &c, 1), 1);
}
bool Receive(int fd) {
  char c = 0;
  return ::read(fd, &c, 1) == 1;
}

class TwoPlayers : public ::testing::TestWithParam<std::tuple<StepsRow, bool>> {};

TEST_P(TwoPlayers, NothingEitherWroteIsLost) {
  const auto& [row, aQuitsFirst] = GetParam();
  RunFolder folder;
  const std::vector<std::string> before = OnDisk();
  // What B will have saved, as a third copy that never saves sees it.
  std::vector<std::string> bSaved;
  {
    CGameData model(1);
    ASSERT_TRUE(model.Init());
    Apply(model, row.b, false);
    bSaved = WholeSave(model);
  }
  int started[2], quit[2];
  ASSERT_EQ(::pipe(started), 0);
  ASSERT_EQ(::pipe(quit), 0);
  const pid_t b = kvrtest::StartChild([&] {
    CGameData game(1);
    if (!game.Init()) return 1;
    const char c = 'x';
    if (::write(started[1], &c, 1) != 1) return 2;
    Apply(game, row.b, false);
    if (!Receive(quit[0])) return 3;
    const bool saved = game.SaveAll();
    kvrtest::WriteFileBytes("boxes_b.txt", folder.env.BoxTexts());
    return saved ? 0 : 4;
  });
  ASSERT_GT(b, 0);
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  ASSERT_TRUE(Receive(started[0])) << "B did not start";
  Apply(game, row.a, true);
  const std::vector<std::string> aSaved = WholeSave(game);
  if (aQuitsFirst) {
    EXPECT_TRUE(game.SaveAll());
  }
  Send(quit[1]);
  const kvrtest::ChildEnd end = kvrtest::WaitChild(b);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.exitCode, 0);
  if (!aQuitsFirst) {
    EXPECT_TRUE(game.SaveAll());
  }
  for (int fd : {started[0], started[1], quit[0], quit[1]}) ::close(fd);

  // Each file holds the change of whoever quit last among those who changed it;
  // a change the other made first is kept aside beside it, and named.
  const int fileA = FileOf(row.a), fileB = FileOf(row.b);
  const std::vector<std::string> first = aQuitsFirst ? aSaved : bSaved;
  const std::vector<std::string> second = aQuitsFirst ? bSaved : aSaved;
  const int firstFile = aQuitsFirst ? fileA : fileB, secondFile = aQuitsFirst ? fileB : fileA;
  const std::vector<std::string> now = OnDisk();
  const std::vector<std::string> paths = [] {
    std::vector<std::string> p{RunFolder::kSaveFile};
    for (int slot = 0; slot < kDeckSlots; ++slot) p.push_back(RunFolder::SlotFile(slot));
    return p;
  }();
  std::string boxes = folder.env.BoxTexts() + kvrtest::ReadFileBytes("boxes_b.txt");
  for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const std::string expected = i == secondFile ? second[at] : i == firstFile ? first[at] : before[at];
    EXPECT_EQ(now[at], expected) << paths[at];
    const std::string aside = paths[at] + ".unread";
    if (i == firstFile && i == secondFile) {
      EXPECT_EQ(kvrtest::ReadFileBytes(aside), first[at]) << aside;
      const std::string line = "上書きする前に保管したファイルがあります！\n" +
                               RunFolder::GamePath(paths[at]) + " は " + RunFolder::GamePath(aside) +
                               " に保管しました。|";
      EXPECT_EQ(boxes, line);
    } else {
      EXPECT_FALSE(std::filesystem::exists(aside)) << aside;
    }
  }
  if (firstFile != secondFile || firstFile < 0) {
    EXPECT_EQ(boxes, "");
  }
  EXPECT_FALSE(std::filesystem::exists("save/journal.txt"));
}

const StepsRow kSteps[] = {
    {.name = "DifferentSlots", .a = Change::Slot1, .b = Change::Slot2},
    {.name = "SameSlot", .a = Change::Slot1, .b = Change::Slot1},
    {.name = "BothWin", .a = Change::Win, .b = Change::Win},
    {.name = "AWinsBChangesNothing", .a = Change::Win, .b = Change::Nothing},
    {.name = "AChangesNothingBEditsASlot", .a = Change::Nothing, .b = Change::Slot2},
    {.name = "AWinsBEditsASlot", .a = Change::Win, .b = Change::Slot1},
};

INSTANTIATE_TEST_SUITE_P(EachOrder, TwoPlayers,
                         ::testing::Combine(::testing::ValuesIn(kSteps), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<StepsRow, bool>>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) ? "_AQuitsFirst" : "_BQuitsFirst");
                         });

// Another copy of the game whose save begins while this copy starts. Its save
// takes the lock, writes its file under a temporary name, and notes a name in
// the journal before it gives that name to the file it keeps aside.
class OtherSave {
 public:
  static constexpr const char* kTemporary = "save/save_basic.dat.99999.0.tmp";
  static constexpr const char* kJournal = "aside save\\basic\\pt_deck.dat.unread\n";

  ~OtherSave() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Begins the save when the lock can be had at once; else the copy waits.
  bool TryNow() {
    if (begun_) return true;
    std::filesystem::create_directories("save/basic");
    fd_ = ::open("save", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      return false;
    }
    kvrtest::WriteFileBytes(kTemporary, "half of its save");
    kvrtest::WriteFileBytes("save/journal.txt", kJournal);
    begun_ = true;
    return true;
  }
  bool Begun() const { return begun_; }

 private:
  int fd_ = -1;
  bool begun_ = false;
};

// The other copy tries to begin its save right after this copy has read the
// journal; `locks` false is a file system whose folders cannot be locked.
class BesideAnotherSave : public plat::PosixFileSystem {
 public:
  BesideAnotherSave(OtherSave& other, bool locks) : other_(other), locks_(locks) {}
  plat::File Open(std::string_view path, const char* mode) override {
    plat::File f = PosixFileSystem::Open(path, mode);
    if (path == "save\\journal.txt" && mode[0] == 'r') other_.TryNow();
    return f;
  }
  int LockFolder(std::string_view path) override { return locks_ ? PosixFileSystem::LockFolder(path) : -1; }

 private:
  OtherSave& other_;
  bool locks_;
};

struct RaceRow {
  const char* name;
  bool firstStart;  // no save folder yet
  bool locks;
};

class StartBesideASave : public ::testing::TestWithParam<RaceRow> {};

TEST_P(StartBesideASave, RemovesNothingTheOtherCopyOwns) {
  const RaceRow& r = GetParam();
  RunFolder folder;
  if (r.firstStart) std::filesystem::remove_all("save");
  OtherSave other;
  // Where nothing can be locked, the other copy's save may be under way already.
  if (!r.locks) {
    ASSERT_TRUE(other.TryNow());
  }
  {
    BesideAnotherSave disk(other, r.locks);
    plat::ScopedFiles use(&disk);
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    if (r.locks) {
      EXPECT_FALSE(other.Begun()) << "the other copy's save ran while this copy read the files";
    }
    if (r.firstStart) {
      EXPECT_EQ(game.GetDeckSlot(0)->shortText, "first");
    }
  }
  ASSERT_TRUE(other.TryNow());
  EXPECT_TRUE(std::filesystem::exists(OtherSave::kTemporary));
  EXPECT_EQ(kvrtest::ReadFileBytes("save/journal.txt"), OtherSave::kJournal);
  EXPECT_EQ(folder.env.Logged("save cannot be locked"), !r.locks);
}

const RaceRow kRaces[] = {
    {.name = "FirstStart", .firstStart = true, .locks = true},
    {.name = "NoLock", .firstStart = false, .locks = false},
    {.name = "FirstStartNoLock", .firstStart = true, .locks = false},
};

INSTANTIATE_TEST_SUITE_P(EachStart, StartBesideASave, ::testing::ValuesIn(kRaces),
                         [](const ::testing::TestParamInfo<RaceRow>& p) {
                           return std::string(p.param.name);
                         });

// A new game made while castle.msr was missing, then two copies started with it
// back: both add the starting castles, and one wins. The other's top-up is
// already in the winner's save, so whichever quits first, the won save stays in
// place and nothing is kept aside.
class TopUpInBothCopies : public ::testing::TestWithParam<bool> {};

TEST_P(TopUpInBothCopies, TheWonSaveStaysInPlace) {
  const bool winnerQuitsFirst = GetParam();
  RunFolder folder;
  std::filesystem::remove_all("save");
  std::filesystem::rename("data/basic/castle.msr", "data/basic/castle.msr.away");
  {
    CGameData made(1);
    ASSERT_TRUE(made.Init());
    ASSERT_TRUE(made.SaveAll());
  }
  std::filesystem::rename("data/basic/castle.msr.away", "data/basic/castle.msr");
  const std::string newGame = kvrtest::ReadFileBytes(RunFolder::kSaveFile);
  CGameData a(1), b(1);
  ASSERT_TRUE(a.Init());
  ASSERT_TRUE(b.Init());
  ASSERT_NE(kvrtest::AsString(b.GetCollection().SaveBytes(1)), newGame) << "no starting card was added";
  Apply(a, Change::Win, true);
  const std::string won = kvrtest::AsString(a.GetCollection().SaveBytes(1));
  folder.env.boxes.shown.clear();
  for (CGameData* game : winnerQuitsFirst ? std::vector{&a, &b} : std::vector{&b, &a})
    EXPECT_TRUE(game->SaveAll());
  EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::kSaveFile), won);
  EXPECT_FALSE(std::filesystem::exists(RunFolder::kSaveFile + std::string(".unread")));
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
  EXPECT_FALSE(std::filesystem::exists("save/journal.txt"));
}

INSTANTIATE_TEST_SUITE_P(EachOrder, TopUpInBothCopies, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "WinnerQuitsFirst" : "WinnerQuitsLast");
                         });

}  // namespace
