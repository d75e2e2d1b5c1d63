#include "platform/window/sdl_window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/text.h"
#include "tests/support/dropping_display.h"
#include "tests/support/private_display.h"
#include "tests/support/temp_folder.h"

namespace {

using plat::Message;
using plat::MessageKind;

// Output of a command, such as xdotool driving the X server the window is on.
using kvrtest::Shell;

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const plat::Rect d = windows_.DesktopRect();
    ASSERT_GT(d.Width(), 0) << "no display";
    // Sized and centred as the game computes it.
    spec_.title = plat::Utf8ToCp932("Tessmoor 表示 " + tag_);
    spec_.width = 800 + 2 * (plat::GetFrameMetric(plat::FrameMetric::BorderWidth) +
                             plat::GetFrameMetric(plat::FrameMetric::EdgeWidth));
    spec_.height = 600 + plat::GetFrameMetric(plat::FrameMetric::CaptionHeight) +
                   2 * (plat::GetFrameMetric(plat::FrameMetric::BorderHeight) +
                        plat::GetFrameMetric(plat::FrameMetric::EdgeHeight));
    spec_.x = d.Width() / 2 + d.left - spec_.width / 2;
    spec_.y = d.Height() / 2 + d.top - spec_.height / 2;
    window_ = windows_.CreateMainWindow(spec_);
    ASSERT_NE(window_, nullptr);
    window_->Show();
    Collect([](const std::vector<Message>& got) { return Has(got, MessageKind::Paint); });
    xid_ = Shell("xdotool search --name '" + tag_ + "$'");
    ASSERT_FALSE(xid_.empty());
  }

  // Takes messages until `done` holds for what came, or a generous while has passed.
  std::vector<Message> Collect(const std::function<bool(const std::vector<Message>&)>& done) {
    std::vector<Message> got;
    Message m;
    for (int i = 0; i < 200 && !done(got); ++i) {
      (void)windows_.WaitMessage(50);  // what came is taken below either way
      while (windows_.PeekMessage(m)) got.push_back(m);
    }
    return got;
  }

  static bool Has(const std::vector<Message>& got, MessageKind kind) {
    for (const Message& m : got) {
      if (m.kind == kind) return true;
    }
    return false;
  }

  static const Message* Find(const std::vector<Message>& got, MessageKind kind) {
    for (const Message& m : got) {
      if (m.kind == kind) return &m;
    }
    return nullptr;
  }

  // Client point (x, y) on the screen.
  std::string ScreenPoint(int x, int y) {
    const plat::WindowPlacement p = window_->Placement();
    const int left = p.outer.left + plat::GetFrameMetric(plat::FrameMetric::BorderWidth) +
                     plat::GetFrameMetric(plat::FrameMetric::EdgeWidth);
    const int top = p.outer.top + plat::GetFrameMetric(plat::FrameMetric::CaptionHeight) +
                    plat::GetFrameMetric(plat::FrameMetric::BorderHeight) +
                    plat::GetFrameMetric(plat::FrameMetric::EdgeHeight);
    return std::to_string(left + x) + " " + std::to_string(top + y);
  }

  std::string tag_ = "kvr-test-" + std::to_string(::getpid());
  plat::SdlWindowSystem windows_;
  plat::WindowSpec spec_;
  plat::Window* window_ = nullptr;
  std::string xid_;
};

TEST_F(DesktopWindow, ShownCentredAtItsSizeWithItsTitle) {
  const plat::WindowPlacement p = window_->Placement();
  EXPECT_TRUE(p.shown);
  EXPECT_EQ(p.clientWidth, 800);
  EXPECT_EQ(p.clientHeight, 600);
  EXPECT_EQ(p.outer.left, spec_.x);
  EXPECT_EQ(p.outer.top, spec_.y);
  EXPECT_EQ(p.outer.Width(), spec_.width);
  EXPECT_EQ(p.outer.Height(), spec_.height);
  // As the X server sees it: the client area and the title in UTF-8.
  const std::string geometry = Shell("xdotool getwindowgeometry " + xid_);
  EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Position: " + std::to_string(spec_.x + 3) + "," + std::to_string(spec_.y + 22)),
            std::string::npos)
      << geometry;
  EXPECT_EQ(Shell("xdotool getwindowname " + xid_), "Tessmoor 表示 " + tag_);
}

