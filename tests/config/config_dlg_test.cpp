/*
 * Drives CConfigDlg through a scripted dialog host: each test queues clicks and key presses on
 * host_, and DoModal then plays them. The tests check the return code, the button states right
 * after init, the bytes of config.dat and any message boxes shown. The fixture installs the host
 * and a message-box recorder for each test's lifetime. Further tests cover CConfigApp running the
 * dialog once and the dialog template's texts, radio pairs and tab order.
 */
#include "config/config_dlg.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "config/config_app.h"
#include "config/config_dialog_template.h"
#include "platform/dialog/scripted_dialog_host.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// Each shown string in the rows below has one digit per entry, in this order.
const int kButtons[] = {IDC_CHECK_BGM,     IDC_CHECK_SOUND_EFFECTS, IDC_RADIO_AI_SLOW,
                        IDC_RADIO_AI_FAST, IDC_RADIO_SCROLL_FAST,   IDC_RADIO_SCROLL_SLOW,
                        IDC_RADIO_AUTO_ON, IDC_RADIO_AUTO_OFF,      IDC_CHECK_SKIP_CONFIG};

// The buttons as a string of 0 and 1 in the order above.
std::string States(const std::map<int, bool>& states) {
  std::string s;
  // at() throws for a button absent from the recorded states, so a missing control fails the test
  // instead of reading as unchecked.
  for (int id : kButtons) s += states.at(id) ? '1' : '0';
  return s;
}

// Members are built in declaration order, so the temporary folder exists before the host and
// message boxes are installed, and they are removed in reverse.
class ConfigDlgTest : public ::testing::Test {
 protected:
  kvrtest::TempFolder dir_;
  plat::ScriptedDialogHost host_;
  plat::ScopedDialogHost useHost_{&host_};
  plat::RecordedMessageBoxes boxes_;
  plat::ScopedMessageBoxes useBoxes_{&boxes_};
};

TEST_F(ConfigDlgTest, FileBytesShowAsButtonsAndOkWritesThemBack) {
  struct Row {
    const char* name;
    std::optional<std::string> file;
    // 1001 1002 1003 1004 1005 1006 1007 1008 1009
    const char* shown;
    std::string written;
  };
  // In "not 0 or 1", every nonzero byte counts as on. 02 and FF check both sound boxes, 80 picks
  // fast scroll, and the zero bytes pick slow AI and auto off. OK then writes each field back as
  // 01 or 00.
  const Row rows[] = {
      {"missing", std::nullopt, "001001010", std::string(6, '\0')},
      {"all off", std::string(6, '\0'), "001001010", std::string(6, '\0')},
      {"all on", std::string(6, '\x01'), "110110101", std::string(6, '\x01')},
      {"short", std::string("\x00\x01", 2), "101001010", std::string("\x00\x01\x00\x00\x00\x00", 6)},
      {"not 0 or 1", std::string("\x00\x02\xFF\x00\x80\x00", 6), "111010010",
       std::string("\x00\x01\x01\x00\x01\x00", 6)},
      {"each radio", std::string("\x01\x00\x00\x01\x00\x01", 6), "000101101",
       std::string("\x01\x00\x00\x01\x00\x01", 6)},
      {"long", std::string("\x00\x00\x00\x00\x01\x00\x01\x01", 8), "001010010",
       std::string("\x00\x00\x00\x00\x01\x00", 6)},
  };
  for (const Row& r : rows) {
    // All rows share the fixture's folder, so the last row's file is removed; the result is
    // ignored because the first row has none.
    static_cast<void>(plat::GetFiles().Remove("config.dat"));
    if (r.file) kvrtest::WriteFileBytes("config.dat", *r.file);
    CConfigDlg dlg;
    // Input is queued before DoModal, which then plays it.
    host_.PressReturn();
    EXPECT_EQ(dlg.DoModal(), plat::kIdOk) << r.name;
    EXPECT_EQ(States(host_.Last().afterInit), r.shown) << r.name;
    EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), r.written) << r.name;
  }
  // No row may show a message box.
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ConfigDlgTest, ClicksDecideWhatOkWrites) {
  CConfigDlg dlg;
  // Sound effects is clicked twice, so it ends unchecked, which gives the 00 in third place and
  // the zero checked below.
  for (int id : {IDC_CHECK_BGM, IDC_RADIO_AI_FAST, IDC_RADIO_SCROLL_FAST, IDC_RADIO_AUTO_ON,
                 IDC_CHECK_SKIP_CONFIG, IDC_CHECK_SOUND_EFFECTS, IDC_CHECK_SOUND_EFFECTS}) {
    host_.Click(id);
  }
  host_.PressReturn();
  EXPECT_EQ(dlg.DoModal(), plat::kIdOk);
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), std::string("\x01\x01\x00\x01\x01\x01", 6));
  EXPECT_EQ(dlg.Settings().playSoundEffects, 0);

  // Back to the slow side: each radio takes the check from its partner.
  for (int id : {IDC_RADIO_AI_SLOW, IDC_RADIO_SCROLL_SLOW, IDC_RADIO_AUTO_OFF}) host_.Click(id);
  // Clicking the OK button also ends the run with kIdOk, not only Return.
  host_.Click(plat::kIdOk);
  EXPECT_EQ(dlg.DoModal(), plat::kIdOk);
  // Skip and music stay on from the first run, while the three radios are back on the slow side.
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), std::string("\x01\x01\x00\x00\x00\x00", 6));
}

