#include "platform/window/window_icon.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/engine/window.h"
#include "platform/window/scripted_window.h"

namespace {

// A window whose class names an icon resource of the program.
class IconWindow final : public kvrCWindow {
 public:
  explicit IconWindow(int icon) : icon_(icon) {}
  void InitWindowClass() override { class_.icon = class_.smallIcon = icon_; }

 private:
  int icon_;
};

TEST(WindowIcon, TheClassIconOfTheProgramGoesToTheWindow) {
  plat::ScriptedWindowSystem windows;
  plat::ScopedWindows use{&windows};
  static const std::uint32_t kSmall[4] = {0xFF102030, 0, 0, 0xFF102030};
  static const std::uint32_t kLarge[9] = {0xFFFFFFFF};
  static const plat::IconImage kImages[] = {{2, 2, 16, kSmall}, {3, 3, 256, kLarge}, {3, 3, 16, kLarge}};
  static const plat::IconGroup kGroup{kImages, 3};
  ASSERT_TRUE(plat::RegisterProgramIcon(91, &kGroup));
  struct Row {
    int icon;
    const plat::IconGroup* expected;
  };
  for (const Row& r : {Row{91, &kGroup}, Row{kApplicationIcon, nullptr}, Row{92, nullptr}}) {
    SCOPED_TRACE(r.icon);
    IconWindow window(r.icon);
    ASSERT_TRUE(window.Create(nullptr));
    EXPECT_EQ(windows.Last()->Spec().icon, r.expected);
  }
  // A window shows the largest image, and of those the one with more colours.
  EXPECT_EQ(plat::LargestIconImage(&kGroup), &kImages[1]);
  EXPECT_EQ(plat::LargestIconImage(nullptr), nullptr);
}

}  // namespace
