// Two copies of the game in one run folder, saving at the same time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/gamedata/game_data_holder.h"
#include "platform/files.h"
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

// Each copy marks all it saves as its own: a card of the collection, the slots' texts.
void MarkAs(CGameData& game, std::int32_t servant, const char* text) {
  game.GetCollection().AddServant(servant);
  for (int slot = 0; slot < kDeckSlots; ++slot) game.GetDeckSlot(slot)->shortText = text;
}

TEST(TwoCopies, EverySaveSucceedsAndTheFilesAreOneCopysWholeSave) {
  constexpr int kSaves = 8;
  RunFolder folder;
  CGameData mine(1), theirs(1);
  ASSERT_TRUE(mine.Init());
  ASSERT_TRUE(theirs.Init());
  const std::vector<std::string> before = OnDisk();
  MarkAs(mine, 4, "mine");
  MarkAs(theirs, 6, "theirs");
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
  EXPECT_FALSE(folder.env.Logged("could not be written"));
}

}  // namespace
