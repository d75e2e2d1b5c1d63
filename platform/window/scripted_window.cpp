/*
 * Windows and a message source for tests, with no display. Windows live in memory and keep their
 * presented frames; the system builds messages for the last window made and queues them through
 * the shared discipline. Sleep records each time-out and calls the test's hook, and taking a
 * Destroy marks the window dead.
 */
#include "platform/window/scripted_window.h"

namespace plat {

bool ScriptedWindow::Present(const std::uint32_t* pixels, int width, int height, int pitchBytes) {
  // Each row must hold at least width times four bytes.
  if (!alive_ || !pixels || width <= 0 || height <= 0 || pitchBytes < width * 4) return false;
  return frames_.Present(pixels, width, height, pitchBytes);
}

void ScriptedWindow::Show() {
  if (!alive_) return;
  shown_ = true;
  // PushPaint goes to the system's last window, which may not be this one.
  owner_.PushPaint();
}

WindowPlacement ScriptedWindow::Placement() {
  WindowPlacement p;
  p.outer = {spec_.x, spec_.y, spec_.x + spec_.width, spec_.y + spec_.height};
  p.clientWidth = ClientWidthFor(spec_.width);
  p.clientHeight = ClientHeightFor(spec_.height);
  p.shown = shown_ && alive_;
  return p;
}

bool ScriptedWindow::ReadShownFrame(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  if (!alive_ || frames_.Count() == 0) return false;
  pixels = frames_.Frame();
  // Sets the top byte of every pixel of the returned copy.
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  width = frames_.Width();
  height = frames_.Height();
  return true;
}

Window* ScriptedWindowSystem::CreateMainWindow(const WindowSpec& spec) {
  // A spec whose client area would be zero or less is refused, as is any creation while failCreate
  // is set.
  if (failCreate || ClientWidthFor(spec.width) <= 0 || ClientHeightFor(spec.height) <= 0) return nullptr;
  // The system owns each window, which stays in the list after destruction.
  windows_.push_back(std::make_unique<ScriptedWindow>(spec, *this));
  return windows_.back().get();
}

Message ScriptedWindowSystem::At(MessageKind kind, int x, int y) {
  Message m;
  m.kind = kind;
  m.x = x;
  m.y = y;
  return m;
}

void ScriptedWindowSystem::Push(Message m) {
  if (!m.window) m.window = Last();
  Post(m);
}

void ScriptedWindowSystem::PushMouseMove(int x, int y) { Push(At(MessageKind::MouseMove, x, y)); }

void ScriptedWindowSystem::PushMouseLeave() { Push(At(MessageKind::MouseLeave, 0, 0)); }

void ScriptedWindowSystem::PushButton(MessageKind kind, int x, int y) {
  Message m = At(kind, x, y);
  // Only the down kinds carry a held-button flag.
  if (kind == MessageKind::LeftDown) m.keyFlags = kLeftButtonHeld;
  if (kind == MessageKind::RightDown) m.keyFlags = kRightButtonHeld;
  Push(m);
}

void ScriptedWindowSystem::PushWheel(int notches, int x, int y) {
  // One message per notch, each one notch of the sign given: -3 pushes three messages of
  // -kWheelNotch, and 0 pushes none.
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
    Message m = At(MessageKind::Wheel, x, y);
    m.wheelDelta = notches < 0 ? -kWheelNotch : kWheelNotch;
    Push(m);
  }
}

void ScriptedWindowSystem::PushKey(MessageKind kind, std::uint32_t key) {
  Message m = At(kind, 0, 0);
  m.key = key;
  m.keyData = kind == MessageKind::KeyUp ? 0xC0000001u : 1u;
  Push(m);
}

void ScriptedWindowSystem::PushActivate(bool active) {
  Message m = At(MessageKind::Activate, 0, 0);
  m.value = active ? 1 : 0;
  Push(m);
}

void ScriptedWindowSystem::PushPaint() { Push(At(MessageKind::Paint, 0, 0)); }

// With no window made, Close gets null and does nothing.
void ScriptedWindowSystem::PushClose() { Close(Last()); }

// Pump does nothing here, so the only messages WaitMessage can find after sleeping are those
// onWait pushes.
void ScriptedWindowSystem::Sleep(std::uint32_t timeoutMs) {
  waits_.push_back(timeoutMs);
  if (onWait) onWait(timeoutMs);
}

void ScriptedWindowSystem::Teardown(Window* window) {
  for (auto& w : windows_) {
    // The window only turns dead; it is still Last(), and later pushes for it are dropped as
    // closed.
    if (w.get() == window) w->Destroyed();
  }
}

}  // namespace plat