TEST_F(DesktopWindow, InputArrivesAsClientMessages) {
  // From elsewhere first: a pointer left on the point by an earlier run makes no motion.
  Shell("xdotool mousemove --sync " + ScreenPoint(10, 10));
  Shell("xdotool mousemove --sync " + ScreenPoint(100, 50));
  auto got = Collect([](const std::vector<Message>& g) {
    return !g.empty() && g.back().kind == MessageKind::MouseMove && g.back().x == 100 && g.back().y == 50;
  });
  ASSERT_TRUE(Has(got, MessageKind::MouseMove));
  EXPECT_EQ(got.back().window, window_);
  EXPECT_EQ(got.back().x, 100);
  EXPECT_EQ(got.back().y, 50);

  Shell("xdotool click 1 click 3");
  got = Collect([](const std::vector<Message>& g) { return Has(g, MessageKind::RightUp); });
  const Message* down = Find(got, MessageKind::LeftDown);
  const Message* up = Find(got, MessageKind::LeftUp);
  ASSERT_TRUE(down && up && Has(got, MessageKind::RightDown));
  EXPECT_EQ(down->x, 100);
  EXPECT_EQ(down->y, 50);
  EXPECT_EQ(down->keyFlags & plat::kLeftButtonHeld, plat::kLeftButtonHeld);
  EXPECT_EQ(up->keyFlags & plat::kLeftButtonHeld, 0u);
  EXPECT_EQ(Find(got, MessageKind::RightDown)->keyFlags & plat::kRightButtonHeld, plat::kRightButtonHeld);

  // Wheel away from the user, then twice towards: one message per notch.
  Shell("xdotool click 4 click --repeat 2 5");
  got = Collect([](const std::vector<Message>& g) {
    int n = 0;
    for (const Message& m : g) n += m.kind == MessageKind::Wheel;
    return n >= 3;
  });
  std::vector<int> deltas;
  for (const Message& m : got) {
    if (m.kind == MessageKind::Wheel) deltas.push_back(m.wheelDelta);
  }
  EXPECT_EQ(deltas, (std::vector<int>{120, -120, -120}));

  // Focus to the root window and back: the window loses and regains activation.
  const std::string root = Shell("xdotool search --maxdepth 0 --name ''");
  ASSERT_FALSE(root.empty());
  std::vector<std::int64_t> activations;
  for (const char* target : {root.c_str(), xid_.c_str()}) {
    Shell(std::string("xdotool windowfocus ") + target);
    const std::int64_t wanted = target == xid_.c_str() ? 1 : 0;
    got = Collect([&](const std::vector<Message>& g) {
      for (const Message& m : g) {
        if (m.kind == MessageKind::Activate && m.value == wanted) return true;
      }
      return false;
    });
    for (const Message& m : got) {
      if (m.kind == MessageKind::Activate) activations.push_back(m.value);
    }
  }
  EXPECT_EQ(activations, (std::vector<std::int64_t>{0, 1}));

  Shell("xdotool key --clearmodifiers a Escape");
  got = Collect([](const std::vector<Message>& g) {
    for (const Message& m : g) {
      if (m.kind == MessageKind::KeyUp && m.key == 0x1B) return true;
    }
    return false;
  });
  std::vector<std::uint32_t> keys;
  for (const Message& m : got) {
    if (m.kind == MessageKind::KeyDown || m.kind == MessageKind::KeyUp) keys.push_back(m.key);
  }
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{'A', 'A', 0x1B, 0x1B}));
}

TEST_F(DesktopWindow, ThePointerLeavingTheWindowIsAMessageAndComingBackAMove) {
  Shell("xdotool mousemove --sync " + ScreenPoint(790, 300));
  Collect([](const std::vector<Message>& g) { return Has(g, MessageKind::MouseMove); });
  // Out past the right edge: the last move was at the edge, and then the pointer is gone.
  Shell("xdotool mousemove --sync " + ScreenPoint(900, 300));
  auto got = Collect([](const std::vector<Message>& g) { return Has(g, MessageKind::MouseLeave); });
  ASSERT_TRUE(Has(got, MessageKind::MouseLeave));
  EXPECT_EQ(Find(got, MessageKind::MouseLeave)->window, window_);
  Shell("xdotool mousemove --sync " + ScreenPoint(400, 300));
  got = Collect([](const std::vector<Message>& g) {
    return !g.empty() && g.back().kind == MessageKind::MouseMove && g.back().x == 400;
  });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, MessageKind::MouseMove);
  EXPECT_EQ(got.back().y, 300);
}

TEST_F(DesktopWindow, PresentedFrameIsWhatTheWindowShows) {
  std::vector<std::uint32_t> frame(800 * 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      // Every channel varies, and the alpha is not opaque.
      frame[y * 800 + x] =
          0x40000000u | static_cast<std::uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF));
    }
  }
  ASSERT_TRUE(window_->Present(frame.data(), 800, 600, 800 * 4));
  std::vector<std::uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(window_->ReadShownFrame(shown, w, h));
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  for (std::uint32_t& p : frame) p |= 0xFF000000u;
  EXPECT_TRUE(shown == frame);

  // A smaller frame whose rows are padded: top-left, unscaled, the rest black.
  const int fw = 3, fh = 2, pitchWords = 5;
  std::vector<std::uint32_t> small(pitchWords * fh, 0xFFFFFFFFu);
  for (int y = 0; y < fh; ++y) {
    for (int x = 0; x < fw; ++x)
      small[y * pitchWords + x] = 0xFF000000u | static_cast<std::uint32_t>(0x102030 * (y * fw + x + 1));
  }
  ASSERT_TRUE(window_->Present(small.data(), fw, fh, pitchWords * 4));
  ASSERT_TRUE(window_->ReadShownFrame(shown, w, h));
  EXPECT_EQ(shown[0], 0xFF102030u);
  EXPECT_EQ(shown[2], 0xFF306090u);
  EXPECT_EQ(shown[800 + 2], small[pitchWords + 2]);
  EXPECT_EQ(shown[3], 0xFF000000u);
  EXPECT_EQ(shown[2 * 800], 0xFF000000u);
  EXPECT_EQ(shown[800 * 600 - 1], 0xFF000000u);

  EXPECT_FALSE(window_->Present(small.data(), fw, fh, fw * 4 - 1));
  EXPECT_FALSE(window_->Present(nullptr, fw, fh, fw * 4));
  EXPECT_FALSE(window_->Present(small.data(), 0, fh, fw * 4));
}

