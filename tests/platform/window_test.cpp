/*
 * Tests the window layer through ScriptedWindowSystem, whose Push calls queue messages that
 * PeekMessage hands out one at a time. The tests pin the queue's rules: a paint is dropped while
 * another waits, a quit jumps ahead, a close yields a single destroy, and WaitMessage records a
 * sleep only for an empty queue and a non-zero time-out. Frame metrics convert outer sizes to
 * client sizes, and Present keeps the last frame for ReadShownFrame.
 */
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include "platform/window/scripted_window.h"

namespace {

using plat::Message;
using plat::MessageKind;

// Takes every waiting message in order until PeekMessage reports the queue empty.
std::vector<Message> Drain(plat::WindowSystem& ws) {
  std::vector<Message> out;
  Message m;
  while (ws.PeekMessage(m)) out.push_back(m);
  return out;
}

// The outer width adds border and edge on both sides, and the height also adds a caption;
// ClientWidthFor and ClientHeightFor must undo exactly this. A 4 by 4 outer size leaves no client
// area, so creation fails as it does under failCreate.
TEST(WindowFrame, OuterSizeFromTheFrameMetricsGivesTheWholeClientArea) {
  using plat::FrameMetric;
  using plat::GetFrameMetric;
  const int width =
      800 + 2 * (GetFrameMetric(FrameMetric::BorderWidth) + GetFrameMetric(FrameMetric::EdgeWidth));
  const int height =
      600 + GetFrameMetric(FrameMetric::CaptionHeight) +
      2 * (GetFrameMetric(FrameMetric::BorderHeight) + GetFrameMetric(FrameMetric::EdgeHeight));
  EXPECT_EQ(plat::ClientWidthFor(width), 800);
  EXPECT_EQ(plat::ClientHeightFor(height), 600);

  plat::ScriptedWindowSystem ws;
  plat::Window* w = ws.CreateMainWindow({"t", 109, 72, width, height, false});
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->Placement().shown);
  w->Show();
  const plat::WindowPlacement p = w->Placement();
  EXPECT_TRUE(p.shown);
  EXPECT_EQ(p.clientWidth, 800);
  EXPECT_EQ(p.clientHeight, 600);
  EXPECT_EQ(p.outer.left, 109);
  EXPECT_EQ(p.outer.Width(), width);

  ws.failCreate = true;
  EXPECT_EQ(ws.CreateMainWindow({"t", 0, 0, width, height, false}), nullptr);
  ws.failCreate = false;
  EXPECT_EQ(ws.CreateMainWindow({"t", 0, 0, 4, 4, false}), nullptr);  // no client area left
}

// Show queues a paint, and both later PushPaint calls are dropped while it waits. A wheel of -2
// notches arrives as two Wheel messages of one negative notch each.
TEST(WindowQueue, MessagesComeOneAtATimeInOrderAndPaintsCoalesce) {
  plat::ScriptedWindowSystem ws;
  plat::Window* w = ws.CreateMainWindow({"t", 0, 0, 806, 625, false});
  w->Show();  // queues the first paint
  ws.PushPaint();
  ws.PushMouseMove(10, 20);
  ws.PushButton(MessageKind::LeftDown, 10, 20);
  ws.PushWheel(-2, 5, 6);
  ws.PushPaint();  // the first paint is still waiting: no second one
  ws.PushActivate(true);

  Message m;
  ASSERT_TRUE(ws.PeekMessage(m));
  EXPECT_EQ(m.kind, MessageKind::Paint);
  EXPECT_EQ(m.window, w);
  const std::vector<Message> rest = Drain(ws);
  ASSERT_EQ(rest.size(), 5u);
  EXPECT_EQ(rest[0].kind, MessageKind::MouseMove);
  EXPECT_EQ(rest[0].x, 10);
  EXPECT_EQ(rest[0].y, 20);
  EXPECT_EQ(rest[1].kind, MessageKind::LeftDown);
  EXPECT_EQ(rest[1].keyFlags, plat::kLeftButtonHeld);
  for (int i : {2, 3}) {
    EXPECT_EQ(rest[i].kind, MessageKind::Wheel);
    EXPECT_EQ(rest[i].wheelDelta, -plat::kWheelNotch);
  }
  EXPECT_EQ(rest[4].kind, MessageKind::Activate);
  EXPECT_EQ(rest[4].value, 1);

  // Once the paint has been taken, a new exposure paints again.
  ws.PushPaint();
  EXPECT_EQ(Drain(ws).size(), 1u);
}

// WaitMessage finds the quit without sleeping, so Waits stays empty; the two moves then follow in
// push order.
TEST(WindowQueue, AQuitGoesBeforeEverythingThatWaits) {
  plat::ScriptedWindowSystem ws;
  ws.CreateMainWindow({"t", 0, 0, 806, 625, false});
  ws.PushMouseMove(1, 1);
  ws.PushMouseMove(2, 2);
  ws.PostQuit(7);
  EXPECT_TRUE(ws.WaitMessage(33));
  EXPECT_TRUE(ws.Waits().empty());

  Message m;
  ASSERT_TRUE(ws.PeekMessage(m));
  EXPECT_EQ(m.kind, MessageKind::Quit);
  EXPECT_EQ(m.value, 7);
  EXPECT_EQ(m.window, nullptr);
  // The quit is taken once; what waited comes after it.
  const std::vector<Message> rest = Drain(ws);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].x, 1);
}

