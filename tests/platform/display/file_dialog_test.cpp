// The GTK file chooser on a 1024x768 X server of the test's own, with no window
// manager to move or shrink it: it opens on the screen, no larger than the screen,
// or than the program's window where that is larger.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/dialog/gtk_file_dialog.h"
#include "platform/window/sdl_window.h"
#include "tests/platform/display/desktop_watch.h"
#include "tests/support/private_display.h"

namespace {

using kvrtest::kWatchPolls;
using kvrtest::QuietShell;
using kvrtest::WatchPause;
using Seen = kvrtest::WindowBox;

using kvrtest::kScreenHeight;
using kvrtest::kScreenWidth;
using kvrtest::OwnDisplay;

// Waits for the dialog with this title, notes where the X server has it, keeps
// the screen as a PNG, then presses Esc in the dialog, which cancels it.
Seen WatchAndCancel(const std::string& title, const std::string& png) {
  const std::string id = kvrtest::WaitForTitle(title);
  if (id.empty()) {
    QuietShell("xdotool key Escape");
    return {};
  }
  // A few polls for the chooser to settle, as a user would see it.
  for (int i = 0; i < 5; ++i) WatchPause();
  const Seen seen = kvrtest::WindowGeometry(id);
  QuietShell("import -window root " + png);
  QuietShell("xdotool windowfocus --sync " + id + " key Escape");
  return seen;
}

struct Row {
  const char* name;
  bool save;
  int windowWidth, windowHeight;  // the program's shown window; 0 for none
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class FileDialogOnScreen : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() { display_ = &OwnDisplay(); }
  static kvrtest::PrivateDisplay* display_;
};

kvrtest::PrivateDisplay* FileDialogOnScreen::display_ = nullptr;

TEST_P(FileDialogOnScreen, FitsTheScreenOrTheLargerWindow) {
  const Row& row = GetParam();
  ASSERT_FALSE(display_->Name().empty()) << "Xvfb did not start";
  if (QuietShell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";

  plat::SdlWindowSystem windows;
  plat::ScopedWindows use(&windows);
  int boundWidth = kScreenWidth, boundHeight = kScreenHeight;
  if (row.windowWidth > 0) {
    plat::WindowSpec spec;
    spec.title = "kvr-dialog-owner";
    spec.width = row.windowWidth;
    spec.height = row.windowHeight;
    plat::Window* window = windows.CreateMainWindow(spec);
    ASSERT_NE(window, nullptr);
    kvrtest::ShowAndWait(windows, *window);
    const plat::Rect shown = windows.ShownWindowsRect();
    ASSERT_EQ(shown.Width(), row.windowWidth);
    ASSERT_EQ(shown.Height(), row.windowHeight);
    boundWidth = std::max(boundWidth, row.windowWidth);
    boundHeight = std::max(boundHeight, row.windowHeight);
  }

  plat::FileDialogRequest request;
  request.filters = {{"Format", "*.dec"}, {"All", "*.*"}};
  request.initialName = "*.dec";
  request.fileMustExist = true;
  const std::filesystem::path output = std::filesystem::current_path() / "output";
  std::filesystem::create_directories(output);
  const std::string png = (output / (std::string("file_dialog_") + row.name + ".png")).string();
  Seen seen;
  std::thread watcher([&] { seen = WatchAndCancel(row.save ? "Save" : "Open", png); });
  plat::GtkFileDialogs dialogs;
  std::string path;
  const bool chosen =
      row.save ? dialogs.ChooseFileToSave(request, path) : dialogs.ChooseFileToOpen(request, path);
  watcher.join();

  EXPECT_FALSE(chosen);
  ASSERT_TRUE(seen.found) << "the dialog did not appear";
  EXPECT_LE(seen.width, boundWidth);
  EXPECT_LE(seen.height, boundHeight);
  if (row.windowWidth == 0) {
    // Wholly on the screen, so every button can be reached.
    EXPECT_GE(seen.x, 0);
    EXPECT_GE(seen.y, 0);
    EXPECT_LE(seen.x + seen.width, kScreenWidth);
    EXPECT_LE(seen.y + seen.height, kScreenHeight);
  } else {
    // The chooser's own size is larger than this screen: the window's bound, not
    // the screen's, holds it.
    EXPECT_TRUE(seen.width > kScreenWidth || seen.height > kScreenHeight) << seen.width << "x" << seen.height;
  }
}

const Row kRows[] = {
    {.name = "OpenAlone", .save = false, .windowWidth = 0, .windowHeight = 0},
    {.name = "SaveAlone", .save = true, .windowWidth = 0, .windowHeight = 0},
    {.name = "OpenOverALargerWindow", .save = false, .windowWidth = 1200, .windowHeight = 900},
};

INSTANTIATE_TEST_SUITE_P(Chooser, FileDialogOnScreen, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& r) { return std::string(r.param.name); });

// Saving over a file that exists: with the request's confirmation the chooser asks
// in a window of its own before it hands the name back; without, it does not.
struct SaveSeen {
  bool accepted = false;  // the chooser went away on Enter
  bool asked = false;     // a second window came up
};

// Ids of the visible windows that were not in `before`.
std::vector<std::string> NewWindows(const std::string& before) {
  std::vector<std::string> out;
  std::istringstream ids(QuietShell("xdotool search --onlyvisible --name ''"));
  for (std::string w; std::getline(ids, w);)
    if (("\n" + before + "\n").find("\n" + w + "\n") == std::string::npos) out.push_back(w);
  return out;
}

// Presses Enter in the chooser on the pre-filled name. A question that comes up is
// kept as a PNG and answered No (Esc), and the chooser is then cancelled.
SaveSeen PressEnterAndWatch(const std::string& png) {
  SaveSeen seen;
  const std::string id = kvrtest::WaitForTitle("Save");
  if (id.empty()) return seen;
  for (int i = 0; i < 5; ++i) WatchPause();
  const std::string before = QuietShell("xdotool search --onlyvisible --name ''");
  QuietShell("xdotool windowfocus --sync " + id + " key Return");
  for (int i = 0; i < kWatchPolls; ++i) {
    const std::vector<std::string> added = NewWindows(before);
    if (!added.empty()) {
      for (int j = 0; j < 5; ++j) WatchPause();
      seen.asked = true;
      QuietShell("import -window root " + png);
      QuietShell("xdotool windowfocus --sync " + added.back() + " key Escape");
      for (int j = 0; j < 10; ++j) WatchPause();
      break;
    }
    if (QuietShell("xdotool search --onlyvisible --name '^Save$'").empty()) {
      seen.accepted = true;
      return seen;
    }
    WatchPause();
  }
  QuietShell("xdotool windowfocus --sync " + id + " key Escape");
  return seen;
}

class SaveOverAFile : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() { OwnDisplay(); }
};

