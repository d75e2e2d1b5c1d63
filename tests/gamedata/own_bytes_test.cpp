// What a copy of the game counts as its own: only the bytes its start parsed. A
// save of its own files writes no journal and needs no room but for one file
// beside the one it replaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/gamedata/game_data_holder.h"
#include "platform/files.h"
#include "tests/carddata/full_disk.h"
#include "tests/gamedata/run_folder.h"

namespace {

using kvrtest::RunFolder;

std::string Record(CGameData& game, int slot) {
  const auto bytes = game.GetDeckSlot(slot)->ToRecord(1, 1).ToBytes();
  return std::string(bytes.begin(), bytes.end());
}

TEST(OnePageFree, EverySaveOfTheCopysOwnFilesSucceeds) {
  RunFolder folder;
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  kvrtest::OnePageFree disk;
  plat::ScopedFiles use(&disk);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const int slot : {0, 1, 4}) game.GetDeckSlot(slot)->shortText = "edit " + std::to_string(round);
    game.GetCollection().AddCastle(2 + round % 2);
    EXPECT_TRUE(game.SaveAll());
    for (const int slot : {0, 1, 4})
      EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::SlotFile(slot)), Record(game, slot));
    EXPECT_EQ(kvrtest::ReadFileBytes(RunFolder::kSaveFile),
              kvrtest::AsString(game.GetCollection().SaveBytes(1)));
  }
  EXPECT_EQ(folder.env.BoxTexts(), "");
  EXPECT_FALSE(std::filesystem::exists("save/journal.txt"));
}

// Another program writes a file in place after the start read and checked it,
// right before the start's last look at the files (the third open of the save
// file). Those bytes are not this copy's: the save that replaces the file keeps
// them and names them.
class WritesBeforeTheLastLook : public plat::PosixFileSystem {
 public:
  WritesBeforeTheLastLook(std::string path, std::string bytes)
      : path_(std::move(path)), bytes_(std::move(bytes)) {}
  plat::File Open(std::string_view path, const char* mode) override {
    if (mode[0] == 'r' && path == RunFolder::GamePath(RunFolder::kSaveFile) && ++opens_ == 3)
      kvrtest::WriteFileBytes(path_, bytes_);
    return PosixFileSystem::Open(path, mode);
  }

 private:
  std::string path_, bytes_;
  int opens_ = 0;
};

TEST(WrittenBeforeTheLastLook, IsKeptAsideAndNamedBySave) {
  struct Row {
    const char* name;
    std::string path;
    void (*edit)(CGameData&);
  };
  const Row rows[] = {
      {"slot 2", RunFolder::SlotFile(1), [](CGameData& g) { g.GetDeckSlot(1)->shortText = "the player's"; }},
      {"the save file", RunFolder::kSaveFile, [](CGameData& g) { g.GetCollection().AddCastle(2); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RunFolder folder;
    const std::string theirs(584, 'z');
    CGameData game(1);
    {
      WritesBeforeTheLastLook disk(r.path, theirs);
      plat::ScopedFiles use(&disk);
      ASSERT_TRUE(game.Init());
    }
    ASSERT_EQ(kvrtest::ReadFileBytes(r.path), theirs);
    r.edit(game);
    folder.env.boxes.shown.clear();
    EXPECT_TRUE(game.SaveAll());
    EXPECT_EQ(kvrtest::ReadFileBytes(r.path + ".unread"), theirs);
    const std::string file = RunFolder::GamePath(r.path);
    EXPECT_NE(folder.env.BoxTexts().find(file + " は " + file + ".unread に保管しました。"),
              std::string::npos)
        << folder.env.BoxTexts();
  }
}

}  // namespace
