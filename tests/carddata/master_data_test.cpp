#include "game/carddata/master_data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/carddata/card_env.h"
#include "tests/carddata/fixtures.h"

namespace {

using kvrtest::Bytes;

// Each test gets a fresh CardEnv, which records the boxes shown and the log text; the tests check
// what was shown through env.boxes.shown, BoxTexts, LogText and Logged.
struct MasterTest : ::testing::Test {
  kvrtest::CardEnv env;
};

// These are the exact box texts for a file that fails to open. Going by the rows of
// MissingFilesStopTheLoadWithOneBox, nature.msr reuses the skill text and ruler.msr reuses the
// servant text.
const char kServantError[] = "-ERROR! サーバントファイルのオープンに失敗しました！";
const char kSkillError[] = "-ERROR! スキルファイルのオープンに失敗しました！";
const char kCastleError[] = "-ERROR! 城ファイルのオープンに失敗しました！";
const char kComplete[] = "　■ Complete InitMasterData. \r\n";

TEST_F(MasterTest, ReadsEveryFieldOfEveryTable) {
  kvrtest::MasterSet set = kvrtest::SmallMasterSet();
  // The name fills all 40 bytes of its field with no terminating 0, so the reader must stop at the
  // field's end rather than at a 0 byte.
  set.skills[1].name = std::string(40, 'S');  // fills its field: no 0 byte
  set.skills[1].attribute = 2;
  set.skills[1].maxUses = 3;
  set.skills[1].extraByte = 9;
  set.skills[1].text = "説明";
  set.skills[1].cost = {1, 2};
  set.skills[1].target = {3};
  // 201 bytes is the longest effect program the reader accepts; MalformedFiles shows that 255 is
  // rejected with the message "> 201".
  set.skills[1].effect = Bytes(201, 7);
  set.skills[1].range = kvrtest::PatternOf({{0, 0}, {2, 10}}, 7);
  // SmallMasterSet gives servants the ids 1..6 in order, so index 2 holds id 3, which is what
  // cardId is checked against below.
  kvrtest::ServantSpec& s = set.servants[2];
  s.sameKey = -3;
  s.image = 77;
  s.extraValue = 123456;
  s.kind = 15;
  s.rarity = 1;
  s.name = std::string(30, 'N');
  s.text = std::string(302, 'T');
  s.mana = 200;
  s.elements = {200, 0, 1, 0, 0, 3};
  s.abilities = 0x40000001;
  s.stats = {200, 30, 20, 10, 2, 4};
  // Nature and skill numbers are 1-based with 0 for none, so 2 resolves to GetNature(1) and
  // GetSkill(1), and 0 gives nullptr. Uses left for slot 0 comes from skill 1's maxUses of 3.
  s.natures = {2, 0};
  s.skills = {2, 0};
  s.setFlags = 0x21;
  // Patterns are 3 rows of 11 cells, so cell (r, c) is at index r*11+c; here (0, 5) is index 5. A
  // servant's move pattern reads back as 1 even though the stored value is 7.
  s.move = kvrtest::PatternOf({{0, 5}}, 7);
  s.summonRequirement = 3;
  s.extraByte = 8;
  kvrtest::CastleSpec& c = set.castles[1];
  // A castle stores mana and elements as int16, so they can be negative or above 255, unlike a
  // servant's one-byte fields.
  c.mana = -5;
  c.elements = {-2, 0, 300, 0, 0, 1};
  c.stats = {200, 0, 9, 0, 3, 6};
  c.skills = {3, 0};
  c.natures = {0, 2};
  c.rarity = 2;
  c.kind = 103;
  c.image = 4;
  c.setFlags = 2;
  c.text = std::string(200, 'C');
  // The cell (1, 4) is at index 1*11+4 = 15, which is the index the test checks in
  // territoryPattern.
  c.territory = kvrtest::PatternOf({{1, 4}}, 2);
  set.Write(kMasterFileKey);

  // Argument 1 selects the set that SmallMasterSet writes under data/basic. On a full load no box
  // is shown and the log holds only kComplete.
  CMasterData m;
  ASSERT_TRUE(m.InitMasterData(1));
  EXPECT_TRUE(env.boxes.shown.empty());
  EXPECT_EQ(env.LogText(), kComplete);
  ASSERT_EQ(m.GetSkillCount(), 3);
  ASSERT_EQ(m.GetNatureCount(), 2);
  ASSERT_EQ(m.GetServantCount(), 6);
  ASSERT_EQ(m.GetRulerCount(), 2);
  ASSERT_EQ(m.GetCastleCount(), 3);

  const CSkill& k = *m.GetSkill(1);
  EXPECT_EQ(k.name, std::string(40, 'S'));
  EXPECT_EQ(k.GetAttribute(), 2);
  EXPECT_EQ(k.GetMaxUses(), 3);
  EXPECT_EQ(k.extraByte, 9);
  EXPECT_EQ(k.GetText(), "説明");
  EXPECT_EQ(k.costSentence, (Bytes{1, 2}));
  EXPECT_EQ(k.targetSentence, (Bytes{3}));
  EXPECT_EQ(k.effectProgram, Bytes(201, 7));
  EXPECT_EQ(k.rangePattern[0], 7);  // skills keep the pattern as stored
  EXPECT_TRUE(k.IsInRange(2, 10));
  EXPECT_EQ(k.recordIndex, 1);
  EXPECT_EQ(m.GetNature(1)->recordIndex, 1);

  const CServant& v = *m.GetServant(2);
  EXPECT_EQ(v.sameCardKey, -3);
  EXPECT_EQ(v.cardId, 3);
  EXPECT_EQ(v.GetImageNo(), 77);
  EXPECT_EQ(v.extraValue, 123456);
  EXPECT_EQ(v.GetKind(), 15);
  EXPECT_EQ(v.GetRarity(), 1);
  EXPECT_EQ(v.name, std::string(30, 'N'));
  EXPECT_EQ(v.GetText(), std::string(302, 'T'));
  EXPECT_EQ(v.GetCost(), 200);
  EXPECT_EQ(v.GetBaseElement(0), 200);
  EXPECT_EQ(v.GetBaseElement(5), 3);
  EXPECT_EQ(v.abilities, 0x40000001);
  EXPECT_EQ(v.GetBaseStat(0), 200);
  // Hit points are read from stat 0, while hold points and death points come from stats 4 and 5.
  EXPECT_EQ(v.GetHitPoints(), 200);
  EXPECT_EQ(v.GetHoldPoints(), 2);
  EXPECT_EQ(v.GetDeathPoints(), 4);
  EXPECT_EQ(v.GetNature(0), m.GetNature(1));
  EXPECT_EQ(v.GetNature(1), nullptr);
  EXPECT_EQ(v.GetSkill(0), m.GetSkill(1));
  EXPECT_EQ(v.GetSkill(1), nullptr);
  EXPECT_EQ(v.GetUsesLeft(0), 3);
  EXPECT_EQ(v.GetUsesLeft(1), 0);
  EXPECT_EQ(v.GetSetFlags(), 0x21);
  EXPECT_EQ(v.movePattern[5], 1);
  EXPECT_EQ(v.GetSummonRequirement(), 3);
  EXPECT_EQ(v.extraByte, 8);
  // A freshly loaded servant carries CardFlag::Alive and side 1, and a loaded castle carries flags
  // 13 and no abilities.
  EXPECT_EQ(v.flags, CardFlag::Alive);
  EXPECT_EQ(v.GetSide(), 1);

  const CCastle& w = *m.GetCastle(1);
  EXPECT_EQ(w.GetCost(), -5);
  EXPECT_EQ(w.GetBaseElement(0), -2);
  EXPECT_EQ(w.GetBaseElement(2), 300);
  EXPECT_EQ(w.GetBaseStat(0), 200);
  EXPECT_EQ(w.GetHoldPoints(), 3);
  EXPECT_EQ(w.GetDeathPoints(), 6);
  EXPECT_EQ(w.GetSkill(0), m.GetSkill(2));
  EXPECT_EQ(w.GetNature(1), m.GetNature(1));
  EXPECT_EQ(w.GetRarity(), 2);
  EXPECT_EQ(w.GetKind(), 103);
  EXPECT_EQ(w.GetImageNo(), 4);
  EXPECT_EQ(w.GetSetFlags(), 2);
  EXPECT_EQ(w.GetText(), std::string(200, 'C'));
  EXPECT_EQ(w.territoryPattern[15], 1);
  EXPECT_EQ(w.flags, 13);
  EXPECT_EQ(w.GetAbilities(), 0);
  EXPECT_EQ(m.GetRuler(1)->cardId, 902);
  EXPECT_EQ(m.GetRuler(0)->GetNature(0), m.GetNature(0));
}

// A file whose count is 0 and that holds no records gives an empty table and is not reported as
// damaged.
TEST_F(MasterTest, CountOnlyFilesGiveEmptyTables) {
  kvrtest::MasterSet set = kvrtest::SmallMasterSet();
  set.natures.clear();
  set.castles.clear();
  set.Write(kMasterFileKey);
  CMasterData m;
  EXPECT_TRUE(m.InitMasterData(1));
  EXPECT_TRUE(env.boxes.shown.empty());
  EXPECT_EQ(m.GetNatureCount(), 0);
  EXPECT_EQ(m.GetCastleCount(), 0);
  EXPECT_EQ(m.GetSkillCount(), 3);
  // A nature number beyond the empty table is dropped, not followed.
  EXPECT_EQ(m.GetRuler(0)->GetNature(0), nullptr);
  // The log line for a nature number reads "skill 1 of 0", the same wording used for skill
  // numbers.
  EXPECT_TRUE(env.Logged("ERROR!! ReadMasterRecord.data\\basic\\ruler.msr record 0 names skill 1 of 0"));
}

TEST_F(MasterTest, MissingFilesStopTheLoadWithOneBox) {
  struct Row {
    const char* missing;
    const char* box;
    int skills, natures, servants, rulers;
  } rows[] = {{"skill.msr", kSkillError, 0, 0, 0, 0},
              {"nature.msr", kSkillError, 3, 0, 0, 0},
              {"class.msr", kServantError, 3, 2, 0, 0},
              {"ruler.msr", kServantError, 3, 2, 6, 0},
              {"castle.msr", kCastleError, 3, 2, 6, 2}};
  for (const Row& r : rows) {
    // The data folder is rebuilt on every row so that a file removed in an earlier row does not
    // carry over into the next.
    std::filesystem::remove_all("data");
    kvrtest::SmallMasterSet().Write(kMasterFileKey);
    std::filesystem::remove(std::string("data/basic/") + r.missing);
    env.boxes.shown.clear();
    CMasterData m;
    EXPECT_FALSE(m.InitMasterData(1)) << r.missing;
    ASSERT_EQ(env.boxes.shown.size(), 1u) << r.missing;
    EXPECT_EQ(env.boxes.shown[0].text, r.box);
    EXPECT_EQ(env.boxes.shown[0].caption, "ERROR!!");
    EXPECT_EQ(env.boxes.shown[0].icon, plat::BoxIcon::Warning);
    EXPECT_EQ(m.GetSkillCount(), r.skills) << r.missing;
    EXPECT_EQ(m.GetNatureCount(), r.natures) << r.missing;
    EXPECT_EQ(m.GetServantCount(), r.servants) << r.missing;
    EXPECT_EQ(m.GetRulerCount(), r.rulers) << r.missing;
    // The castle table stays at 0 in every row: castles load last, so any failure stops the load
    // before them. The tables loaded before the missing file keep their counts.
    EXPECT_EQ(m.GetCastleCount(), 0) << r.missing;
    // Damaged-file entries and log lines name files with backslash separators, even though the
    // tests write them with '/'.
    const std::string file = std::string("data\\basic\\") + r.missing;
    ASSERT_EQ(m.GetDamagedFiles().size(), 1u) << r.missing;
    EXPECT_EQ(m.GetDamagedFiles()[0].file, file);
    EXPECT_TRUE(m.GetDamagedFiles()[0].unopened);
    EXPECT_TRUE(env.Logged("ERROR!! InitMasterData." + file + " cannot be opened")) << r.missing;
  }
  EXPECT_FALSE(env.Logged("Complete"));
}

// When the Read*Record methods are called directly on missing files, each one shows two boxes, the
// error text first and then the file name; BoxTexts joins them with '|'.
TEST_F(MasterTest, RecordReaderShowsTextThenFileName) {
  CMasterData m;
  EXPECT_FALSE(m.ReadServantRecord("data\\basic\\class.msr", 0, {}, {}));
  EXPECT_FALSE(m.ReadSkillRecord("data\\basic\\skill.msr", 0));
  EXPECT_FALSE(m.ReadCastleRecord("data\\basic\\castle.msr", 0, {}, {}));
  EXPECT_EQ(env.BoxTexts(), std::string(kServantError) + "|data\\basic\\class.msr|" + kSkillError +
                                "|data\\basic\\skill.msr|" + kCastleError + "|data\\basic\\castle.msr|");
}

TEST_F(MasterTest, EveryRecordByteIsUnscrambledWithTheKey) {
  // A record of all 0xFF bytes comes back as 0xFF wherever it is read plainly.
  Bytes plain(kServantRecordSize, 0xFF);
  plain[66] = plain[67] = plain[68] = plain[69] = 0;
  plain[18 + 29] = 0;
  plain[407] = 0;
  // MasterFile scrambles every record byte with the key, so ReadServantRecord only succeeds if it
  // unscrambles each byte with that same key.
  kvrtest::WriteFile("c.msr", kvrtest::MasterFile({plain}, kMasterFileKey));
  CMasterData m;
  ASSERT_TRUE(m.ReadServantRecord("c.msr", 0, {}, {}));
  // The count header itself is stored plain.
  EXPECT_EQ(kvrtest::ReadFileBytes("c.msr").substr(0, 4), std::string("\x01\0\0\0", 4));
}

// For servant and castle indexes the id loses 1 up to 1000, 1001 up to 2000, and 2001 above that.
// For example, 2147483647 - 2001 = 2147481646. Ids of 0 and below give -1.
TEST_F(MasterTest, IdLookups) {
  CMasterData m;
  struct Row {
    std::int32_t id, servant, castle, ruler;
  } rows[] = {{1, 0, 0, -1},
              {1000, 999, 999, 99},
              {1001, 0, 0, 100},
              {2000, 999, 999, 99},
              {2001, 0, 0, 100},
              {901, 900, 900, 0},
              {1901, 900, 900, 0},
              {2901, 900, 900, 0},
              {0, -1, -1, -1},
              {-2147483647 - 1, -1, -1, -1},
              {2147483647, 2147481646, 2147481646, 2147480746}};
  for (const Row& r : rows) {
    EXPECT_EQ(m.ServantIndexFromId(r.id), r.servant) << r.id;
    EXPECT_EQ(m.CastleIndexFromId(r.id), r.castle) << r.id;
    EXPECT_EQ(m.RulerIndexFromId(r.id), r.ruler) << r.id;
  }
  // The table is empty here, so looking up id 1 by id gives nullptr, and so does a negative index.
  EXPECT_EQ(m.ServantById(1), nullptr);
  EXPECT_EQ(m.GetServant(-1), nullptr);
}

TEST_F(MasterTest, InstanceIsTheFirstLiveMasterData) {
  ASSERT_EQ(CMasterData::Instance, nullptr);
  {
    // Instance points at the first live object; constructing a second one does not replace it, and
    // once both are destroyed it is null again.
    CMasterData first;
    CMasterData second;
    EXPECT_EQ(CMasterData::Instance, &first);
  }
  EXPECT_EQ(CMasterData::Instance, nullptr);
}

// Malformed master files: never a read out of bounds; what is wrong is dropped and logged.
TEST_F(MasterTest, MalformedFiles) {
  auto skillFile = [](std::vector<kvrtest::SkillSpec> specs) {
    std::vector<Bytes> r;
    for (auto& s : specs) r.push_back(kvrtest::SkillRecord(s));
    return r;
  };
  struct Row {
    const char* what;
    Bytes skillFile;
    int skills;
    const char* logged;
    bool damaged = true;
  };
  // The cost field holds at most 50 bytes, so a stored length of 51 must drop the program rather
  // than read past the field.
  kvrtest::SkillSpec longCost;
  longCost.cost = Bytes(50, 1);
  longCost.costLength = 51;
  kvrtest::SkillSpec longEffect;
  longEffect.effect = Bytes(10, 1);
  longEffect.effectLength = 255;
  kvrtest::SkillSpec cutName;
  // The 40th byte is a lone lead byte, which the reader drops, leaving a 39-character name.
  cutName.name = std::string(39, 'a') + "\x82";  // a lead byte at the field's end
  std::vector<Bytes> two = skillFile({{}, {}});
  Bytes truncated = kvrtest::MasterFile(two, kMasterFileKey);
  // Cutting one byte leaves the second record incomplete, so only the first of the two counted
  // records is read.
  truncated.resize(truncated.size() - 1);
  Row rows[] = {
      {"huge count", kvrtest::MasterFileWithCount(0x7fffffff, two, kMasterFileKey), 2,
       "count 2147483647 but 2"},
      {"negative count", kvrtest::MasterFileWithCount(-1, two, kMasterFileKey), 0, "count -1 but 2"},
      {"truncated record", truncated, 1, "count 2 but 1"},
      {"short header", Bytes{1, 0}, 0, "skill.msr holds no record count"},
      {"empty file", Bytes{}, 0, "skill.msr holds no record count"},
      {"cost length 51", kvrtest::MasterFile(skillFile({longCost}), kMasterFileKey), 1,
       "program length 51 > 50"},
      {"effect length 255", kvrtest::MasterFile(skillFile({longEffect}), kMasterFileKey), 1,
       "program length 255 > 201"},
      {"name without 0", kvrtest::MasterFile(skillFile({cutName}), kMasterFileKey), 1, nullptr, false},
      {"count 0", kvrtest::MasterFile({}, kMasterFileKey), 0, nullptr, false},
  };
  // Only skill.msr is replaced in each row. A servant count of 6 shows that the load goes on past
  // a damaged skill file.
  for (Row& r : rows) {
    std::filesystem::remove_all("data");
    kvrtest::SmallMasterSet().Write(kMasterFileKey);
    kvrtest::WriteFile("data/basic/skill.msr", r.skillFile);
    CMasterData m;
    EXPECT_TRUE(m.InitMasterData(1)) << r.what;
    EXPECT_EQ(m.GetSkillCount(), r.skills) << r.what;
    if (r.logged) {
      EXPECT_TRUE(env.Logged(r.logged)) << r.what;
    }
    EXPECT_EQ(m.GetServantCount(), 6) << r.what;
    ASSERT_EQ(m.GetDamagedFiles().size(), r.damaged ? 1u : 0u) << r.what;
    if (r.damaged) {
      EXPECT_EQ(m.GetDamagedFiles()[0].file, "data\\basic\\skill.msr") << r.what;
      EXPECT_FALSE(m.GetDamagedFiles()[0].unopened) << r.what;
    }
  }
  // The dropped programs are empty; the cut name keeps no lone lead byte.
  std::filesystem::remove_all("data");
  // The three bad specs are loaded as a real table so the test can check what each record keeps
  // after the bad part is dropped.
  kvrtest::MasterSet set = kvrtest::SmallMasterSet();
  set.skills = {longCost, longEffect, cutName};
  set.Write(kMasterFileKey);
  CMasterData m;
  ASSERT_TRUE(m.InitMasterData(1));
  EXPECT_TRUE(m.GetSkill(0)->costSentence.empty());
  EXPECT_TRUE(m.GetSkill(1)->effectProgram.empty());
  EXPECT_EQ(m.GetSkill(2)->name, std::string(39, 'a'));
}

// Lookups by id take the record at the id's place, so a table whose ids are out
// of order is damaged.
TEST_F(MasterTest, IdsOutOfTheirPlaceMarkTheFileDamaged) {
  // The value of which selects the table whose ids are broken. The id at index i must be the one
  // that the id lookups map to i: servants[2] must be 3, rulers[1] must be 902, and castles[0]
  // must be 1.
  struct Row {
    const char* file;
    int which;
  } rows[] = {{"data\\basic\\class.msr", 0}, {"data\\basic\\ruler.msr", 1}, {"data\\basic\\castle.msr", 2}};
  for (const Row& r : rows) {
    kvrtest::MasterSet set = kvrtest::SmallMasterSet();
    if (r.which == 0) set.servants[2].id = 7;
    if (r.which == 1) set.rulers[1].id = 901;
    if (r.which == 2) set.castles[0].id = 3;
    set.Write(kMasterFileKey);
    CMasterData m;
    EXPECT_TRUE(m.InitMasterData(1)) << r.file;
    ASSERT_EQ(m.GetDamagedFiles().size(), 1u) << r.file;
    EXPECT_EQ(m.GetDamagedFiles()[0].file, r.file);
  }
  EXPECT_TRUE(env.Logged("ERROR!! InitMasterData.data\\basic\\class.msr record 2 has id 7, not 3"));
  EXPECT_TRUE(env.Logged("ERROR!! InitMasterData.data\\basic\\ruler.msr record 1 has id 901, not 902"));
  EXPECT_TRUE(env.Logged("ERROR!! InitMasterData.data\\basic\\castle.msr record 0 has id 3, not 1"));
  // Loading the unchanged set afterwards reports no damaged file, showing that the damage came
  // only from the edited ids.
  kvrtest::SmallMasterSet().Write(kMasterFileKey);
  CMasterData m;
  EXPECT_TRUE(m.InitMasterData(1));
  EXPECT_TRUE(m.GetDamagedFiles().empty());
}

// With 3 skills and 2 natures in the set, skill 3 resolves to index 2 and nature 2 to index 1.
// Skill numbers 4 and -1, and nature numbers 255, 3 and 32767, fall outside their tables and give
// nullptr.
TEST_F(MasterTest, SkillNumbersBeyondTheirTablesAreDropped) {
  kvrtest::MasterSet set = kvrtest::SmallMasterSet();
  set.servants[0].skills = {4, 3};
  set.servants[0].natures = {255, 2};
  set.castles[0].skills = {-1, 3};
  set.castles[0].natures = {3, 32767};
  set.Write(kMasterFileKey);
  CMasterData m;
  ASSERT_TRUE(m.InitMasterData(1));
  const CServant& s = *m.GetServant(0);
  EXPECT_EQ(s.GetSkill(0), nullptr);
  EXPECT_EQ(s.GetSkill(1), m.GetSkill(2));
  EXPECT_EQ(s.GetNature(0), nullptr);
  EXPECT_EQ(s.GetNature(1), m.GetNature(1));
  const CCastle& c = *m.GetCastle(0);
  EXPECT_EQ(c.GetSkill(0), nullptr);
  EXPECT_EQ(c.GetSkill(1), m.GetSkill(2));
  EXPECT_EQ(c.GetNature(0), nullptr);
  EXPECT_EQ(c.GetNature(1), nullptr);
  EXPECT_TRUE(env.Logged("class.msr record 0 names skill 4 of 3"));
  EXPECT_TRUE(env.Logged("castle.msr record 0 names skill -1 of 3"));
}

}  // namespace
