// What the player is told about their files: one box at the start for all it
// could not read, one box for a save that could not write everything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/gamedata/game_data_holder.h"
#include "platform/files.h"
#include "tests/carddata/full_disk.h"
#include "tests/gamedata/run_folder.h"

namespace {

using kvrtest::RunFolder;

const char kHeader[] = "読み込めなかったファイルがあります！";

std::vector<std::string> StartBoxes(const kvrtest::CardEnv& env) {
  std::vector<std::string> out;
  for (const auto& box : env.boxes.shown) {
    if (!box.text.starts_with(kHeader)) continue;
    EXPECT_EQ(box.caption, "ERROR!!");
    EXPECT_EQ(box.icon, plat::BoxIcon::Warning);
    out.push_back(box.text);
  }
  return out;
}

TEST(StartBox, ListsEveryFileSetAsideInOneBox) {
  RunFolder folder;
  const std::string castles = kvrtest::ReadFileBytes("data/basic/castle.msr");
  const std::string roster = kvrtest::ReadFileBytes("data/basic/enemydeck_basic.dat");
  kvrtest::WriteFileBytes("data/basic/castle.msr", castles.substr(0, castles.size() - 100));
  kvrtest::WriteFileBytes("data/basic/enemydeck_basic.dat", roster.substr(0, 1));
  kvrtest::WriteFileBytes("save/save_basic.dat", "A damaged save");
  kvrtest::WriteFileBytes("save/save_basic.dat.unread", "kept at an earlier start");
  {
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    const std::vector<std::string> boxes = StartBoxes(folder.env);
    ASSERT_EQ(boxes.size(), 1u) << folder.env.BoxTexts();
    // The damaged save, and every slot that holds a deck, stay as they are until the
    // new game's save replaces them; the empty slots are what the new game writes anyway.
    const char kStays[] = " はそのまま残し、上書きする前に .unread として保管します。";
    EXPECT_EQ(boxes[0],
              std::string(kHeader) +
                  "\ndata\\basic\\castle.msr が壊れているため、カードが欠けている可能性があります。"
                  "\nsave\\save_basic.dat" +
                  kStays + "\nsave\\basic\\pt_deck.dat" + kStays + "\nsave\\basic\\pt_deck2.dat" + kStays +
                  "\nsave\\basic\\pt_deck5.dat" + kStays + "\nsave\\basic\\pt_deck20.dat" + kStays +
                  "\ndata\\basic\\enemydeck_basic.dat が壊れているため、エネミーデッキが欠けている可能性"
                  "があります。");
    auto keptNames = [] {
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::recursive_directory_iterator("save")) {
        const std::string name = RunFolder::GamePath(e.path().string());
        if (name.find(".unread") != std::string::npos && name != "save\\save_basic.dat.unread")
          names.push_back(name);
      }
      return names;
    };
    EXPECT_TRUE(keptNames().empty()) << "kept by the start: " << keptNames()[0];
    folder.env.boxes.shown.clear();
    ASSERT_TRUE(game.SaveAll());
    // The save keeps each of them aside under a name of its own, and names it.
    const std::string saved = folder.env.BoxTexts();
    EXPECT_NE(saved.find("save\\save_basic.dat は save\\save_basic.dat.unread2 に保管しました。"),
              std::string::npos)
        << saved;
    for (const std::string& name : keptNames())
      EXPECT_NE(saved.find(" は " + name + " に保管しました。"), std::string::npos) << name;
    EXPECT_EQ(keptNames().size(), 5u);
  }
  // With the game's files mended, the next start has nothing to say.
  kvrtest::WriteFileBytes("data/basic/castle.msr", castles);
  kvrtest::WriteFileBytes("data/basic/enemydeck_basic.dat", roster);
  folder.env.boxes.shown.clear();
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
  EXPECT_EQ(game.GetDeckSlot(0)->shortText, "first");
}

TEST(StartBox, CleanStartsShowNone) {
  {
    RunFolder folder;
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
    EXPECT_EQ(game.GetCollection().GetProgress(), 3);
  }
  // A first start: no save, no slots.
  RunFolder folder;
  std::filesystem::remove_all("save");
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
  ASSERT_TRUE(game.SaveAll());
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
}

using kvrtest::FullDisk;

TEST(SaveBox, NamesEveryFileNotWrittenAndTheOldFilesStay) {
  struct Row {
    const char* failing;
    std::vector<std::string> named;
  } rows[] = {
      {"pt_deck4.", {"save\\basic\\pt_deck4.dat"}},
      {"save\\",
       [] {
         std::vector<std::string> all{"save\\save_basic.dat"};
         for (int slot = 0; slot < kDeckSlots; ++slot)
           all.push_back(RunFolder::GamePath(RunFolder::SlotFile(slot)));
         return all;
       }()},
  };
  for (const Row& r : rows) {
    RunFolder folder;
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    game.GetCollection().AddServant(4);
    for (int slot = 0; slot < kDeckSlots; ++slot) game.GetDeckSlot(slot)->shortText = "changed";
    FullDisk disk(r.failing);
    plat::ScopedFiles use(&disk);
    EXPECT_FALSE(game.SaveAll()) << r.failing;
    std::string text = "セーブデータの保存に失敗しました！";
    for (const std::string& name : r.named) text += "\n" + name;
    text += "\n元のファイルはそのまま残っています。";
    ASSERT_EQ(folder.env.boxes.shown.size(), 1u) << r.failing;
    EXPECT_EQ(folder.env.boxes.shown[0].text, text) << r.failing;
    EXPECT_EQ(folder.env.boxes.shown[0].caption, "ERROR!!");
    for (const std::string& name : r.named) {
      std::string path = name;
      std::replace(path.begin(), path.end(), '\\', '/');
      EXPECT_EQ(kvrtest::ReadFileBytes(path), folder.Originals().at(path)) << path;
      EXPECT_TRUE(folder.env.Logged(name + " could not be written")) << name;
    }
  }
}

// Notes each box, and whether the save folder's lock was held while it was up:
// a box left open must never hold up another copy of the game.
class LockWatchingBoxes final : public plat::MessageBoxes {
 public:
  plat::BoxAnswer Show(const std::string& text, const std::string&, plat::BoxIcon,
                       plat::BoxButtons) override {
    const int fd = ::open("save", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool free = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    (free ? shown : shownLocked).push_back(text);
    return plat::BoxAnswer::Ok;
  }
  std::vector<std::string> shown, shownLocked;
};

TEST(Boxes, NoneIsShownWhileTheSaveFolderIsLocked) {
  RunFolder folder;
  kvrtest::DeckSpec expansion;
  expansion.rulesMode = 2;
  kvrtest::WriteFile(RunFolder::SlotFile(2), kvrtest::DeckRecord(expansion));  // its own box at the start
  kvrtest::WriteFileBytes(RunFolder::SlotFile(5), "cut short");                // and the start's box
  LockWatchingBoxes boxes;
  plat::ScopedMessageBoxes use(&boxes);
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  game.GetDeckSlot(5)->shortText = "kept aside first";  // a box naming what was kept
  ASSERT_TRUE(game.SaveAll());
  game.GetDeckSlot(6)->shortText = "not written";
  FullDisk disk("pt_deck7.");  // the save-failed box
  plat::ScopedFiles useDisk(&disk);
  EXPECT_FALSE(game.SaveAll());
  // The two deck-file boxes of slots 2 and 5, the start's, the save's, the failed save's.
  EXPECT_EQ(boxes.shown.size(), 5u);
  EXPECT_TRUE(boxes.shownLocked.empty()) << boxes.shownLocked.size() << " boxes shown under the lock";
}

}  // namespace
