// The desktop's boxes where there is no display to show them on.
#include "platform/dialog/desktop_message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/native_failure.h"
#include "platform/text.h"
#include "tests/support/stderr_lines.h"

namespace {

// No display of any kind for the test's length; what was named before comes back.
class NoDisplay {
 public:
  NoDisplay() {
    for (Kept& k : kept_) {
      if (const char* value = std::getenv(k.name)) k.value = value;
      ::unsetenv(k.name);
    }
  }
  ~NoDisplay() {
    for (const Kept& k : kept_) {
      if (k.value) ::setenv(k.name, k.value->c_str(), 1);
    }
  }
  NoDisplay(const NoDisplay&) = delete;
  NoDisplay& operator=(const NoDisplay&) = delete;

 private:
  struct Kept {
    const char* name;
    std::optional<std::string> value;
  };
  Kept kept_[2] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}};
};

// Each box's text still reaches standard error, every time, answered by its first
// button; the reason SDL gave for showing none is told once.
TEST(DesktopMessageBox, WithoutADisplayEachTextGoesToStandardErrorAndSdlsReasonOnce) {
  plat::ForgetReportedFailures();
  const NoDisplay none;
  plat::DesktopMessageBoxes boxes;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(
      boxes.Show(plat::Utf8ToCp932("読めません"), "ERROR!!", plat::BoxIcon::Warning, plat::BoxButtons::Ok),
      plat::BoxAnswer::Ok);
  EXPECT_EQ(boxes.Show("Again?", "Question", plat::BoxIcon::Question, plat::BoxButtons::YesNo),
            plat::BoxAnswer::Yes);
  const std::vector<std::string> lines = kvrtest::StderrLines(::testing::internal::GetCapturedStderr());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], "ERROR!!: 読めません");
  EXPECT_EQ(lines.back(), "Question: Again?");
  const std::string call = "SDL_ShowMessageBox failed: ";
  int told = 0;
  for (const std::string& line : lines) {
    if (!line.starts_with(call)) continue;
    ++told;
    EXPECT_GT(line.size(), call.size()) << "no reason";
  }
  EXPECT_EQ(told, 1);
  // Before the texts, nothing but the reasons of the calls that failed.
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    EXPECT_NE(lines[i].find(" failed: "), std::string::npos) << lines[i];
}

}  // namespace
