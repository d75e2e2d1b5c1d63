// Desktop boxes on a 1024x768 X server of the test's own, with no window manager
// and the game's window holding the keyboard focus, as when the game reports a
// failure: the box comes up centred on the screen and takes the keys typed next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "platform/dialog/desktop_message_box.h"
#include "platform/text.h"
#include "platform/window/sdl_window.h"
#include "tests/platform/display/desktop_watch.h"

namespace {

using kvrtest::FocusedWindow;
using kvrtest::QuietShell;
using kvrtest::WaitForTitle;
using kvrtest::WaitUntilNoTitle;
using kvrtest::WatchPause;
using kvrtest::WindowBox;
using kvrtest::WindowGeometry;

using kvrtest::kScreenHeight;
using kvrtest::kScreenWidth;
using kvrtest::OwnDisplay;

struct Row {
  const char* name;
  plat::BoxButtons buttons;
  const char* key;  // typed with no window named: it goes where the X focus is
  plat::BoxAnswer answer;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

struct Seen {
  std::string id;
  WindowBox box;
  std::string focus;
  bool goneOnKey = false;
};

// Notes where the box is and who has the focus, keeps the screen, types the key.
// A box that the key does not reach is closed by other means, so the test ends.
Seen TypeIntoBox(const std::string& key, const std::string& png) {
  Seen seen;
  seen.id = WaitForTitle("ERROR!!");
  if (seen.id.empty()) return seen;
  for (int i = 0; i < 5; ++i) WatchPause();
  seen.box = WindowGeometry(seen.id);
  seen.focus = FocusedWindow();
  QuietShell("import -window root " + png);
  QuietShell("xdotool key " + key);
  seen.goneOnKey = WaitUntilNoTitle("ERROR!!", 40);
  if (!seen.goneOnKey) {
    QuietShell("xdotool windowfocus --sync " + seen.id + " key " + key);
    if (!WaitUntilNoTitle("ERROR!!", 40)) QuietShell("xdotool windowkill " + seen.id);
  }
  return seen;
}

// One game window for the program, as in the game: the rows show their boxes over it.
class BoxOverTheGameWindow : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    if (OwnDisplay().Name().empty()) return;
    windows_ = new plat::SdlWindowSystem;
    if (kvrtest::ShowGameWindow(*windows_, "kvr-box-owner", kScreenWidth, kScreenHeight))
      game_ = WaitForTitle("kvr-box-owner");
  }
  static void TearDownTestSuite() {
    delete windows_;
    windows_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(OwnDisplay().Name().empty()) << "Xvfb did not start";
    if (QuietShell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_FALSE(game_.empty()) << "the game window did not appear";
    // The game's window has the focus, as it takes it when shown: a key typed now
    // would go there.
    QuietShell("xdotool windowfocus --sync " + game_);
    ASSERT_EQ(FocusedWindow(), game_);
  }
  static plat::SdlWindowSystem* windows_;
  static std::string game_;
};

plat::SdlWindowSystem* BoxOverTheGameWindow::windows_ = nullptr;
std::string BoxOverTheGameWindow::game_;

TEST_P(BoxOverTheGameWindow, IsCentredAndTakesTheKeys) {
  const Row& row = GetParam();
  const std::filesystem::path output = std::filesystem::current_path() / "output";
  std::filesystem::create_directories(output);
  const std::string png = (output / (std::string("message_box_") + row.name + ".png")).string();
  Seen seen;
  std::thread watcher([&] { seen = TypeIntoBox(row.key, png); });
  plat::DesktopMessageBoxes boxes;
  const plat::BoxAnswer answer = boxes.Show(plat::Utf8ToCp932("ファイルの読み込みに失敗しました！"),
                                            "ERROR!!", plat::BoxIcon::Warning, row.buttons);
  watcher.join();

  ASSERT_FALSE(seen.id.empty()) << "the box did not appear";
  ASSERT_TRUE(seen.box.found);
  EXPECT_NEAR(seen.box.CentreX(), kScreenWidth / 2, 1) << seen.box.x << "," << seen.box.y;
  EXPECT_NEAR(seen.box.CentreY(), kScreenHeight / 2, 1) << seen.box.x << "," << seen.box.y;
  EXPECT_EQ(seen.focus, seen.id);
  EXPECT_TRUE(seen.goneOnKey) << row.key << " did not reach the box";
  EXPECT_EQ(answer, row.answer);
}

const Row kRows[] = {
    {.name = "OkOnReturn", .buttons = plat::BoxButtons::Ok, .key = "Return", .answer = plat::BoxAnswer::Ok},
    {.name = "YesOnReturn",
     .buttons = plat::BoxButtons::YesNo,
     .key = "Return",
     .answer = plat::BoxAnswer::Yes},
    {.name = "NoOnEscape",
     .buttons = plat::BoxButtons::YesNo,
     .key = "Escape",
     .answer = plat::BoxAnswer::No},
    {.name = "CancelOnEscape",
     .buttons = plat::BoxButtons::OkCancel,
     .key = "Escape",
     .answer = plat::BoxAnswer::Cancel},
};

INSTANTIATE_TEST_SUITE_P(Desktop, BoxOverTheGameWindow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& r) { return std::string(r.param.name); });

}  // namespace
