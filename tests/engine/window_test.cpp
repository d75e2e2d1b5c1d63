/*
 * Tests kvrCWindow through Recorder, a subclass that writes each virtual handler call as a text
 * line. The window runs against a scripted window system installed for the fixture's lifetime.
 * Construction registers the object as the instance and fills a class record. Create calls
 * InitWindowClass, makes a centred window and then calls OnCreate. Pump stands in for the main
 * loop: it routes each queued message through the static Procedure until a Quit, so tests can
 * compare the recorded calls in order.
 */
#include "game/engine/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/scripted_window.h"

namespace {

// Writes every operation it receives as one line.
class Recorder final : public kvrCWindow {
 public:
  std::vector<std::string> calls;
  int classStyleSeen = -1;
  // Sets the size and style that Create uses, so each row can vary them on one window.
  void Resize(int w, int h, std::uint32_t style) {
    width_ = w;
    height_ = h;
    style_ = style;
  }
  const WindowClassRecord& Class() const { return class_; }
  plat::Window* PaintTargetNow() const { return paintTarget_; }

  void InitWindowClass() override { Add("InitWindowClass"); }
  void OnCreate() override { Add("OnCreate"); }
  // Records whether the paint target is the live window during OnPaint. The messages test then
  // finds the target null after the pump.
  void OnPaint() override { Add(paintTarget_ == window_ && window_ ? "OnPaint" : "OnPaint without target"); }
  void OnDestroy() override { Add("OnDestroy"); }
  void OnKeyDown(std::uint32_t k, std::uint32_t d) override { Add("OnKeyDown", k, d); }
  void OnKeyUp(std::uint32_t k, std::uint32_t d) override { Add("OnKeyUp", k, d); }
  void OnMouseMove(std::int32_t x, std::int32_t y) override { Add("OnMouseMove", x, y); }
  void OnMouseLeave() override { Add("OnMouseLeave"); }
  void OnLButtonDown(std::int32_t x, std::int32_t y) override { Add("OnLButtonDown", x, y); }
  void OnLButtonUp(std::int32_t x, std::int32_t y) override { Add("OnLButtonUp", x, y); }
  void OnRButtonDown(std::int32_t x, std::int32_t y) override { Add("OnRButtonDown", x, y); }
  void OnRButtonUp(std::int32_t x, std::int32_t y) override { Add("OnRButtonUp", x, y); }
  void OnMouseWheel(std::uint32_t k, std::uint32_t d, std::int32_t x, std::int32_t y) override {
    // The wheel data is narrowed to a signed 16-bit value, so a turn down prints as negative.
    Add("OnMouseWheel", k, static_cast<std::int16_t>(d), x, y);
  }
  void OnActivate(std::uintptr_t w) override { Add("OnActivate", w); }

 private:
  // Appends each value after the name, separated by spaces and in argument order, through a fold
  // over the comma operator.
  template <class... T>
  void Add(const char* name, T... values) {
    std::string s = name;
    ((s += " " + std::to_string(values)), ...);
    calls.push_back(s);
  }
};

struct WindowFixture : ::testing::Test {
  plat::ScriptedWindowSystem windows;
  plat::ScopedWindows use{&windows};
  // Declared after windows and use, so the recorder is constructed with the scripted system
  // already installed.
  Recorder window;

