#pragma once
// The message discipline that the desktop and the scripted window systems share:
// one message per peek, a posted quit goes first, paints coalesce, and a closed
// window gets exactly one Destroy and nothing after it.
#include <deque>
#include <vector>

#include "platform/window/window.h"

namespace plat {

class QueuedWindowSystem : public WindowSystem {
 public:
  [[nodiscard]] bool PeekMessage(Message& out) override;
  [[nodiscard]] bool WaitMessage(std::uint32_t timeoutMs) override;
  void PostQuit(int exitCode) override;
  int ShowCursor(bool show) override;

 protected:
  // Moves whatever the outside world has for us into the queue.
  virtual void Pump() = 0;
  // Blocks until outside events may be there or the time is up.
  virtual void Sleep(std::uint32_t timeoutMs) = 0;
  // The window's Destroy message has been taken: its resources go now.
  virtual void Teardown(Window* window) = 0;
  virtual void SetCursorVisible(bool) {}

  // Queues a message; one for a closed window is dropped.
  void Post(const Message& m);
  // The user (or the system) closes the window: one Destroy, whatever comes after.
  void Close(Window* window);
  bool IsClosed(const Window* window) const;
  bool HasPending() const { return quitPending_ || !queue_.empty(); }

 private:
  std::deque<Message> queue_;
  std::vector<const Window*> closed_;
  bool quitPending_ = false;
  int quitCode_ = 0;
  int cursorCount_ = 0;
};

}  // namespace plat
