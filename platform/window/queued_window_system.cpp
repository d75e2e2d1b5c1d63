/*
 * Implements the shared message queue on top of three hooks a subclass gives: Pump fills the
 * queue, Sleep waits, and Teardown frees a window once its Destroy has been read. A quit is held
 * in a flag apart from the queue, so it goes out ahead of queued messages.
 */
#include "platform/window/queued_window_system.h"

#include <algorithm>

namespace plat {

bool QueuedWindowSystem::PeekMessage(Message& out) {
  // While a quit waits, outside events are not pulled in yet.
  if (!quitPending_) Pump();
  if (quitPending_) {
    quitPending_ = false;
    out = Message{};
    out.kind = MessageKind::Quit;
    out.value = quitCode_;
    return true;
  }
  if (queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  // Resources go only when Destroy is taken, not when Close queues it.
  if (out.kind == MessageKind::Destroy) Teardown(out.window);
  return true;
}

bool QueuedWindowSystem::WaitMessage(std::uint32_t timeoutMs) {
  Pump();
  if (HasPending()) return true;
  // Sleeps at most once, and only when nothing is pending.
  if (timeoutMs > 0) {
    Sleep(timeoutMs);
    Pump();
  }
  return HasPending();
}

void QueuedWindowSystem::PostQuit(int exitCode) {
  quitPending_ = true;
  quitCode_ = exitCode;
}

// Visible while the count is 0 or more: hide, hide, show leaves -1 and still hidden; one more show
// reaches 0 and turns it on. The hook runs only when visibility flips.
int QueuedWindowSystem::ShowCursor(bool show) {
  const bool wasVisible = cursorCount_ >= 0;
  cursorCount_ += show ? 1 : -1;
  const bool visible = cursorCount_ >= 0;
  if (visible != wasVisible) SetCursorVisible(visible);
  return cursorCount_;
}

void QueuedWindowSystem::Post(const Message& m) {
  if (m.window && IsClosed(m.window)) return;
  if (m.kind == MessageKind::Paint) {
    // One paint stands for all the exposures that came before it was handled.
    for (const Message& q : queue_) {
      if (q.kind == MessageKind::Paint && q.window == m.window) return;
    }
  }
  queue_.push_back(m);
}

void QueuedWindowSystem::Close(Window* window) {
  if (!window || IsClosed(window)) return;
  Message m;
  m.kind = MessageKind::Destroy;
  m.window = window;
  // Goes straight to the queue, since Post would drop it once the window is marked closed below.
  queue_.push_back(m);
  closed_.push_back(window);
}

bool QueuedWindowSystem::IsClosed(const Window* window) const {
  return std::find(closed_.begin(), closed_.end(), window) != closed_.end();
}

}  // namespace plat