// Unmapped and mapped again, the window has lost its picture on the X server: it puts
// the last frame back itself, without a new present.
TEST_F(DesktopWindow, AWindowShownAgainShowsItsLastFrame) {
  std::vector<std::uint32_t> frame(800 * 600);
  for (int i = 0; i < 800 * 600; ++i)
    frame[i] = 0xFF000000u | (static_cast<std::uint32_t>(i) * 2654435761u >> 8);
  ASSERT_TRUE(window_->Present(frame.data(), 800, 600, 800 * 4));
  const std::string file = ::testing::TempDir() + "shown_" + std::to_string(::getpid()) + ".rgb";
  auto screen = [&] {
    Shell("import -window " + xid_ + " -depth 8 " + file);
    const std::string bytes = kvrtest::ReadFileBytes(file);
    std::remove(file.c_str());
    return bytes;
  };
  auto shows = [&](const std::string& bytes) {
    if (bytes.size() != 800u * 600u * 3u) return false;
    for (int i = 0; i < 800 * 600; ++i) {
      const std::uint32_t p = frame[i];
      if (static_cast<unsigned char>(bytes[3 * i]) != ((p >> 16) & 0xFF) ||
          static_cast<unsigned char>(bytes[3 * i + 1]) != ((p >> 8) & 0xFF) ||
          static_cast<unsigned char>(bytes[3 * i + 2]) != (p & 0xFF))
        return false;
    }
    return true;
  };
  ASSERT_TRUE(shows(screen())) << "the frame is not on the screen to begin with";
  Shell("xdotool windowunmap --sync " + xid_);
  Shell("xdotool windowmap --sync " + xid_);
  Collect([](const std::vector<Message>& got) { return Has(got, MessageKind::Paint); });
  EXPECT_TRUE(shows(screen()));
  EXPECT_FALSE(window_->LostFrame());
}

TEST_F(DesktopWindow, ATerminateRequestDestroysTheWindowOnce) {
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
  // SDL turns the signal into a request to quit; without its handler the test would end here.
  ASSERT_NE(now.sa_handler, SIG_DFL);
  ::raise(SIGTERM);
  ::raise(SIGTERM);
  auto got = Collect([](const std::vector<Message>& g) { return Has(g, MessageKind::Destroy); });
  ASSERT_TRUE(Has(got, MessageKind::Destroy));
  EXPECT_EQ(got.back().kind, MessageKind::Destroy);
  EXPECT_EQ(got.back().window, window_);
  EXPECT_FALSE(window_->Alive());
  const std::uint32_t px = 0xFF00FF00u;
  EXPECT_FALSE(window_->Present(&px, 1, 1, 4));
  EXPECT_TRUE(Shell("xdotool search --name '" + tag_ + "$'").empty());

  windows_.ShowCursor(true);
  windows_.PostQuit(0);
  Message m;
  ASSERT_TRUE(windows_.PeekMessage(m));
  EXPECT_EQ(m.kind, MessageKind::Quit);
  EXPECT_EQ(m.value, 0);
  // Nothing more for the window that is gone, however long one waits.
  got.clear();
  for (int i = 0; i < 5; ++i) {
    (void)windows_.WaitMessage(20);  // what came is taken below either way
    while (windows_.PeekMessage(m)) got.push_back(m);
  }
  EXPECT_FALSE(Has(got, MessageKind::Destroy));
}

// Run alone (as the test command runs each test), SDL's video starts here first.
TEST(DesktopDisplay, WaitsOutADisplayThatTurnsItAwayAtFirst) {
  const char* named = std::getenv("DISPLAY");
  ASSERT_NE(named, nullptr) << "no display";
  const std::string real = named;
  // A bare X server turns clients away while it starts over after its last client
  // left. SDL keeps its connection until the process ends, and so does this display.
  static auto* restarting = new kvrtest::DroppingDisplay(real, 3);
  ASSERT_FALSE(restarting->Name().empty());
  ::setenv("DISPLAY", restarting->Name().c_str(), 1);
  plat::SdlWindowSystem windows;
  EXPECT_GT(windows.DesktopRect().Width(), 0);
  // On the X server, not on a display of SDL's own that no one sees.
  EXPECT_EQ(restarting->Dropped(), 3);
  EXPECT_GT(restarting->PassedThrough(), 0);
  ::setenv("DISPLAY", real.c_str(), 1);
}

}  // namespace