// The second close and everything pushed after the first close add nothing, leaving paint, move
// and one destroy. After the destroy is taken, the window object remains but is not alive, hides,
// refuses Present and drops new messages. A quit still arrives because it names no window.
TEST(WindowQueue, CloseLeadsToOneDestroyAndNothingAfterIt) {
  plat::ScriptedWindowSystem ws;
  plat::Window* w = ws.CreateMainWindow({"t", 0, 0, 806, 625, false});
  w->Show();
  ws.PushMouseMove(3, 4);
  ws.PushClose();
  ws.PushClose();
  ws.PushMouseMove(5, 6);  // the window is going: dropped
  ws.PushPaint();

  const std::uint32_t px = 0xFF123456u;
  EXPECT_TRUE(w->Present(&px, 1, 1, 4));
  std::vector<Message> got = Drain(ws);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, MessageKind::Paint);
  EXPECT_EQ(got[1].kind, MessageKind::MouseMove);
  EXPECT_EQ(got[2].kind, MessageKind::Destroy);
  EXPECT_EQ(got[2].window, w);

  // Taking the destroy ended the window: it stays a valid object that shows nothing.
  EXPECT_FALSE(w->Alive());
  EXPECT_FALSE(w->Placement().shown);
  EXPECT_FALSE(w->Present(&px, 1, 1, 4));
  ws.PushClose();
  ws.PushMouseMove(1, 1);
  EXPECT_TRUE(Drain(ws).empty());

  // The window procedure's answer to the destroy: the cursor shows, the quit follows.
  EXPECT_EQ(ws.ShowCursor(true), 1);
  ws.PostQuit(0);
  got = Drain(ws);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, MessageKind::Quit);
  EXPECT_EQ(got[0].value, 0);
}

// A zero time-out returns at once with no recorded sleep. onWait runs during a recorded sleep and
// may queue messages, so the first 13 ms wait returns true. The second returns without sleeping,
// which leaves Waits as {20, 13}.
TEST(WindowQueue, WaitingSleepsOnlyWhenTheQueueIsEmpty) {
  plat::ScriptedWindowSystem ws;
  ws.CreateMainWindow({"t", 0, 0, 806, 625, false});
  EXPECT_FALSE(ws.WaitMessage(0));  // a zero time-out does not sleep
  EXPECT_TRUE(ws.Waits().empty());
  EXPECT_FALSE(ws.WaitMessage(20));
  ws.onWait = [&](std::uint32_t) { ws.PushMouseMove(9, 9); };
  EXPECT_TRUE(ws.WaitMessage(13));
  EXPECT_TRUE(ws.WaitMessage(13));  // the message is still there: no sleep
  EXPECT_EQ(ws.Waits(), (std::vector<std::uint32_t>{20, 13}));
  EXPECT_EQ(Drain(ws).size(), 1u);
}

// ShowCursor moves a counter and returns it, and the cursor shows only at zero or above, so two
// hides need two shows.
TEST(WindowQueue, CursorShowsWhileItsCountIsNotNegative) {
  plat::ScriptedWindowSystem ws;
  EXPECT_EQ(ws.ShowCursor(false), -1);
  EXPECT_FALSE(ws.CursorVisible());
  EXPECT_EQ(ws.ShowCursor(false), -2);
  EXPECT_EQ(ws.ShowCursor(true), -1);
  EXPECT_FALSE(ws.CursorVisible());
  EXPECT_EQ(ws.ShowCursor(true), 0);
  EXPECT_TRUE(ws.CursorVisible());
}

// Pitch is in bytes: 12 spans three words, so each row's third word is skipped, and 4 is less than
// a two-pixel row's 8 bytes. The kept frame drops that padding and forces every alpha byte to FF.
TEST(WindowQueue, ScriptedWindowKeepsThePresentedFrame) {
  plat::ScriptedWindowSystem ws;
  plat::Window* w = ws.CreateMainWindow({"t", 0, 0, 806, 625, false});
  std::vector<std::uint32_t> out;
  int width = 0, height = 0;
  EXPECT_FALSE(w->ReadShownFrame(out, width, height));  // nothing shown yet
  // Two rows of two pixels, rows three words apart.
  const std::uint32_t frame[] = {0x00010203u, 0x80040506u, 0xDEADBEEFu,
                                 0x7F070809u, 0xFF0A0B0Cu, 0xDEADBEEFu};
  EXPECT_FALSE(w->Present(frame, 2, 2, 4));  // pitch shorter than a row
  ASSERT_TRUE(w->Present(frame, 2, 2, 12));
  ASSERT_TRUE(w->ReadShownFrame(out, width, height));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu}));
}

// The default system from GetWindows creates ScriptedWindow objects.
TEST(WindowQueue, DefaultSlotIsInMemory) {
  plat::Window* w = plat::GetWindows().CreateMainWindow({"t", 0, 0, 806, 625, false});
  ASSERT_NE(w, nullptr);
  EXPECT_NE(dynamic_cast<plat::ScriptedWindow*>(w), nullptr);
}

}  // namespace
