// The real settings program on an X server of the test's own, driven by keys
// from xdotool as a user would press them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_output.h"
#include "tests/support/dropping_display.h"
#include "tests/support/private_display.h"
#include "tests/support/temp_folder.h"

namespace {

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
// Waits are counted in polls, never measured: 600 polls is a generous bound.
constexpr int kPolls = 600;

class ConfigWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display_.Name().empty()) << "Xvfb did not start";
    const char* runDir = std::getenv("KVR_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    program_ = std::string(runDir) + "/Config";
    std::filesystem::create_directories(output_);
  }

  void TearDown() override {
    if (config_ > 0 && !exited_) {
      ::kill(config_, SIGKILL);
      ::waitpid(config_, nullptr, 0);
    }
  }

  // Output of a command run against the private display.
  std::string Run(const std::string& command) {
    const std::string line = "DISPLAY=" + display_.Name() + " " + command + " 2>/dev/null";
    return kvrtest::CommandOutput(line);
  }

  // On the private display, or on another one in front of it.
  void Start(const std::string& display = "") {
    exited_ = false;
    config_ =
        kvrtest::Spawn({program_}, kvrtest::EnvironmentFor(display.empty() ? display_.Name() : display));
    ASSERT_GT(config_, 0);
  }

  bool StillRunning() {
    if (exited_) return false;
    int status = 0;
    if (::waitpid(config_, &status, WNOHANG) == config_) {
      exited_ = true;
      status_ = status;
    }
    return !exited_;
  }

  // The window with this exact title, or "" when it does not appear.
  std::string WaitForWindow(const std::string& title) {
    for (int i = 0; i < kPolls && StillRunning(); ++i) {
      std::string id = Run("xdotool search --onlyvisible --name '^" + title + "$'");
      if (!id.empty()) return id.substr(0, id.find('\n'));
      Pause();
    }
    return "";
  }

  bool WaitUntilGone(const std::string& title) {
    for (int i = 0; i < kPolls; ++i) {
      if (Run("xdotool search --onlyvisible --name '^" + title + "$'").empty()) return true;
      Pause();
    }
    return false;
  }

  // Waits until the window shows text (many dark pixels): before that, keys may
  // reach a window that cannot take them yet.
  bool WaitPainted(const std::string& window) {
    for (int i = 0; i < kPolls; ++i) {
      if (DarkPixels(Run("import -window " + window + " -depth 8 ppm:-")) > 300) return true;
      Pause();
    }
    return false;
  }

  // Keeps the painted window as PNG.
  bool Screenshot(const std::string& window, const std::string& file) {
    if (!WaitPainted(window)) return false;
    Run("import -window " + window + " " + (output_ / file).string());
    return std::filesystem::exists(output_ / file);
  }

  static int DarkPixels(const std::string& ppm) {
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) return 0;
    const std::size_t start = static_cast<std::size_t>(used) + 1;
    if (w <= 0 || h <= 0 || ppm.size() < start + static_cast<std::size_t>(w) * h * 3) return 0;
    int dark = 0;
    for (std::size_t p = start; p < start + static_cast<std::size_t>(w) * h * 3; p += 3) {
      if (static_cast<unsigned char>(ppm[p]) + static_cast<unsigned char>(ppm[p + 1]) +
              static_cast<unsigned char>(ppm[p + 2]) <
          3 * 96) {
        ++dark;
      }
    }
    return dark;
  }

  void Keys(const std::string& window, const std::string& keys) {
    Run("xdotool windowfocus --sync " + window + " key --delay 20 " + keys);
  }

  // The program's exit status, or -1 when it does not end.
  int WaitForExit() {
    for (int i = 0; i < kPolls && StillRunning(); ++i) Pause();
    if (!exited_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // Taken before the temporary folder becomes the current one.
  std::filesystem::path output_ = std::filesystem::current_path() / "output";
  kvrtest::PrivateDisplay display_{800, 600};
  kvrtest::TempFolder dir_;
  std::string program_;
  pid_t config_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

TEST_F(ConfigWindowTest, ReturnWritesTheOptionsShown) {
  kvrtest::WriteFileBytes("config.dat", std::string("\x02\x00\x01\x00\x01\x00", 6));
  Start();
  const std::string window = WaitForWindow("Tessmoor Config");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(Run("xdotool getwindowname " + window), "Tessmoor Config\n");
  EXPECT_TRUE(Screenshot(window, "config_dialog.png"));
  // Tab leaves OK for the music check box, space checks it, Return is OK.
  Keys(window, "Tab space Return");
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), std::string("\x01\x01\x01\x00\x01\x00", 6));
}

