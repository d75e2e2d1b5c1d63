#pragma once
// The desktop window over SDL2: a fixed-size window whose frames are copied into its own
// surface, and SDL's events turned into the window's messages.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/queued_window_system.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace plat {

class SdlWindowSystem;

class SdlWindow final : public Window {
 public:
  SdlWindow(SdlWindowSystem& owner, SDL_Window* window);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  [[nodiscard]] bool Present(const std::uint32_t* pixels, int width, int height, int pitchBytes) override;
  void Show() override;
  WindowPlacement Placement() override;
  bool Alive() const override { return window_ != nullptr; }
  [[nodiscard]] bool ReadShownFrame(std::vector<std::uint32_t>& pixels, int& width, int& height) override;
  bool LostFrame() const override { return lost_; }
  // Puts the last frame on the screen again (uncovered, restored), from the window's
  // surface; when that is gone, the next present brings it back.
  void Refresh();
  void SurfaceLost() { lost_ = presented_; }

  std::uint32_t Id() const { return id_; }
  SDL_Window* Native() const { return window_; }
  void Teardown();

 private:
  SdlWindowSystem& owner_;
  SDL_Window* window_;
  bool presented_ = false;
  bool lost_ = false;
  SDL_Surface* shown_ = nullptr;  // the surface the last frame went into
  std::uint32_t id_ = 0;
};

class SdlWindowSystem final : public QueuedWindowSystem {
 public:
  SdlWindowSystem() = default;
  ~SdlWindowSystem() override;
  SdlWindowSystem(const SdlWindowSystem&) = delete;
  SdlWindowSystem& operator=(const SdlWindowSystem&) = delete;

  Rect DesktopRect() override;
  Rect ShownWindowsRect() override;
  Window* CreateMainWindow(const WindowSpec& spec) override;
  void QueuePaint(SdlWindow* window);

 protected:
  void Pump() override;
  void Sleep(std::uint32_t timeoutMs) override;
  void Teardown(Window* window) override;
  void SetCursorVisible(bool visible) override;

 private:
  [[nodiscard]] bool Start();
  void Translate(const SDL_Event& e);
  SdlWindow* Find(std::uint32_t id);
  void PostMouse(SdlWindow* w, Message m);
  std::uint32_t HeldFlags() const;

  bool started_ = false;
  bool failed_ = false;
  int displayFd_ = -1;         // the X connection, to wait on; -1 elsewhere
  std::uint32_t buttons_ = 0;  // mouse buttons held, as KeyFlag bits
  std::vector<std::unique_ptr<SdlWindow>> windows_;
};

}  // namespace plat