  // The main loop's part that matters here: one message per peek, each routed.
  void Pump() {
    plat::Message m;
    // Stops at the first Quit without routing it, and leaves any later messages queued.
    while (windows.PeekMessage(m)) {
      if (m.kind == plat::MessageKind::Quit) {
        quit = true;
        break;
      }
      kvrCWindow::Procedure(m);
    }
  }
  bool quit = false;
};

TEST_F(WindowFixture, ConstructionSetsTheClassRecordAndTheWindowObject) {
  EXPECT_EQ(kvrCWindow::Instance(), &window);
  const WindowClassRecord& c = window.Class();
  EXPECT_EQ(c.size, 48u);
  EXPECT_EQ(c.style, kClassHRedraw | kClassVRedraw);
  EXPECT_EQ(c.procedure, &kvrCWindow::Procedure);
  EXPECT_STREQ(c.className, "WinApp");
  EXPECT_EQ(c.icon, kApplicationIcon);
  EXPECT_EQ(c.cursor, kArrowCursor);
  EXPECT_EQ(*window.GetHwndPtr(), nullptr);
}

// Each position is the desktop centre minus half the window, with halves rounded down. For
// example, (1024 - 640) / 2 = 192 and (768 - 506) / 2 = 131. The third desktop starts at (100, 50)
// and is 801 x 601, giving 100 + 400 - 320 = 180 and 50 + 300 - 253 = 97. Only the
// overlapped-window style makes the window resizable.
TEST_F(WindowFixture, CreateCentresTheWindowOnTheDesktop) {
  struct Row {
    plat::Rect desk;
    int w, h;
    std::uint32_t style;
    int x, y;
    bool resizable;
  } rows[] = {
      {{0, 0, 1024, 768}, 640, 506, kStyleOverlappedWindow, 192, 131, true},
      {{0, 0, 1024, 768},
       806,
       625,
       kStyleCaption | kStyleSysMenu | kStyleMinimizeBox,
       512 - 403,
       384 - 312,
       false},
      {{100, 50, 901, 651}, 641, 507, kStyleOverlappedWindow, 400 + 100 - 320, 300 + 50 - 253, true},
  };
  for (const Row& r : rows) {
    windows.desktop = r.desk;
    window.Resize(r.w, r.h, r.style);
    window.calls.clear();
    // Create takes the handle's address, and the class record then holds the scripted system
    // itself.
    InstanceHandle instance = &windows;
    ASSERT_TRUE(window.Create(&instance));
    EXPECT_EQ(window.Class().instance, &windows);
    const plat::ScriptedWindow* made = windows.Last();
    ASSERT_EQ(*window.GetHwndPtr(), made);
    EXPECT_EQ(made->Spec().title, "Tessmoor");
    EXPECT_EQ(made->Spec().x, r.x);
    EXPECT_EQ(made->Spec().y, r.y);
    EXPECT_EQ(made->Spec().width, r.w);
    EXPECT_EQ(made->Spec().height, r.h);
    EXPECT_EQ(made->Spec().resizable, r.resizable);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"InitWindowClass", "OnCreate"}));
  }
}

// When the system makes no window, Create fails after InitWindowClass, and OnCreate is never
// called.
TEST_F(WindowFixture, CreateFailsWithoutAWindow) {
  windows.failCreate = true;
  EXPECT_FALSE(window.Create(nullptr));
  EXPECT_EQ(window.calls, (std::vector<std::string>{"InitWindowClass"}));
}

TEST_F(WindowFixture, MessagesReachTheirOperations) {
  ASSERT_TRUE(window.Create(nullptr));
  window.calls.clear();
  windows.PushMouseMove(799, 599);
  windows.PushMouseLeave();
  // A double click is two pairs of presses.
  for (int i = 0; i < 2; ++i) {
    windows.PushButton(plat::MessageKind::LeftDown, 10, 20);
    windows.PushButton(plat::MessageKind::LeftUp, 10, 20);
  }
  windows.PushButton(plat::MessageKind::RightDown, 5, 6);
  windows.PushButton(plat::MessageKind::RightUp, 5, 6);
  // One notch up or down arrives as +120 or -120 in the wheel data, with key state 0.
  windows.PushWheel(1, 30, 40);
  windows.PushWheel(-1, 30, 40);
  // 'A' arrives as 65. The key-up data 3221225473 is 0xC0000001.
  windows.PushKey(plat::MessageKind::KeyDown, 'A');
  windows.PushKey(plat::MessageKind::KeyUp, 'A');
  windows.PushActivate(false);
  windows.PushPaint();  // joins the paint still queued from Show
  Pump();
  EXPECT_EQ(window.calls, (std::vector<std::string>{
                              "OnPaint",  // the first paint from Show
                              "OnMouseMove 799 599",
                              "OnMouseLeave",
                              "OnLButtonDown 10 20",
                              "OnLButtonUp 10 20",
                              "OnLButtonDown 10 20",
                              "OnLButtonUp 10 20",
                              "OnRButtonDown 5 6",
                              "OnRButtonUp 5 6",
                              "OnMouseWheel 0 120 30 40",
                              "OnMouseWheel 0 -120 30 40",
                              "OnKeyDown 65 1",
                              "OnKeyUp 65 3221225473",
                              "OnActivate 0",
                          }));
  // After the pump the paint target is null again.
  EXPECT_EQ(window.PaintTargetNow(), nullptr);
  EXPECT_FALSE(quit);
}

// Closing the window ends with OnDestroy, shows the cursor again after it was hidden, and posts a
// Quit that stops Pump.
TEST_F(WindowFixture, DestroyShowsTheCursorAndPostsQuit) {
  ASSERT_TRUE(window.Create(nullptr));
  windows.ShowCursor(false);
  EXPECT_FALSE(windows.CursorVisible());
  window.calls.clear();
  windows.PushClose();
  Pump();
  EXPECT_TRUE(quit);
  EXPECT_TRUE(windows.CursorVisible());
  EXPECT_EQ(window.calls.back(), "OnDestroy");
}

}  // namespace
