// A copy of the game killed at random moments of its starts and saves, 300 times
// over one run folder that other programs damage and change meanwhile: every
// player file on disk is always whole and in its place, nothing the game did not
// write is lost, the next start leaves no temporary file, no kept name is a
// second name of a live file, and every kept file is named in a box once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/gamedata/game_data_holder.h"
#include "platform/files.h"
#include "tests/gamedata/child_process.h"
#include "tests/gamedata/run_folder.h"

namespace {

using kvrtest::RunFolder;

constexpr int kKilled = 43;

// Ends the process before its n-th file step, as a kill would; or before its
// n-th step that changes the folder, where the moments between two such steps
// are few among many.
class KillAt : public plat::PosixFileSystem {
 public:
  KillAt(long n, bool links, bool exchange, bool changesOnly)
      : left_(n), links_(links), exchange_(exchange), changesOnly_(changesOnly) {}
  plat::File Open(std::string_view p, const char* mode) override {
    Step(mode[0] != 'r');
    return PosixFileSystem::Open(p, mode);
  }
  bool MakeFolder(std::string_view p) override {
    Step(false);
    return PosixFileSystem::MakeFolder(p);
  }
  bool Rename(std::string_view from, std::string_view to) override {
    Step(true);
    return PosixFileSystem::Rename(from, to);
  }
  bool RenameNoReplace(std::string_view from, std::string_view to) override {
    Step(true);
    return PosixFileSystem::RenameNoReplace(from, to);
  }
  bool Exchange(std::string_view a, std::string_view b) override {
    Step(true);
    return exchange_ && PosixFileSystem::Exchange(a, b);
  }
  bool SyncFolderOf(std::string_view p) override {
    Step(false);
    return PosixFileSystem::SyncFolderOf(p);
  }
  bool Link(std::string_view existing, std::string_view name) override {
    Step(true);
    return links_ && PosixFileSystem::Link(existing, name);
  }
  int LockFolder(std::string_view p) override {
    Step(false);
    return PosixFileSystem::LockFolder(p);
  }
  bool Remove(std::string_view p) override {
    Step(true);
    return PosixFileSystem::Remove(p);
  }
  bool Exists(std::string_view p) override {
    Step(false);
    return PosixFileSystem::Exists(p);
  }
  bool SameFile(std::string_view a, std::string_view b) override {
    Step(false);
    return PosixFileSystem::SameFile(a, b);
  }

