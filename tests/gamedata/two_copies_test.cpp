// Two copies of the game in one run folder, saving at the same time.
#include <gtest/gtest.h>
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

}  // namespace