TEST_F(ConfigDlgTest, EscapeLeavesTheFileAsItWas) {
  // A seventh byte and a 02 show that Escape neither rewrites, trims nor normalises the file.
  const std::string before("\x00\x02\x00\x01\x00\x01\x09", 7);
  kvrtest::WriteFileBytes("config.dat", before);
  CConfigDlg dlg;
  host_.Click(IDC_CHECK_SKIP_CONFIG);
  host_.Click(IDC_RADIO_AUTO_OFF);
  host_.PressEscape();
  EXPECT_EQ(dlg.DoModal(), plat::kIdCancel);
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), before);

  // With no file present, Escape must not create one.
  static_cast<void>(plat::GetFiles().Remove("config.dat"));
  host_.Click(IDC_CHECK_BGM);
  host_.PressEscape();
  EXPECT_EQ(dlg.DoModal(), plat::kIdCancel);
  EXPECT_FALSE(plat::GetFiles().Exists("config.dat"));
}

// Renames fail a set number of times, as on a full or read-only disk.
class FailingRenames : public plat::PosixFileSystem {
 public:
  // Fails and counts down while failures is positive, then passes every later rename to the real
  // file system.
  bool Rename(std::string_view from, std::string_view to) override {
    if (failures > 0) {
      --failures;
      return false;
    }
    return plat::PosixFileSystem::Rename(from, to);
  }
  int failures = 1;
};

TEST_F(ConfigDlgTest, AFailedWriteIsReportedAndTheDialogStaysOpen) {
  const std::string before("\x01\x00\x00\x00\x00\x00", 6);
  kvrtest::WriteFileBytes("config.dat", before);
  FailingRenames files;
  // Installs the failing file system for the rest of the test only.
  plat::ScopedFiles useFiles(&files);
  CConfigDlg dlg;
  host_.Click(IDC_CHECK_BGM);
  host_.PressReturn();
  // The write fails on Return, so the dialog stays open and this run reports kDialogFailed.
  EXPECT_EQ(dlg.DoModal(), plat::kDialogFailed);
  EXPECT_TRUE(host_.Last().leftOpen);
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), before);
  // The failed rename must not leave the temporary file behind.
  EXPECT_FALSE(plat::GetFiles().Exists("config.dat.tmp"));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, "ERROR!!");
  EXPECT_EQ(boxes_.shown[0].icon, plat::BoxIcon::Warning);
  // The warning text names the file it could not write.
  EXPECT_NE(boxes_.shown[0].text.find("config.dat"), std::string::npos);

  // The choices are still there for a second try.
  files.failures = 1;
  host_.Click(IDC_CHECK_BGM);
  host_.PressReturn();
  host_.PressReturn();
  EXPECT_EQ(dlg.DoModal(), plat::kIdOk);
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), std::string("\x01\x01\x00\x00\x00\x00", 6));
  EXPECT_EQ(boxes_.shown.size(), 2u);
}

