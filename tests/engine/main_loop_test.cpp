#include "game/engine/main_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/window.h"
#include "platform/clock.h"
#include "platform/window/scripted_window.h"

namespace {

// A window object that writes down what reaches it, with the clock's time.
class Recorder final : public kvrCWindow {
 public:
  std::vector<std::string> events;
  void OnMouseMove(std::int32_t x, std::int32_t) override { Add("move " + std::to_string(x)); }
  void Add(const std::string& what) { events.push_back(what); }
};

struct MainLoopTest : ::testing::Test {
  plat::ManualClock clock;
  plat::ScopedClock useClock{&clock};
  plat::ScriptedWindowSystem windows;
  plat::ScopedWindows useWindows{&windows};
  Recorder window;
  std::vector<std::uint32_t> frameTimes;
  // Runs in every frame, after the frame's time is noted.
  std::function<void(int frame)> onFrame;

  MainLoopTest() {
    InstanceHandle instance = nullptr;
    window.Create(&instance);
  }

  int Run() {
    return RunMessageLoop(
        [](void* self) {
          auto* t = static_cast<MainLoopTest*>(self);
          t->frameTimes.push_back(t->clock.Milliseconds());
          t->window.Add("frame");
          if (t->onFrame) t->onFrame(static_cast<int>(t->frameTimes.size()));
        },
        this);
  }
  // The loop sleeps by letting the clock run the whole time-out.
  void SleepByClock() {
    windows.onWait = [this](std::uint32_t ms) { clock.Advance(ms); };
  }
};

TEST_F(MainLoopTest, FramesComeEvery33MillisecondsWithoutCatchingUp) {
  clock.SetMilliseconds(1000);
  SleepByClock();
  onFrame = [this](int n) {
    if (n == 3) clock.Advance(100);  // a slow frame delays the next; no burst follows
    if (n == 6) windows.PostQuit(7);
  };
  EXPECT_EQ(Run(), 7);
  EXPECT_EQ(frameTimes, (std::vector<std::uint32_t>{1000, 1033, 1066, 1166, 1199, 1232}));
  // Between frames the loop slept until the tick, never spinning and never past it.
  for (std::uint32_t w : windows.Waits()) EXPECT_EQ(w, kFrameTickMs);
  EXPECT_EQ(windows.Waits().size(), 4u);
}

TEST_F(MainLoopTest, ABurstOfMessagesIsHandledBeforeTheNextFrame) {
  clock.SetMilliseconds(500);
  SleepByClock();
  onFrame = [this](int n) {
    if (n == 1) {
      for (int x = 1; x <= 5; ++x) windows.PushMouseMove(x, 0);
      clock.Advance(40);  // the tick has passed already: the messages still go first
    }
    if (n == 2) windows.PostQuit(0);
  };
  Run();
  EXPECT_EQ(window.events,
            (std::vector<std::string>{"frame", "move 1", "move 2", "move 3", "move 4", "move 5", "frame"}));
}

TEST_F(MainLoopTest, AMessageWakesTheWaitAndIsHandledAtOnce) {
  clock.SetMilliseconds(2000);
  int wakes = 0;
  windows.onWait = [&](std::uint32_t ms) {
    // A move arrives 10 ms into the wait: it ends the sleep, and the rest of the
    // wait is shorter by that much.
    if (wakes++ == 0) {
      clock.Advance(10);
      windows.PushMouseMove(9, 0);
      return;
    }
    clock.Advance(ms);
  };
  onFrame = [this](int n) {
    if (n == 2) windows.PostQuit(0);
  };
  Run();
  EXPECT_EQ(window.events, (std::vector<std::string>{"frame", "move 9", "frame"}));
  EXPECT_EQ(windows.Waits(), (std::vector<std::uint32_t>{33, 23}));
  EXPECT_EQ(frameTimes, (std::vector<std::uint32_t>{2000, 2033}));
}

TEST_F(MainLoopTest, TheTickKeepsItsPaceWhenTheClockWraps) {
  clock.SetMilliseconds(0xFFFFFFFFu - 40);
  SleepByClock();
  onFrame = [this](int n) {
    if (n == 4) windows.PostQuit(0);
  };
  Run();
  EXPECT_EQ(frameTimes, (std::vector<std::uint32_t>{0xFFFFFFFFu - 40, 0xFFFFFFFFu - 7, 25, 58}));
}

TEST_F(MainLoopTest, TheFirstFrameWaitsForTheFirstTickFromZero) {
  clock.SetMilliseconds(5);
  SleepByClock();
  onFrame = [this](int) { windows.PostQuit(0); };
  Run();
  EXPECT_EQ(frameTimes, (std::vector<std::uint32_t>{33}));
}

TEST_F(MainLoopTest, QuitComesBackAsTheExitCodeAfterDestroy) {
  clock.SetMilliseconds(100);
  SleepByClock();
  onFrame = [this](int) { windows.PushClose(); };
  // Destroy posts the quit with code 0; no frame runs after it.
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(frameTimes.size(), 1u);
}

}  // namespace