TEST_F(ConfigWindowTest, EscapeKeepsTheFile) {
  const std::string before("\x00\x01\x00\x01\x00\x01\x05", 7);
  kvrtest::WriteFileBytes("config.dat", before);
  Start();
  const std::string window = WaitForWindow("Tessmoor Config");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitPainted(window));
  Keys(window, "Tab space Escape");
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), before);
}

TEST_F(ConfigWindowTest, AnUnwritableFileIsReportedAndTheDialogStays) {
  // A folder in the file's place: the rename over it fails.
  ASSERT_EQ(::mkdir("config.dat", 0755), 0);
  Start();
  const std::string window = WaitForWindow("Tessmoor Config");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitPainted(window));
  Keys(window, "Return");
  const std::string box = WaitForWindow("ERROR!!");
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(Screenshot(box, "config_write_error.png"));
  Keys(box, "Return");
  EXPECT_TRUE(WaitUntilGone("ERROR!!"));
  EXPECT_TRUE(StillRunning());
  Keys(window, "Escape");
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_TRUE(std::filesystem::is_directory("config.dat"));
  EXPECT_FALSE(std::filesystem::exists("config.dat.tmp"));
}

TEST_F(ConfigWindowTest, WaitsOutADisplayThatTurnsItAwayAtFirst) {
  // A bare X server turns clients away while it starts over after its last client left.
  for (const int drops : {1, 5}) {
    kvrtest::DroppingDisplay restarting(display_.Name(), drops);
    ASSERT_FALSE(restarting.Name().empty());
    kvrtest::WriteFileBytes("config.dat", std::string(6, '\0'));
    Start(restarting.Name());
    const std::string window = WaitForWindow("Tessmoor Config");
    ASSERT_FALSE(window.empty()) << "turned away " << drops << " times";
    EXPECT_EQ(restarting.Dropped(), drops);
    ASSERT_TRUE(WaitPainted(window));
    Keys(window, "Escape");
    EXPECT_EQ(WaitForExit(), 0);
  }
}

TEST_F(ConfigWindowTest, OpensCentredWithTheKeyboardFocus) {
  kvrtest::WriteFileBytes("config.dat", std::string(6, '\0'));
  Start();
  const std::string window = WaitForWindow("Tessmoor Config");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitPainted(window));
  Run("import -window root " + (output_ / "config_on_screen.png").string());
  const std::string geometry = Run("xdotool getwindowgeometry " + window);
  int x = 0, y = 0, width = 0, height = 0;
  const std::size_t at = geometry.find("Position: "), size = geometry.find("Geometry: ");
  ASSERT_TRUE(at != std::string::npos && size != std::string::npos) << geometry;
  ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &x, &y), 2);
  ASSERT_EQ(std::sscanf(geometry.c_str() + size, "Geometry: %dx%d", &width, &height), 2);
  // On the 800x600 screen of this test.
  EXPECT_NEAR(x + width / 2, 400, 1) << geometry;
  EXPECT_NEAR(y + height / 2, 300, 1) << geometry;
  // Without a window manager to give it the focus, the dialog takes it: keys typed
  // with no window named reach it.
  EXPECT_EQ(Run("xdotool getwindowfocus"), window + "\n");
  Run("xdotool key --delay 20 Tab space Return");
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), std::string("\x00\x01\x00\x00\x00\x00", 6));
}

}  // namespace
