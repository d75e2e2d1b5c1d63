#pragma once
// Windows in memory and a queue that the test fills: what the window procedure
// and the main loop do can be driven without a display.
#include <functional>
#include <memory>
#include <vector>

#include "platform/window/queued_window_system.h"

namespace plat {

class ScriptedWindowSystem;

class ScriptedWindow final : public Window {
 public:
  ScriptedWindow(const WindowSpec& spec, ScriptedWindowSystem& owner) : spec_(spec), owner_(owner) {}
  [[nodiscard]] bool Present(const std::uint32_t* pixels, int width, int height, int pitchBytes) override;
  void Show() override;
  WindowPlacement Placement() override;
  bool Alive() const override { return alive_; }
  [[nodiscard]] bool ReadShownFrame(std::vector<std::uint32_t>& pixels, int& width, int& height) override;

  const WindowSpec& Spec() const { return spec_; }
  const FrameKeeper& Frames() const { return frames_; }
  void Destroyed() { alive_ = false; }

 private:
  WindowSpec spec_;
  ScriptedWindowSystem& owner_;
  FrameKeeper frames_;
  bool shown_ = false;
  bool alive_ = true;
};

class ScriptedWindowSystem final : public QueuedWindowSystem {
 public:
  Rect DesktopRect() override { return desktop; }
  Window* CreateMainWindow(const WindowSpec& spec) override;

  // The window the Push helpers address: the last one made.
  ScriptedWindow* Last() { return windows_.empty() ? nullptr : windows_.back().get(); }
  std::size_t WindowCount() const { return windows_.size(); }

  void Push(Message m);  // m.window defaults to Last()
  void PushMouseMove(int x, int y);
  void PushMouseLeave();
  void PushButton(MessageKind kind, int x, int y);
  void PushWheel(int notches, int x = 0, int y = 0);  // one message per notch
  void PushKey(MessageKind kind, std::uint32_t key);
  void PushActivate(bool active);
  void PushPaint();
  void PushClose();  // the close box: Destroy follows, once

  bool CursorVisible() const { return cursorVisible_; }
  // Every time-out the loop slept for, in order.
  const std::vector<std::uint32_t>& Waits() const { return waits_; }

  Rect desktop{0, 0, 1024, 768};
  bool failCreate = false;
  // Runs instead of sleeping: a test advances its clock or pushes messages here.
  std::function<void(std::uint32_t timeoutMs)> onWait;

 protected:
  void Pump() override {}
  void Sleep(std::uint32_t timeoutMs) override;
  void Teardown(Window* window) override;
  void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }

 private:
  Message At(MessageKind kind, int x, int y);

  std::vector<std::unique_ptr<ScriptedWindow>> windows_;
  std::vector<std::uint32_t> waits_;
  bool cursorVisible_ = true;
};

}  // namespace plat
