/*
 * Tests deck records on disk: writing and reading .dec files, slot files under the save folder,
 * the file dialogs that pick a path, the HTML listing, and the enemy and first-deck rosters. Each
 * test runs in CardEnv's empty current folder, and DeckFileTest writes a small master set there
 * and loads it in SetUp. Decks hold pointers into that master data, so card lists compare by
 * pointer. Dialog answers are queued with Push before the call that asks for them, and message
 * boxes and log lines are checked afterwards through env.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game/carddata/deck_entry.h"
#include "game/carddata/master_data.h"
#include "game/carddata/player_file_names.h"
#include "platform/dialog/file_dialog.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/fixtures.h"
#include "tests/carddata/full_disk.h"
#include "tests/support/fifo.h"

namespace {

using kvrtest::Bytes;

// Box text for a file refused for its version, which is also what an empty file or one of 3 bytes
// gets.
const char kOldVersion[] = "古いバージョンの[.dec]ファイルを読み込む事はできません!";
// Box text for a deck of rules mode 2 read under mode 1.
const char kExpansion[] = "拡張セットのデッキを読み込むことはできません！";

// Scripted dialogs answer in the order pushed; with nothing pushed a dialog counts as cancelled.
struct DeckFileTest : ::testing::Test {
  kvrtest::CardEnv env;
  plat::ScriptedFileDialogs dialogs;
  plat::ScopedFileDialogs useDialogs{&dialogs};
  CMasterData master;
  // Servant 1 gets rarity 7 and no element, which the HTML listing below shows as an empty rarity
  // cell.
  void SetUp() override {
    kvrtest::MasterSet set = kvrtest::SmallMasterSet();
    set.servants[0].elements = {0, 0, 0, 0, 0, 0};
    set.servants[0].rarity = 7;
    set.Write(kMasterFileKey);
    ASSERT_TRUE(master.InitMasterData(1));
  }
  // Lookups into the loaded master set; the pointers they return are what deck lists hold and
  // compare.
  const CServant* S(int id) { return master.ServantById(id); }
  const CCastle* C(int id) { return master.CastleById(id); }
  CDeckEntry FullishDeck() {
    CDeckEntry d;
    d.ruler = master.RulerById(902);
    for (int id : {1, 2, 2, 6}) d.AddMainCard(4, S(id));
    for (int id : {3, 1}) d.AddSubCard(4, C(id));
    d.shortText = "短い";
    d.longText = "long text";
    return d;
  }
  // A deck that holds something, to see whether a refused read touches it.
  CDeckEntry Previous() {
    CDeckEntry d;
    d.ruler = master.RulerById(901);
    d.AddMainCard(4, S(5));
    d.shortText = "old";
    return d;
  }
};

// The last two numbers given to WriteDecFile land in the record as edition 2 and rules mode 1. The
// write leaves no .tmp file, and reading into a deck that already holds cards replaces them,
// tallies included.
TEST_F(DeckFileTest, RecordLayoutAndRoundTrip) {
  const CDeckEntry d = FullishDeck();
  ASSERT_TRUE(d.WriteDecFile("a.dec", 3, 2, 1));
  kvrtest::DeckSpec spec;
  spec.ruler = 902;
  spec.main = {1, 2, 2, 6};
  spec.sub = {3, 1};
  spec.edition = 2;
  spec.rulesMode = 1;
  spec.shortText = "短い";
  spec.longText = "long text";
  EXPECT_EQ(kvrtest::ReadFileBytes("a.dec"), kvrtest::AsString(kvrtest::DeckRecord(spec)));
  EXPECT_FALSE(std::filesystem::exists("a.dec.tmp"));

  CDeckEntry back = Previous();
  ASSERT_TRUE(back.ReadDecFile(master, "a.dec", 1, 1));
  EXPECT_EQ(back.mainList, d.mainList);
  EXPECT_EQ(back.subList, d.subList);
  EXPECT_EQ(back.ruler, d.ruler);
  EXPECT_EQ(back.shortText, "短い");
  EXPECT_EQ(back.longText, "long text");
  EXPECT_EQ(back.rulesMode, 1);
  // The tallies describe only the new deck.
  EXPECT_EQ(back.distinctMain, (std::vector<const CServant*>{S(1), S(2), S(6)}));
  EXPECT_EQ(back.mainTallies, (std::vector<std::uint8_t>{1, 2, 1}));
  EXPECT_TRUE(env.boxes.shown.empty());
}

// A record is 584 bytes, with the short text field at offset 253 (30 bytes) and the long one at
// 283 (301 bytes, to the record's end). A 0 byte follows each written text, so at most 29 and 300
// bytes fit. A double-byte character that would cross that limit is dropped whole: 15 such
// characters (30 bytes) keep 14.
TEST_F(DeckFileTest, TextsFillTheirFieldsAndAreCutOnCharacters) {
  struct Row {
    std::string shortText, longText, shortBack, longBack;
  } rows[] = {
      {std::string(29, 'a'), std::string(300, 'b'), std::string(29, 'a'), std::string(300, 'b')},
      {std::string(40, 'a'), std::string(400, 'b'), std::string(29, 'a'), std::string(300, 'b')},
      // 28 single bytes and a double-byte character: the character does not fit whole.
      {std::string(28, 'a') + "字", std::string(299, 'b') + "字", std::string(28, 'a'),
       std::string(299, 'b')},
      {"字字字字字字字字字字字字字字字", "", "字字字字字字字字字字字字字字", ""},
  };
  for (const Row& r : rows) {
    CDeckEntry d;
    d.shortText = r.shortText;
    d.longText = r.longText;
    ASSERT_TRUE(d.WriteDecFile("t.dec", 0, 1, 1));
    const std::string bytes = kvrtest::ReadFileBytes("t.dec");
    ASSERT_EQ(bytes.size(), 584u);
    EXPECT_EQ(bytes[253 + r.shortBack.size()], '\0');
    EXPECT_EQ(bytes[283 + r.longBack.size()], '\0');
    CDeckEntry back;
    ASSERT_TRUE(back.ReadDecFile(master, "t.dec", 1, 1));
    EXPECT_EQ(back.shortText, r.shortBack);
    EXPECT_EQ(back.longText, r.longBack);
  }
  // Fields without their 0 byte, as another writer might leave them.
  Bytes raw = kvrtest::DeckRecord({});
  // The short field's 30 bytes end in a lone lead byte, which is dropped on reading, leaving 29
  // x's; all 301 bytes of the long field come back.
  for (int i = 0; i < 30; ++i) raw[253 + static_cast<std::size_t>(i)] = 'x';
  raw[253 + 29] = 0x82;  // a lone lead byte at the field's end
  for (int i = 0; i < 301; ++i) raw[283 + static_cast<std::size_t>(i)] = 'y';
  kvrtest::WriteFile("raw.dec", raw);
  CDeckEntry back;
  ASSERT_TRUE(back.ReadDecFile(master, "raw.dec", 1, 1));
  EXPECT_EQ(back.shortText, std::string(29, 'x'));
  EXPECT_EQ(back.longText, std::string(301, 'y'));
}

// Each row reads into a deck that already holds something and states whether the read succeeds,
// which box appears, and the main, sub and ruler results.
TEST_F(DeckFileTest, MalformedDeckFiles) {
  kvrtest::DeckSpec good;
  good.ruler = 901;
  good.main = {1, 2, 3};
  good.sub = {2};
  const Bytes full = kvrtest::DeckRecord(good);
  // Keeps the first n bytes of the good record, for files that end early.
  auto cut = [&full](std::size_t n) {
    return Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // Variants of the good record: version 300 where 400 is expected, rules mode 2, ids that name no
  // card, and five copies of one servant.
  kvrtest::DeckSpec old = good;
  old.version = 300;
  kvrtest::DeckSpec expansion = good;
  expansion.rulesMode = 2;
  kvrtest::DeckSpec unknown = good;
  unknown.ruler = 999;
  unknown.main = {1, 77, 0, -5, 2};
  unknown.sub = {9, 1};
  kvrtest::DeckSpec five;
  five.main = {2, 2, 2, 2, 2};
  struct Row {
    const char* what;
    Bytes file;
    int mode;
    bool ok;
    const char* box;
    int main, sub;
    bool ruler;
  } rows[] = {
      {"empty", {}, 1, false, kOldVersion, 1, 0, true},
      {"3 bytes", cut(3), 1, false, kOldVersion, 1, 0, true},
      {"version 300", kvrtest::DeckRecord(old), 1, false, kOldVersion, 1, 0, true},
      {"expansion under mode 1", kvrtest::DeckRecord(expansion), 1, false, kExpansion, 1, 0, true},
      {"expansion under mode 2", kvrtest::DeckRecord(expansion), 2, true, nullptr, 3, 1, true},
      {"version only", cut(4), 1, true, nullptr, 0, 0, false},
      {"cut in the main ids", cut(8 + 4 * 2), 1, true, nullptr, 2, 0, true},
      {"cut in the sub ids", cut(172), 1, true, nullptr, 3, 1, true},
      {"cut before the mode", cut(252), 1, true, nullptr, 3, 1, true},
      {"longer than a record",
       [&] {
         Bytes b = full;
         b.resize(5000, 0xEE);
         return b;
       }(),
       1, true, nullptr, 3, 1, true},
      {"unknown ids", kvrtest::DeckRecord(unknown), 1, true, nullptr, 2, 1, false},
      {"five of a key", kvrtest::DeckRecord(five), 1, true, nullptr, 4, 0, false},
  };
  // Refused rows must leave Previous's deck whole (one main card, no sub, a ruler, "old" text). An
  // accepted file replaces it even when it carries nothing: a version-only file gives no cards and
  // no ruler. A cut record keeps each whole id before the cut, so cut(16) holds version, ruler and
  // two main ids.
  for (const Row& r : rows) {
    kvrtest::WriteFile("m.dec", r.file);
    env.boxes.shown.clear();
    CDeckEntry d = Previous();
    EXPECT_EQ(d.ReadDecFile(master, "m.dec", 1, r.mode), r.ok) << r.what;
    if (r.box) {
      ASSERT_EQ(env.boxes.shown.size(), 1u) << r.what;
      EXPECT_EQ(env.boxes.shown[0].text, r.box) << r.what;
      EXPECT_EQ(env.boxes.shown[0].caption, "ERROR!!");
      EXPECT_EQ(d.shortText, "old") << r.what;  // the refused file left the deck alone
    } else {
      EXPECT_TRUE(env.boxes.shown.empty()) << r.what;
    }
    EXPECT_EQ(d.GetMainCount(), r.main) << r.what;
    EXPECT_EQ(d.GetSubCount(), r.sub) << r.what;
    EXPECT_EQ(d.ruler != nullptr, r.ruler) << r.what;
  }
  // The 5 unknown ids are 77, 0, -5, sub 9 and ruler 999; of the five copies of servant 2, four
  // are kept and the fifth is the one card logged as breaking the rules.
  EXPECT_TRUE(env.Logged("ERROR!! ReadDecFile.m.dec 5 ids name no card"));
  EXPECT_TRUE(env.Logged("ERROR!! ReadDecFile.m.dec 1 cards break the deck rules"));
  EXPECT_TRUE(env.Logged("ERROR!! ReadDecFile.m.dec holds 3 bytes, no version"));
  EXPECT_TRUE(env.Logged("ERROR!! ReadDecFile.m.dec version 300, not 400"));
  EXPECT_TRUE(env.Logged("ERROR!! ReadDecFile.m.dec is a deck of the expansion rules"));
  // A file that holds only the version loads empty, with rules mode 0.
  kvrtest::WriteFile("v.dec", cut(4));
  CDeckEntry d = Previous();
  ASSERT_TRUE(d.ReadDecFile(master, "v.dec", 1, 1));
  EXPECT_EQ(d.rulesMode, 0);
  EXPECT_EQ(d.shortText, "");
  // A missing file is false with no box, and the deck stays.
  EXPECT_FALSE(d.ReadDecFile(master, "none.dec", 1, 1));
}

// Every player file in the order the save and the journal keep them, byte for byte.
TEST(PlayerFileNames, SaveFileThenSlotsUnderTheSaveFolder) {
  // PlayerFilePaths returns 21 paths: the save file, chosen by the mode (mode 2 picks the other
  // save file), then 20 slots in the folder of the edition. Slot 0 is pt_deck.dat and slot n is
  // pt_deck followed by n+1.
  EXPECT_STREQ(kJournalPath, "save\\journal.txt");
  EXPECT_EQ(SaveFileName(2), "save\\save_velmora.dat");
  const struct {
    int edition, mode;
    const char *save, *slot0, *slot19;
  } cases[] = {
      {1, 1, "save\\save_basic.dat", "save\\basic\\pt_deck.dat", "save\\basic\\pt_deck20.dat"},
      {2, 1, "save\\save_basic.dat", "save\\velmora\\pt_deck.dat", "save\\velmora\\pt_deck20.dat"},
      {1, 2, "save\\save_velmora.dat", "save\\basic\\pt_deck.dat", "save\\basic\\pt_deck20.dat"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> paths = PlayerFilePaths(c.edition, c.mode);
    ASSERT_EQ(paths.size(), 21u);
    EXPECT_EQ(paths[kSaveFileIndex], c.save) << c.edition << c.mode;
    EXPECT_EQ(paths[SlotFileIndex(0)], c.slot0) << c.edition << c.mode;
    EXPECT_EQ(paths[SlotFileIndex(1)], DeckSlotFolder(c.edition) + "pt_deck2.dat");
    EXPECT_EQ(paths[SlotFileIndex(19)], c.slot19) << c.edition << c.mode;
  }
}

TEST_F(DeckFileTest, SlotsMakeTheirFoldersAndNameTheirFiles) {
  EXPECT_EQ(DeckSlotFileName(0), "pt_deck.dat");
  EXPECT_EQ(DeckSlotFileName(1), "pt_deck2.dat");
  EXPECT_EQ(DeckSlotFileName(19), "pt_deck20.dat");
  const CDeckEntry d = FullishDeck();
  ASSERT_TRUE(d.SaveSlot(6, 1, 1));
  ASSERT_TRUE(d.SaveSlot(0, 2, 1));
  EXPECT_EQ(kvrtest::ReadFileBytes("save/basic/pt_deck7.dat").size(), 584u);
  EXPECT_EQ(kvrtest::ReadFileBytes("save/velmora/pt_deck.dat").size(), 584u);
  CDeckEntry back;
  ASSERT_TRUE(back.LoadSlot(master, 6, 1, 1));
  EXPECT_EQ(back.mainList, d.mainList);
  EXPECT_FALSE(back.LoadSlot(master, 5, 1, 1));
  // Writes that fail are logged: here "save" is a file, not a folder.
  std::filesystem::remove_all("save");
  kvrtest::WriteFile("save", {1});
  EXPECT_FALSE(d.SaveSlot(0, 1, 1));
  EXPECT_TRUE(env.Logged("ERROR!! SaveSlot.save\\basic\\ could not be made"));
  // A slot that cannot be written is logged by its own name.
  std::filesystem::remove("save");
  // With the file layer made to fail pt_deck2.dat, SaveSlot makes the folder again but the write
  // of slot 1 fails, and the log names the whole slot path.
  kvrtest::FullDisk full("pt_deck2.dat");
  plat::ScopedFiles use{&full};
  EXPECT_FALSE(d.SaveSlot(1, 1, 1));
  EXPECT_TRUE(env.Logged("ERROR!! SaveSlot.save\\basic\\pt_deck2.dat could not be written"));
}

// The save dialog offers .dec and all files, starts in the current folder with a 260-byte path
// buffer, and confirms overwrites; OpenDec instead requires an existing file. A cancelled open
// leaves the deck as it was, a 300-byte name does not fit the buffer, and a path into a missing
// folder fails and is logged by WriteDecFile.
TEST_F(DeckFileTest, DecDialogsAcceptNewNamesAndCancel) {
  const CDeckEntry d = FullishDeck();
  EXPECT_FALSE(d.SaveDecAs(1, 1));  // cancelled
  ASSERT_EQ(dialogs.asked.size(), 1u);
  const plat::FileDialogRequest& q = dialogs.asked[0].request;
  EXPECT_TRUE(dialogs.asked[0].save);
  ASSERT_EQ(q.filters.size(), 2u);
  EXPECT_EQ(q.filters[0].name, "Format");
  EXPECT_EQ(q.filters[0].pattern, "*.dec");
  EXPECT_EQ(q.filters[1].name, "All");
  EXPECT_EQ(q.filters[1].pattern, "*.*");
  EXPECT_EQ(q.selectedFilter, 0u);
  EXPECT_EQ(q.initialName, "*.dec");
  EXPECT_EQ(q.initialFolder, std::filesystem::current_path().string());
  EXPECT_EQ(q.pathBufferSize, 260u);
  EXPECT_FALSE(q.fileMustExist);    // a new name can be saved to
  EXPECT_TRUE(q.confirmOverwrite);  // but a file the player has is not replaced unasked

  dialogs.Push("new.dec");
  ASSERT_TRUE(d.SaveDecAs(1, 1));
  dialogs.Push("new.dec");
  CDeckEntry back;
  ASSERT_TRUE(back.OpenDec(master, 1, 1));
  EXPECT_TRUE(dialogs.asked.back().request.fileMustExist);
  EXPECT_FALSE(dialogs.asked.back().request.confirmOverwrite);
  EXPECT_FALSE(dialogs.asked.back().save);
  EXPECT_EQ(back.mainList, d.mainList);
  dialogs.Push(std::nullopt);
  EXPECT_FALSE(back.OpenDec(master, 1, 1));
  EXPECT_EQ(back.mainList, d.mainList);
  dialogs.Push(std::string(300, 'a'));  // does not fit the name buffer
  EXPECT_FALSE(d.SaveDecAs(1, 1));
  dialogs.Push("missing/folder/x.dec");
  EXPECT_FALSE(d.SaveDecAs(1, 1));
  EXPECT_TRUE(env.Logged("ERROR!! WriteDecFile.missing/folder/x.dec could not be written"));
}

// The dialog hands back the file system's bytes (UTF-8); the box shows the path
// as the player chose it.
TEST_F(DeckFileTest, DecSaveThatFailsSaysSoAndNamesThePath) {
  // Both chosen paths fail: one runs through a folder that does not exist, the other is an
  // existing folder with a .dec name. The box shows the message, a line break and the path in the
  // very bytes the dialog returned.
  const CDeckEntry d = FullishDeck();
  std::filesystem::create_directory("folder.dec");
  const struct {
    std::u8string chosen;
    const char* shown;
  } cases[] = {
      {u8"無い/デッキ.dec", "デッキファイルを保存できませんでした！\n無い/デッキ.dec"},
      {u8"folder.dec", "デッキファイルを保存できませんでした！\nfolder.dec"},
  };
  for (const auto& c : cases) {
    const std::string chosen(c.chosen.begin(), c.chosen.end());
    env.boxes.shown.clear();
    dialogs.Push(chosen);
    EXPECT_FALSE(d.SaveDecAs(1, 1)) << chosen;
    ASSERT_EQ(env.boxes.shown.size(), 1u) << chosen;
    EXPECT_EQ(env.boxes.shown[0].text, c.shown);
    EXPECT_EQ(env.boxes.shown[0].caption, "ERROR!!");
    EXPECT_EQ(env.boxes.shown[0].icon, plat::BoxIcon::Warning);
  }
  // A save that works, or a cancelled dialog, says nothing.
  env.boxes.shown.clear();
  // The second SaveDecAs finds nothing pushed and counts as a cancel, so it too shows no box.
  dialogs.Push("saved.dec");
  EXPECT_TRUE(d.SaveDecAs(1, 1));
  EXPECT_FALSE(d.SaveDecAs(1, 1));
  EXPECT_TRUE(env.boxes.shown.empty()) << env.BoxTexts();
}

// Nothing answers a FIFO's reader, and a folder holds no deck: both are refused at
// once, with no claim that they are old deck files, and the deck stays as it was.
TEST_F(DeckFileTest, ReadingWhatIsNotAFileRefusesAtOnce) {
  // LoadSlot's slot 3 of edition 1 is pt_deck4.dat, so the FIFO made here is what it meets.
  ASSERT_TRUE(kvrtest::MakeFifo("pipe.dec"));
  std::filesystem::create_directories("folder.dec");
  std::filesystem::create_directories("save/basic");
  ASSERT_TRUE(kvrtest::MakeFifo("save/basic/pt_deck4.dat"));
  for (const char* path : {"pipe.dec", "folder.dec"}) {
    CDeckEntry d = Previous();
    bool read = true;
    dialogs.Push(path);
    EXPECT_TRUE(kvrtest::ReturnsWithoutWaiting("pipe.dec", [&] { read = d.OpenDec(master, 1, 1); }))
        << path << " blocked";
    EXPECT_FALSE(read) << path;
    EXPECT_EQ(d.mainList, Previous().mainList) << path;
  }
  CDeckEntry slot = Previous();
  bool read = true;
  EXPECT_TRUE(kvrtest::ReturnsWithoutWaiting("save/basic/pt_deck4.dat",
                                             [&] { read = slot.LoadSlot(master, 3, 1, 1); }));
  EXPECT_FALSE(read);
  EXPECT_TRUE(env.boxes.shown.empty()) << env.BoxTexts();
}

// Servants are laid out three to a table row, each as position, name and rarity stars; rarity 2
// shows four stars and rarity 3 three, while servant 1's rarity 7 shows none. Lines end in CRLF
// and the text is compared byte for byte. ExportHtml writes the same text to the chosen file and
// returns false once no answer is pushed.
TEST_F(DeckFileTest, HtmlListing) {
  CDeckEntry d;
  d.ruler = master.RulerById(901);
  for (int id : {1, 2, 3, 6}) d.AddMainCard(4, S(id));
  d.AddSubCard(4, C(2));
  const std::string expected =
      "<HTML><BODY bgcolor=#000000 text=#ffffff>\r\n"
      "<TABLE style=font-size:12px;color:#000000>\r\n"
      "<TR bgcolor=#ffffff>\r\n"
      "<TD>ruler1</TD>\r\n"
      "<TD>★★★★★</TD><TD>支配者</TD></TR>\r\n"
      "</TABLE><BR/>\r\n"
      "<TABLE style=font-size:12px;color:#000000>\r\n"
      "<TR>\r\n"
      "<TD bgcolor=#ffffff>0</TD>\r\n<TD bgcolor=#ffffff>servant1</TD>\r\n<TD bgcolor=#ffffff></TD>"
      "<TD bgcolor=#cccccc>1</TD>\r\n<TD bgcolor=#cccccc>servant2</TD>\r\n<TD bgcolor=#cccccc>★★★★</TD>"
      "<TD bgcolor=#ff6666>2</TD>\r\n<TD bgcolor=#ff6666>servant3</TD>\r\n<TD "
      "bgcolor=#ff6666>★★★</TD></TR>\r\n"
      "<TR>\r\n"
      "<TD bgcolor=#ffff66>3</TD>\r\n<TD bgcolor=#ffff66>servant6</TD>\r\n<TD "
      "bgcolor=#ffff66>★★★</TD></TR>\r\n"
      "</TABLE><BR/>\r\n"
      "<TABLE style=font-size:12px;color:#000000>\r\n"
      "<TR>\r\n"
      "<TD bgcolor=#cccccc>0</TD>\r\n<TD bgcolor=#cccccc>castle2</TD>\r\n<TD "
      "bgcolor=#cccccc>★★★</TD></TR>\r\n"
      "</TABLE>\r\n";
  EXPECT_EQ(d.HtmlListing(), expected);
  dialogs.Push("deck.html");
  ASSERT_TRUE(d.ExportHtml());
  EXPECT_EQ(kvrtest::ReadFileBytes("deck.html"), expected);
  EXPECT_EQ(dialogs.asked.back().request.initialName, "*.html");
  EXPECT_EQ(dialogs.asked.back().request.filters[0].pattern, "*.html");
  EXPECT_TRUE(dialogs.asked.back().request.confirmOverwrite);
  EXPECT_FALSE(d.ExportHtml());
}

// Records are numbered from 1, and record 3 of this two-record file lies past its end. Main
// {1,0,2,99,2} loads servants 1, 2, 2 and sub {3,-1,3} castles 3, 3. Reward entries run 0 to 29,
// with 30 reading 0. The 200-byte text with no 0 byte comes back as its first 199 bytes. Record 0,
// or a second number of 2, whose file is not written here, is false.
TEST_F(DeckFileTest, EnemyRecordsAndFirstDeckRecords) {
  kvrtest::EnemySpec e;
  e.ruler = 902;
  e.main = {1, 0, 2, 99, 2};  // ids that name no servant are empty places
  e.sub = {3, -1, 3};
  e.rewardRuler = 901;
  e.rewards[0] = 13;
  e.rewards[29] = 200;
  e.text = std::string(199, 't') + "u";  // 200 bytes, no 0 byte
  kvrtest::EnemySpec bad;
  bad.ruler = 5;
  bad.rewardRuler = 999;
  kvrtest::WriteFile("data/basic/enemydeck_basic.dat", kvrtest::RosterFile({e, bad}));
  CDeckEntry d;
  ASSERT_TRUE(d.LoadEnemyDeck(master, 1, 1, 1));
  EXPECT_EQ(d.ruler, master.RulerById(902));
  EXPECT_EQ(d.mainList, (std::vector<const CServant*>{S(1), S(2), S(2)}));
  EXPECT_EQ(d.subList, (std::vector<const CCastle*>{C(3), C(3)}));
  EXPECT_EQ(d.GetRewardRuler(), 901);
  EXPECT_EQ(d.GetRewardEntry(0), 13);
  EXPECT_EQ(d.GetRewardEntry(29), 200);
  EXPECT_EQ(d.GetRewardEntry(30), 0);
  EXPECT_EQ(d.enemyText, std::string(199, 't'));
  ASSERT_TRUE(d.LoadEnemyDeck(master, 2, 1, 1));
  EXPECT_EQ(d.ruler, nullptr);
  EXPECT_EQ(d.GetRewardRuler(), 0);  // a reward ruler that does not exist is dropped
  EXPECT_TRUE(env.Logged("ERROR!! ApplyDeckRecord. ruler 5 names no ruler"));
  EXPECT_TRUE(env.Logged("ERROR!! ApplyDeckRecord. reward ruler 999 names no ruler"));
  // Past the end the record reads as zeros.
  ASSERT_TRUE(d.LoadEnemyDeck(master, 3, 1, 1));
  EXPECT_EQ(d.GetMainCount(), 0);
  EXPECT_FALSE(d.LoadEnemyDeck(master, 0, 1, 1));
  EXPECT_FALSE(d.LoadEnemyDeck(master, 1, 2, 1));
  EXPECT_TRUE(env.Logged("ERROR!! エネミーデッキファイルのオープンに失敗。\r\n"));

  // LoadFirstDeckRecord is false until data/firstdeck.dat exists, then takes its deck from the
  // record written there.
  EXPECT_FALSE(d.LoadFirstDeckRecord(master, 1, 1));
  kvrtest::WriteFile("data/firstdeck.dat", kvrtest::RosterFile({e}));
  ASSERT_TRUE(d.LoadFirstDeckRecord(master, 1, 1));
  EXPECT_EQ(d.ruler, master.RulerById(902));
}

}  // namespace
