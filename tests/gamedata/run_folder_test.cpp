// One file of the run folder damaged at a time: the game starts, closes and
// saves, and nothing the player had is gone.
#include "tests/gamedata/run_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/gamedata/game_data_holder.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/fixtures.h"

namespace {

using kvrtest::Bytes;
using kvrtest::RunFolder;

// Each way one file is damaged by Damaged; for Missing the bytes stay as they were and the test
// removes the file instead.
enum class Damage { Missing, Empty, Truncated, Scrambled, HugeCount, WrongMarker, WrongVersion, Oversized };

// What becomes of the damaged file itself.
enum class Outcome {
  Untouched,   // a file of the game's data; every player file is written back as it was
  NotWritten,  // the player's file stays as the damage left it
  KeptAside,   // the player's file is kept as "<name>.unread" and a new one written
};

// One case of the table: which file is damaged, how, what the test expects of that file
// afterwards, and how the start's box must end the file's line.
struct Row {
  const char* name;
  const char* file;  // '/' path in the run folder
  Damage damage;
  Outcome outcome;
  // The line of the start's box that names the file.
  const char* boxLine;
};

// The first line of the start's box; the test picks out the start's box by this prefix.
const char kHeader[] = "読み込めなかったファイルがあります！";

// Returns a damaged copy of good; the generator is seeded with a fixed 7, so each case damages its
// file the same way on every run.
Bytes Damaged(const Bytes& good, Damage d, bool masterFile) {
  std::mt19937 random(7);
  Bytes b = good;
  switch (d) {
    case Damage::Missing: break;
    case Damage::Empty: b.clear(); break;
    // Keeps the first half, rounding down: a 9-byte file keeps 4.
    case Damage::Truncated: b.resize(b.size() / 2); break;
    case Damage::Scrambled:
      // Master files keep their count, so only the records tell.
      for (std::size_t i = masterFile ? 4 : 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(random());
      break;
    // Overwrites the first four bytes with ff ff ff 7f without checking the size, so the good file
    // must hold at least 4 bytes.
    case Damage::HugeCount: b[0] = b[1] = b[2] = 0xff, b[3] = 0x7f; break;
    case Damage::WrongMarker: b[0] = 0x41; break;
    // Writes 401 low byte first: 401 is 0x191, so b[0] becomes 0x91 and b[1] becomes 0x01.
    case Damage::WrongVersion: b[0] = 401 & 0xff, b[1] = 401 >> 8; break;
    // The file whole, then more bytes than any save holds.
    case Damage::Oversized: b.resize(b.size() + (3u << 20), 0x5a); break;
  }
  return b;
}

class RunFolderDamage : public ::testing::TestWithParam<Row> {};

// Damages one file, runs one start and one save, then checks that no player bytes are lost, the
// row's outcome, the start's box and the log.
TEST_P(RunFolderDamage, NothingThePlayerHadIsLost) {
  const Row& r = GetParam();
  RunFolder folder;
  const std::string path = r.file;
  // Only files ending in .msr spare their leading count when scrambled.
  const bool master = path.ends_with(".msr");
  // The good bytes are read before any damage, so they can be written back further down.
  const Bytes good = kvrtest::AsBytes(kvrtest::ReadFileBytes(path));
  const Bytes bad = Damaged(good, r.damage, master);
  // Missing removes the file rather than writing bytes, because Damaged returns them unchanged.
  if (r.damage == Damage::Missing)
    std::filesystem::remove(path);
  else
    kvrtest::WriteFile(path, bad);

  {
    CGameData game(1);
    ASSERT_TRUE(game.Init());
    // The save's result is not checked; the files on disk decide the test.
    game.SaveAll();
  }

  // Every byte the player had at the start is still a whole file under save\.
  std::map<std::string, std::string> atStart = folder.Originals();
  // For a damaged player file, the damaged bytes are what the player had at the start. A data file
  // is not among the originals, so nothing is replaced.
  if (atStart.contains(path)) atStart[path] = kvrtest::AsString(bad);
  // Each player's bytes need only appear as some whole file under save/, so a copy kept as .unread
  // counts as not lost.
  const std::vector<std::string> onDisk = folder.SaveFolderContents();
  for (const auto& [playerFile, bytes] : atStart)
    EXPECT_TRUE(std::find(onDisk.begin(), onDisk.end(), bytes) != onDisk.end()) << playerFile << " is lost";
  switch (r.outcome) {
    // Damage to a data file must leave every player file byte for byte as the player left it.
    case Outcome::Untouched:
      for (const auto& [playerFile, bytes] : folder.Originals())
        EXPECT_EQ(kvrtest::ReadFileBytes(playerFile), bytes) << playerFile << " changed";
      break;
    // The damaged bytes stay at their own path, and no .unread copy is made of them.
    case Outcome::NotWritten:
      EXPECT_EQ(kvrtest::ReadFileBytes(path), kvrtest::AsString(bad)) << "written over";
      EXPECT_FALSE(std::filesystem::exists(path + ".unread"));
      break;
    // Only the kept copy is compared; the new file written at the path is not.
    case Outcome::KeptAside:
      EXPECT_EQ(kvrtest::ReadFileBytes(path + ".unread"), kvrtest::AsString(bad)) << "not kept aside";
      break;
  }

  // One box of the start says what it could not read, and the log names the file.
  const std::string gamePath = RunFolder::GamePath(path);
  std::vector<std::string> startBoxes;
  for (const auto& box : folder.env.boxes.shown)
    if (box.text.starts_with(kHeader)) startBoxes.push_back(box.text);
  // Exactly one box may carry the header, however many lines it holds.
  ASSERT_EQ(startBoxes.size(), 1u) << folder.env.BoxTexts();
  // The file's line must be a newline, the game's backslash path, then the row's ending, so the
  // path has to open a line of its own.
  EXPECT_NE(startBoxes[0].find("\n" + gamePath + r.boxLine), std::string::npos) << startBoxes[0];
  EXPECT_TRUE(folder.env.Logged(gamePath)) << folder.env.LogText();

  // With the good file back, the next start has everything as it was.
  if (r.outcome != Outcome::Untouched) return;
  // Only Untouched cases get here: with the data file mended, the next start must read back
  // exactly what the player left.
  kvrtest::WriteFile(path, good);
  // Clearing the earlier boxes lets the check below see only this start's boxes.
  folder.env.boxes.shown.clear();
  CGameData game(1);
  ASSERT_TRUE(game.Init());
  EXPECT_TRUE(folder.env.boxes.shown.empty()) << folder.env.BoxTexts();
  // The collection re-serialized with argument 1 must equal the original save bytes, and each
  // slot's record must equal its original file.
  EXPECT_EQ(kvrtest::AsString(game.GetCollection().SaveBytes(1)),
            folder.Originals().at(RunFolder::kSaveFile));
  for (int slot = 0; slot < kDeckSlots; ++slot) {
    const auto record = game.GetDeckSlot(slot)->ToRecord(1, 1).ToBytes();
    EXPECT_EQ(std::string(record.begin(), record.end()), folder.Originals().at(RunFolder::SlotFile(slot)))
        << "slot " << slot;
  }
}

// Line endings for a damaged master file; a missing one uses kMissing instead.
constexpr const char* kBroken = " が壊れているため、カードが欠けている可能性があります。";
constexpr const char* kRosterBroken = " が壊れているため、エネミーデッキが欠けている可能性があります。";
// Used for slot files that are empty, scrambled or of a wrong version.
constexpr const char* kNotRead = " は読み込めないため、上書きしません。";
// Used for truncated slots and for a save with extra bytes after the whole file.
constexpr const char* kInPart = " は一部しか読めないため、上書きしません。";
// Used for each damaged save except the oversized one.
constexpr const char* kKept = " はそのまま残し、上書きする前に .unread として保管します。";
constexpr const char* kMissing = " が開けないため、カードが欠けています。";

// The master files, each damaged in every way; the roster likewise; then the
// player's own files.
const Row kRows[] = {
    {"SkillMissing", "data/basic/skill.msr", Damage::Missing, Outcome::Untouched, kMissing},
    {"SkillEmpty", "data/basic/skill.msr", Damage::Empty, Outcome::Untouched, kBroken},
    {"SkillTruncated", "data/basic/skill.msr", Damage::Truncated, Outcome::Untouched, kBroken},
    {"SkillScrambled", "data/basic/skill.msr", Damage::Scrambled, Outcome::Untouched, kBroken},
    {"SkillHugeCount", "data/basic/skill.msr", Damage::HugeCount, Outcome::Untouched, kBroken},
    {"NatureMissing", "data/basic/nature.msr", Damage::Missing, Outcome::Untouched, kMissing},
    {"NatureEmpty", "data/basic/nature.msr", Damage::Empty, Outcome::Untouched, kBroken},
    {"NatureTruncated", "data/basic/nature.msr", Damage::Truncated, Outcome::Untouched, kBroken},
    {"NatureScrambled", "data/basic/nature.msr", Damage::Scrambled, Outcome::Untouched, kBroken},
    {"NatureHugeCount", "data/basic/nature.msr", Damage::HugeCount, Outcome::Untouched, kBroken},
    {"ClassMissing", "data/basic/class.msr", Damage::Missing, Outcome::Untouched, kMissing},
    {"ClassEmpty", "data/basic/class.msr", Damage::Empty, Outcome::Untouched, kBroken},
    {"ClassTruncated", "data/basic/class.msr", Damage::Truncated, Outcome::Untouched, kBroken},
    {"ClassScrambled", "data/basic/class.msr", Damage::Scrambled, Outcome::Untouched, kBroken},
    {"ClassHugeCount", "data/basic/class.msr", Damage::HugeCount, Outcome::Untouched, kBroken},
    {"RulerMissing", "data/basic/ruler.msr", Damage::Missing, Outcome::Untouched, kMissing},
    {"RulerEmpty", "data/basic/ruler.msr", Damage::Empty, Outcome::Untouched, kBroken},
    {"RulerTruncated", "data/basic/ruler.msr", Damage::Truncated, Outcome::Untouched, kBroken},
    {"RulerScrambled", "data/basic/ruler.msr", Damage::Scrambled, Outcome::Untouched, kBroken},
    {"RulerHugeCount", "data/basic/ruler.msr", Damage::HugeCount, Outcome::Untouched, kBroken},
    {"CastleMissing", "data/basic/castle.msr", Damage::Missing, Outcome::Untouched, kMissing},
    {"CastleEmpty", "data/basic/castle.msr", Damage::Empty, Outcome::Untouched, kBroken},
    {"CastleTruncated", "data/basic/castle.msr", Damage::Truncated, Outcome::Untouched, kBroken},
    {"CastleScrambled", "data/basic/castle.msr", Damage::Scrambled, Outcome::Untouched, kBroken},
    {"CastleHugeCount", "data/basic/castle.msr", Damage::HugeCount, Outcome::Untouched, kBroken},
    {"RosterMissing", "data/basic/enemydeck_basic.dat", Damage::Missing, Outcome::Untouched,
     " が開けないため、エネミーデッキがありません。"},
    {"RosterEmpty", "data/basic/enemydeck_basic.dat", Damage::Empty, Outcome::Untouched, kRosterBroken},
    {"RosterTruncated", "data/basic/enemydeck_basic.dat", Damage::Truncated, Outcome::Untouched,
     kRosterBroken},
    {"RosterScrambled", "data/basic/enemydeck_basic.dat", Damage::Scrambled, Outcome::Untouched,
     kRosterBroken},
    {"RosterHugeCount", "data/basic/enemydeck_basic.dat", Damage::HugeCount, Outcome::Untouched,
     kRosterBroken},
    {"SaveEmpty", "save/save_basic.dat", Damage::Empty, Outcome::KeptAside, kKept},
    {"SaveTruncated", "save/save_basic.dat", Damage::Truncated, Outcome::KeptAside, kKept},
    {"SaveWrongMarker", "save/save_basic.dat", Damage::WrongMarker, Outcome::KeptAside, kKept},
    {"SaveScrambled", "save/save_basic.dat", Damage::Scrambled, Outcome::KeptAside, kKept},
    {"SaveOversized", "save/save_basic.dat", Damage::Oversized, Outcome::NotWritten, kInPart},
    {"SlotEmpty", "save/basic/pt_deck2.dat", Damage::Empty, Outcome::NotWritten, kNotRead},
    {"SlotTruncated", "save/basic/pt_deck2.dat", Damage::Truncated, Outcome::NotWritten, kInPart},
    {"SlotWrongVersion", "save/basic/pt_deck2.dat", Damage::WrongVersion, Outcome::NotWritten, kNotRead},
    {"SlotScrambled", "save/basic/pt_deck2.dat", Damage::Scrambled, Outcome::NotWritten, kNotRead},
    {"FirstSlotTruncated", "save/basic/pt_deck.dat", Damage::Truncated, Outcome::NotWritten, kInPart},
    {"LastSlotWrongVersion", "save/basic/pt_deck20.dat", Damage::WrongVersion, Outcome::NotWritten, kNotRead},
};

// Each row's name becomes the test's name, so names must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EachFile, RunFolderDamage, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