TEST_P(SaveOverAFile, AsksOnlyWhenTheRequestSaysSo) {
  const bool confirm = GetParam();
  ASSERT_FALSE(OwnDisplay().Name().empty()) << "Xvfb did not start";
  if (QuietShell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  const std::filesystem::path output = std::filesystem::current_path() / "output";
  const std::filesystem::path folder = output / "save_over";
  std::filesystem::create_directories(folder);
  { std::ofstream(folder / "kept.dec") << "kept"; }

  plat::FileDialogRequest request;
  request.filters = {{"Format", "*.dec"}, {"All", "*.*"}};
  request.initialFolder = folder.string();
  request.initialName = "kept.dec";
  request.confirmOverwrite = confirm;
  const std::string png = (output / "file_dialog_SaveOverAsks.png").string();
  SaveSeen seen;
  std::thread watcher([&] { seen = PressEnterAndWatch(png); });
  plat::GtkFileDialogs dialogs;
  std::string path;
  const bool chosen = dialogs.ChooseFileToSave(request, path);
  watcher.join();

  EXPECT_EQ(seen.asked, confirm);
  EXPECT_EQ(seen.accepted, !confirm);
  // Declining the question keeps the chooser open; it is then cancelled.
  EXPECT_EQ(chosen, !confirm);
  if (chosen) {
    EXPECT_EQ(std::filesystem::path(path), folder / "kept.dec");
  }
}

INSTANTIATE_TEST_SUITE_P(Chooser, SaveOverAFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& r) {
                           return r.param ? "Confirmed" : "Plain";
                         });

// The game's window has the keyboard focus when 保存 opens the chooser over it: the
// chooser takes the focus, so a name typed next goes into its name field.
struct Typed {
  std::string id;
  std::string focus;
  bool goneOnReturn = false;
};

Typed TypeAName(const std::string& name, const std::string& png) {
  Typed typed;
  typed.id = kvrtest::WaitForTitle("Save");
  if (typed.id.empty()) return typed;
  for (int i = 0; i < 5; ++i) WatchPause();
  typed.focus = kvrtest::FocusedWindow();
  // No window named: the keys go where the X focus is, as a user's would.
  QuietShell("xdotool key ctrl+a type --delay 20 '" + name + "'");
  QuietShell("import -window root " + png);
  QuietShell("xdotool key Return");
  typed.goneOnReturn = kvrtest::WaitUntilNoTitle("Save", 40);
  if (!typed.goneOnReturn) QuietShell("xdotool windowfocus --sync " + typed.id + " key Escape");
  return typed;
}

TEST(FileDialogOverTheGameWindow, TakesTheNameTypedNext) {
  ASSERT_FALSE(OwnDisplay().Name().empty()) << "Xvfb did not start";
  if (QuietShell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  plat::SdlWindowSystem windows;
  plat::ScopedWindows use(&windows);
  ASSERT_NE(kvrtest::ShowGameWindow(windows, "kvr-dialog-owner", kScreenWidth, kScreenHeight), nullptr);
  const std::string game = kvrtest::WaitForTitle("kvr-dialog-owner");
  ASSERT_FALSE(game.empty());
  ASSERT_EQ(kvrtest::FocusedWindow(), game);

  const std::filesystem::path output = std::filesystem::current_path() / "output";
  const std::filesystem::path folder = output / "typed_name";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  plat::FileDialogRequest request;
  request.filters = {{"Format", "*.dec"}, {"All", "*.*"}};
  request.initialFolder = folder.string();
  request.initialName = "*.dec";
  Typed typed;
  std::thread watcher([&] { typed = TypeAName("newdeck.dec", (output / "file_dialog_typed.png").string()); });
  plat::GtkFileDialogs dialogs;
  std::string path;
  const bool chosen = dialogs.ChooseFileToSave(request, path);
  watcher.join();

  ASSERT_FALSE(typed.id.empty()) << "the dialog did not appear";
  EXPECT_EQ(typed.focus, typed.id);
  EXPECT_TRUE(typed.goneOnReturn);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::filesystem::path(path), folder / "newdeck.dec");
}

}  // namespace