 private:
  void Step(bool changes) {
    if ((changes || !changesOnly_) && --left_ == 0) ::_exit(kKilled);
  }
  long left_;
  bool links_, exchange_, changesOnly_;
};

std::vector<std::string> PlayerPaths() {
  std::vector<std::string> paths{RunFolder::kSaveFile};
  for (int slot = 0; slot < kDeckSlots; ++slot) paths.push_back(RunFolder::SlotFile(slot));
  return paths;
}

struct KillRow {
  const char* name;
  unsigned seed;
  bool links;
  bool exchange = true;
};

// Every box of the copy that may be killed, written down as it is shown.
class BoxesToFile : public plat::MessageBoxes {
 public:
  plat::BoxAnswer Show(const std::string& text, const std::string&, plat::BoxIcon,
                       plat::BoxButtons) override {
    kvrtest::WriteFileBytes("boxes.txt", kvrtest::ReadFileBytes("boxes.txt") + text + "|");
    return plat::BoxAnswer::Ok;
  }
};

// Adds the kept names a box's text names ("<file> は <kept> に保管しました。") to `named`.
void CountNamed(const std::string& text, std::map<std::string, int>& named) {
  const std::string before = " は ", after = " に保管しました。";
  for (std::size_t end = text.find(after); end != std::string::npos; end = text.find(after, end + 1)) {
    const std::size_t start = text.rfind(before, end);
    if (start != std::string::npos) ++named[text.substr(start + before.size(), end - start - before.size())];
  }
}

class RandomKills : public ::testing::TestWithParam<KillRow> {};

TEST_P(RandomKills, LeaveEveryFileWholeAndNothingLost) {
  const KillRow& r = GetParam();
  constexpr int kKills = 100;
  RunFolder folder;
  const std::vector<std::string> paths = PlayerPaths();
  // What each player file may hold: the bytes the player had, another program's,
  // and what a copy of the game set out to write.
  std::map<std::string, std::set<std::string>> allowed;
  for (const auto& [path, bytes] : folder.Originals()) allowed[path].insert(bytes);
  // Bytes the game did not write, which it must never lose.
  std::set<std::string> foreign;
  std::mt19937 random(r.seed);
  int kills = 0;
  // How often each kept name was named in a box, over every run; and those named
  // by a copy killed after its box and before its journal forgot them, which the
  // next start names again.
  std::map<std::string, int> named;
  std::set<std::string> namedBeforeAKill;
  for (int round = 0; kills < kKills && round < 4 * kKills; ++round) {
    // Now and then a file is damaged before the start (not one that holds bytes
    // only the damage would lose).
    const std::string& damaged = paths[random() % paths.size()];
    if (random() % 4 == 0 && !foreign.contains(kvrtest::ReadFileBytes(damaged))) {
      const std::string bad =
          (damaged == RunFolder::kSaveFile ? "not a save " : "cut deck ") + std::to_string(round);
      kvrtest::WriteFileBytes(damaged, bad);
      allowed[damaged].insert(bad);
      foreign.insert(bad);
    }
    const bool changesOnly = random() % 2 == 0;
    const long step = 1 + static_cast<long>(random() % (changesOnly ? 40 : 700));
    const unsigned choice = random();
    const kvrtest::ChildEnd end = kvrtest::RunChild([&] {
      KillAt disk(step, r.links, r.exchange, changesOnly);
      plat::ScopedFiles use(&disk);
      BoxesToFile boxes;
      plat::ScopedMessageBoxes useBoxes(&boxes);
      CGameData game(1);
      game.Init();
      // Another program writes a slot meanwhile (not one that holds bytes only it
      // would lose); then the player edits.
      const std::string theirs = "another program's " + std::to_string(round);
      const std::string& changed = paths[1 + choice % kDeckSlots];
      const bool change = choice % 3 == 0 && !foreign.contains(kvrtest::ReadFileBytes(changed));
      if (change) kvrtest::WriteFileBytes(changed, theirs);
      game.GetDeckSlot(static_cast<int>(choice / 7 % kDeckSlots))->shortText =
          "edit " + std::to_string(round);
      if (choice % 5 == 0) game.GetCollection().AddCastle(2 + static_cast<int>(choice % 2));
      std::string intent = change ? changed + "\n" + theirs + "\n" : std::string("-\n-\n");
      intent += kvrtest::AsString(game.GetCollection().SaveBytes(1));
      for (int slot = 0; slot < kDeckSlots; ++slot) {
        const auto record = game.GetDeckSlot(slot)->ToRecord(1, 1).ToBytes();
        intent += std::string(record.begin(), record.end());
      }
      kvrtest::WriteFileBytes("intent.bin", intent);
      game.SaveAll();
      return 0;
    });
    ASSERT_TRUE(end.finished);
    ASSERT_TRUE(end.exitCode == kKilled || end.exitCode == 0) << end.exitCode;
    kills += end.exitCode == kKilled;
    if (std::filesystem::exists("intent.bin")) {
      const std::string intent = kvrtest::ReadFileBytes("intent.bin");
      std::filesystem::remove("intent.bin");
      const std::size_t a = intent.find('\n'), b = intent.find('\n', a + 1);
      if (intent.substr(0, a) != "-") {
        allowed[intent.substr(0, a)].insert(intent.substr(a + 1, b - a - 1));
        foreign.insert(intent.substr(a + 1, b - a - 1));
      }
      std::size_t at = b + 1;
      const std::size_t saveSize = intent.size() - at - kDeckSlots * DeckFileRecord::kSize;
      allowed[paths[0]].insert(intent.substr(at, saveSize));
      at += saveSize;
      for (int slot = 0; slot < kDeckSlots; ++slot, at += DeckFileRecord::kSize)
        allowed[paths[1 + slot]].insert(intent.substr(at, DeckFileRecord::kSize));
    }

    if (std::filesystem::exists("boxes.txt")) {
      std::map<std::string, int> thisRun;
      CountNamed(kvrtest::ReadFileBytes("boxes.txt"), thisRun);
      for (const auto& [aside, n] : thisRun) {
        named[aside] += n;
        if (end.exitCode == kKilled) namedBeforeAKill.insert(aside);
      }
      std::filesystem::remove("boxes.txt");
    }
    // The next start, with nothing stopping it.
    {
      folder.env.boxes.shown.clear();
      CGameData next(1);
      ASSERT_TRUE(next.Init()) << round;
      CountNamed(folder.env.BoxTexts(), named);
    }
    std::vector<std::string> contents;
    for (const auto& e : std::filesystem::recursive_directory_iterator("save")) {
      const std::string name = e.path().string();
      ASSERT_FALSE(name.ends_with(".tmp")) << round << ": " << name;
      if (e.is_regular_file()) contents.push_back(kvrtest::ReadFileBytes(name));
    }
    for (const std::string& path : paths) {
      struct stat live {};
      // A save stopped between moving the old file and putting the new one in
      // its place is undone by the next start.
      ASSERT_EQ(::stat(path.c_str(), &live), 0) << round << ": " << path << " is gone";
      ASSERT_TRUE(allowed[path].contains(kvrtest::ReadFileBytes(path)))
          << round << ": " << path << " is not whole";
      for (const std::string& aside : TakenAsideNames(RunFolder::GamePath(path))) {
        std::string native = aside;
        std::replace(native.begin(), native.end(), '\\', '/');
        struct stat kept {};
        ASSERT_EQ(::stat(native.c_str(), &kept), 0) << native;
        ASSERT_FALSE(kept.st_ino == live.st_ino && kept.st_dev == live.st_dev)
            << round << ": " << native << " is a second name of " << path;
        ASSERT_TRUE(named[aside] == 1 || (named[aside] == 2 && namedBeforeAKill.contains(aside)))
            << round << ": " << aside << " named " << named[aside] << " times";
      }
    }
    for (const std::string& bytes : foreign)
      ASSERT_NE(std::find(contents.begin(), contents.end(), bytes), contents.end())
          << round << ": lost \"" << bytes << "\"";
  }
  EXPECT_EQ(kills, kKills);
}

const KillRow kKillRows[] = {
    {.name = "Links", .seed = 1, .links = true},
    {.name = "LinksAgain", .seed = 2, .links = true},
    {.name = "WithoutLinks", .seed = 3, .links = false},
    {.name = "WithoutLinksOrExchange", .seed = 4, .links = false, .exchange = false},
};

INSTANTIATE_TEST_SUITE_P(EachDisk, RandomKills, ::testing::ValuesIn(kKillRows),
                         [](const ::testing::TestParamInfo<KillRow>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