TEST_F(ConfigDlgTest, ApplicationRunsTheDialogOnceAndEnds) {
  CConfigApp app;
  host_.Click(IDC_CHECK_SOUND_EFFECTS);
  host_.PressReturn();
  // InitInstance returns false, so the application ends after the single dialog run counted below.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(host_.Runs(), 1);
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), std::string("\x00\x00\x01\x00\x00\x00", 6));
}

// u8 literals are char8_t arrays in C++20, so they are reinterpreted to compare with std::string.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(ConfigDialogTemplate, ShowsTheTextsInTabOrderWithThreeRadioPairs) {
  const plat::DialogTemplate& t = ConfigDialogTemplate();
  EXPECT_EQ(t.caption, "Tessmoor Config");
  EXPECT_EQ(t.fontFace, "MS UI Gothic");
  EXPECT_EQ(t.fontPoints, 9);
  EXPECT_EQ(t.rect, (plat::DialogRect{0, 0, 191, 249}));
  EXPECT_FALSE(t.systemMenu);
  ASSERT_EQ(t.controls.size(), 20u);
  // The texts are code page 932 at run time and are shown converted.
  const std::string expected[] = {Utf8(u8"OK"),
                                  Utf8(u8"BGMを再生する"),
                                  Utf8(u8"効果音を再生する"),
                                  Utf8(u8"遅い"),
                                  Utf8(u8"速い"),
                                  Utf8(u8"AI側フェイズの速度"),
                                  Utf8(u8"スクロール速度"),
                                  Utf8(u8"速い"),
                                  Utf8(u8"遅い"),
                                  Utf8(u8"フェイズ・コマンドの自動処理"),
                                  Utf8(u8"ON"),
                                  Utf8(u8"OFF"),
                                  Utf8(u8"起動時にコンフィグを行わない")};
  // The first thirteen controls carry these texts, in this order.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(plat::Cp932ToUtf8(t.controls[i].text), expected[i]) << i;
  }
  // One text is also checked as its stored bytes, not only after conversion.
  EXPECT_EQ(t.controls[5].text, "\x41\x49\x91\xa4\x83\x74\x83\x46\x83\x43\x83\x59\x82\xcc\x91\xac\x93\x78");
  EXPECT_EQ(t.controls[16].text, "SOUND");
  EXPECT_EQ(t.controls[17].text, "GAME");
  // OK is the default command, which is why Return acts as OK in the other tests.
  EXPECT_EQ(plat::DefaultCommand(t), plat::kIdOk);

  // Each radio button shares its group with its partner alone.
  const std::vector<int> groups = plat::GroupNumbers(t);
  // The map is ordered by group number, so the pairs come out in template order.
  std::map<int, std::vector<int>> radios;
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    if (t.controls[i].kind == plat::ControlKind::RadioButton) radios[groups[i]].push_back(t.controls[i].id);
  }
  std::vector<std::vector<int>> pairs;
  for (auto& [group, ids] : radios) pairs.push_back(ids);
  EXPECT_EQ(pairs, (std::vector<std::vector<int>>{{IDC_RADIO_AI_SLOW, IDC_RADIO_AI_FAST},
                                                  {IDC_RADIO_SCROLL_FAST, IDC_RADIO_SCROLL_SLOW},
                                                  {IDC_RADIO_AUTO_ON, IDC_RADIO_AUTO_OFF}}));
  // Only OK and the three check boxes take Tab; no radio button does.
  std::vector<int> tabStops;
  for (const plat::DialogControl& c : t.controls) {
    if (c.tabStop) tabStops.push_back(c.id);
  }
  EXPECT_EQ(tabStops,
            (std::vector<int>{plat::kIdOk, IDC_CHECK_BGM, IDC_CHECK_SOUND_EFFECTS, IDC_CHECK_SKIP_CONFIG}));
}

}  // namespace
