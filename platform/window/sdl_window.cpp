#include "platform/window/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/display_connection.h"
#include "platform/native_failure.h"
#include "platform/text.h"

namespace plat {
namespace {

int FrameLeft() { return GetFrameMetric(FrameMetric::BorderWidth) + GetFrameMetric(FrameMetric::EdgeWidth); }
int FrameBottom() {
  return GetFrameMetric(FrameMetric::BorderHeight) + GetFrameMetric(FrameMetric::EdgeHeight);
}
int FrameTop() {
  return GetFrameMetric(FrameMetric::CaptionHeight) + GetFrameMetric(FrameMetric::BorderHeight) +
         GetFrameMetric(FrameMetric::EdgeHeight);
}

std::uint32_t VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<std::uint32_t>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<std::uint32_t>(k);
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<std::uint32_t>(0x70 + (k - SDLK_F1));
  switch (k) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    default: return 0;
  }
}

// False, having said which call failed and SDL's reason (once per call).
bool SdlFailed(const char* call) {
  ReportNativeFailure(call, SDL_GetError());
  return false;
}

std::uint32_t ButtonFlag(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kLeftButtonHeld;
    case SDL_BUTTON_RIGHT: return kRightButtonHeld;
    case SDL_BUTTON_MIDDLE: return kMiddleButtonHeld;
    default: return 0;
  }
}

}  // namespace

SdlWindow::SdlWindow(SdlWindowSystem& owner, SDL_Window* window)
    : owner_(owner), window_(window), id_(SDL_GetWindowID(window)) {}

SdlWindow::~SdlWindow() { Teardown(); }

void SdlWindow::Teardown() {
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  presented_ = false;
  lost_ = false;
  shown_ = nullptr;
}

void SdlWindow::Show() {
  if (!window_) return;
  SDL_ShowWindow(window_);
  owner_.QueuePaint(this);
}

WindowPlacement SdlWindow::Placement() {
  WindowPlacement p;
  if (!window_) return p;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &p.clientWidth, &p.clientHeight);
  p.outer = {x - FrameLeft(), y - FrameTop(), x + p.clientWidth + FrameLeft(),
             y + p.clientHeight + FrameBottom()};
  p.shown = (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
  return p;
}

bool SdlWindow::Present(const std::uint32_t* pixels, int width, int height, int pitchBytes) {
  if (!window_ || !pixels || width <= 0 || height <= 0 || pitchBytes < width * 4) return false;
  // The frame is drawn in memory already: one copy into the window's own surface, which
  // costs less than a streaming texture through a renderer, needs no graphics driver, and
  // keeps exactly what was shown. A resize hands out a new surface.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return SdlFailed("SDL_GetWindowSurface");
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SdlFailed("SDL_LockSurface");
  // Drawn at its own size from the top-left corner, never scaled, the rest black.
  const int w = std::min(width, surface->w), h = std::min(height, surface->h);
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  // A margin left unpainted is no reason to keep the frame from the screen.
  if ((w < surface->w || h < surface->h) && SDL_FillRect(surface, nullptr, black) != 0)
    SdlFailed("SDL_FillRect");
  const bool same = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                    surface->format->format == SDL_PIXELFORMAT_RGB888;
  bool copied = true;
  if (same) {
    for (int y = 0; y < h; ++y)
      std::memcpy(
          static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
          reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitchBytes,
          static_cast<std::size_t>(w) * 4);
  } else {
    copied = SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, pitchBytes, surface->format->format,
                               surface->pixels, surface->pitch) == 0 ||
             SdlFailed("SDL_ConvertPixels");
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!copied) return false;
  if (SDL_UpdateWindowSurface(window_) != 0) return SdlFailed("SDL_UpdateWindowSurface");
  presented_ = true;
  lost_ = false;
  shown_ = surface;
  return true;
}

void SdlWindow::Refresh() {
  if (!window_ || !presented_ || lost_) return;
  // The surface keeps the frame: the game need not draw it again, nor even know.
  if (SDL_GetWindowSurface(window_) != shown_) {
    lost_ = true;
  } else if (SDL_UpdateWindowSurface(window_) != 0) {
    lost_ = !SdlFailed("SDL_UpdateWindowSurface");
  }
}

bool SdlWindow::ReadShownFrame(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  if (!window_ || !presented_) return false;
  // The window surface keeps the last frame put on the screen.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return SdlFailed("SDL_GetWindowSurface");
  if (surface->w <= 0 || surface->h <= 0) return false;
  width = surface->w;
  height = surface->h;
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SdlFailed("SDL_LockSurface");
  const bool read = SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                      SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0 ||
                    SdlFailed("SDL_ConvertPixels");
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!read) return false;
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  return true;
}

SdlWindowSystem::~SdlWindowSystem() {
  // The windows go; SDL's video stays up until the process ends. Stopping it
  // unloads the X libraries while they still hold their per-display records.
  windows_.clear();
}

bool SdlWindowSystem::Start() {
  if (started_) return true;
  if (failed_) return false;
  // Like a plain desktop window: no pointer capture while a button is held, and
  // the screen saver is left alone.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's surface as a plain shared image. Asked to accelerate it, SDL backs it with
  // a renderer, which on a display without a GPU is a software GL with a pool of threads of
  // its own: several times the processor time for the same copy. The environment variable
  // of the same name still decides, as SDL's hints go.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // With an X display named, the window belongs there: turned away, SDL would fall
  // back to its offscreen driver and the game would run where no one sees it.
  const char* display = std::getenv("DISPLAY");
  if (display && *display && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (!OpenDisplayWithRetries([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; })) {
    SdlFailed("SDL_InitSubSystem(SDL_INIT_VIDEO)");
    failed_ = true;
    return false;
  }
  started_ = true;
  return true;
}

Rect SdlWindowSystem::DesktopRect() {
  SDL_Rect r{0, 0, 0, 0};
  if (!Start()) return {};
  if (SDL_GetDisplayBounds(0, &r) != 0) {
    SdlFailed("SDL_GetDisplayBounds");
    return {};
  }
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

Rect SdlWindowSystem::ShownWindowsRect() {
  Rect all;
  bool any = false;
  for (auto& w : windows_) {
    if (!w->Alive()) continue;
    const WindowPlacement p = w->Placement();
    if (!p.shown) continue;
    if (!any) {
      all = p.outer;
      any = true;
      continue;
    }
    all = {std::min(all.left, p.outer.left), std::min(all.top, p.outer.top),
           std::max(all.right, p.outer.right), std::max(all.bottom, p.outer.bottom)};
  }
  return all;
}

Window* SdlWindowSystem::CreateMainWindow(const WindowSpec& spec) {
  const int cw = ClientWidthFor(spec.width), ch = ClientHeightFor(spec.height);
  if (cw <= 0 || ch <= 0 || !Start()) return nullptr;
  const Uint32 flags = SDL_WINDOW_HIDDEN | (spec.resizable ? SDL_WINDOW_RESIZABLE : 0);
  SDL_Window* w = SDL_CreateWindow(Cp932ToUtf8(spec.title).c_str(), spec.x + FrameLeft(), spec.y + FrameTop(),
                                   cw, ch, flags);
  if (!w) {
    SdlFailed("SDL_CreateWindow");
    return nullptr;
  }
  if (const IconImage* icon = LargestIconImage(spec.icon)) {
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon->pixels), icon->width,
                                           icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (picture) {
      SDL_SetWindowIcon(w, picture);
      SDL_FreeSurface(picture);
    } else {
      SdlFailed("SDL_CreateRGBSurfaceWithFormatFrom");
    }
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (displayFd_ < 0 && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11)
    displayFd_ = ConnectionNumber(info.info.x11.display);
  windows_.push_back(std::make_unique<SdlWindow>(*this, w));
  return windows_.back().get();
}

void SdlWindowSystem::QueuePaint(SdlWindow* window) {
  Message m;
  m.kind = MessageKind::Paint;
  m.window = window;
  Post(m);
}

void SdlWindowSystem::Pump() {
  if (!started_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
}

void SdlWindowSystem::Sleep(std::uint32_t timeoutMs) {
  if (!started_) {
    SDL_Delay(timeoutMs);
    return;
  }
  const int ms = static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF));
  if (displayFd_ < 0) {
    SDL_WaitEventTimeout(nullptr, ms);
    return;
  }
  // SDL's own wait looks for events every millisecond here: a thousand wake-ups a second
  // for a game that sleeps 33 ms at a time. Pumping hands the display's requests to the
  // server and its queued events to SDL, so the connection is quiet until something comes.
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  pollfd display{displayFd_, POLLIN, 0};
  ::poll(&display, 1, ms);
}

void SdlWindowSystem::Teardown(Window* window) {
  for (auto& w : windows_) {
    if (w.get() == window) w->Teardown();
  }
}

void SdlWindowSystem::SetCursorVisible(bool visible) {
  if (started_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

SdlWindow* SdlWindowSystem::Find(std::uint32_t id) {
  for (auto& w : windows_) {
    if (w->Alive() && w->Id() == id) return w.get();
  }
  return nullptr;
}

std::uint32_t SdlWindowSystem::HeldFlags() const {
  std::uint32_t flags = buttons_;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) flags |= kShiftHeld;
  if (mod & KMOD_CTRL) flags |= kControlHeld;
  return flags;
}

void SdlWindowSystem::PostMouse(SdlWindow* w, Message m) {
  if (!w) return;
  // Inside the client area, as a desktop window receives its mouse messages.
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w->Native(), &cw, &ch);
  m.x = std::clamp(m.x, 0, std::max(cw - 1, 0));
  m.y = std::clamp(m.y, 0, std::max(ch - 1, 0));
  m.window = w;
  m.keyFlags = HeldFlags();
  Post(m);
}

void SdlWindowSystem::Translate(const SDL_Event& e) {
  Message m;
  switch (e.type) {
    case SDL_QUIT:
      // A request to end the program (the last window closed, or a terminate signal).
      for (auto& w : windows_) {
        if (w->Alive()) Close(w.get());
      }
      break;
    case SDL_WINDOWEVENT: {
      SdlWindow* w = Find(e.window.windowID);
      if (!w) break;
      m.window = w;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Close(w); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: w->SurfaceLost(); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: w->Refresh(); break;
        case SDL_WINDOWEVENT_EXPOSED:
          w->Refresh();
          m.kind = MessageKind::Paint;
          Post(m);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          m.kind = MessageKind::MouseLeave;
          Post(m);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          m.kind = MessageKind::Activate;
          m.value = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
          Post(m);
          break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      m.kind = MessageKind::MouseMove;
      m.x = e.motion.x;
      m.y = e.motion.y;
      PostMouse(Find(e.motion.windowID), m);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (down) {
        buttons_ |= ButtonFlag(e.button.button);
      } else {
        buttons_ &= ~ButtonFlag(e.button.button);
      }
      if (e.button.button == SDL_BUTTON_LEFT) {
        m.kind = down ? MessageKind::LeftDown : MessageKind::LeftUp;
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        m.kind = down ? MessageKind::RightDown : MessageKind::RightUp;
      } else {
        break;  // other buttons have no message of their own
      }
      m.x = e.button.x;
      m.y = e.button.y;
      PostMouse(Find(e.button.windowID), m);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      m.kind = MessageKind::Wheel;
      m.wheelDelta = notches < 0 ? -kWheelNotch : kWheelNotch;
      m.x = e.wheel.mouseX;
      m.y = e.wheel.mouseY;
      SdlWindow* w = Find(e.wheel.windowID);
      // One message per notch: a receiver may compare the delta with exactly one notch.
      for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) PostMouse(w, m);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      m.kind = down ? MessageKind::KeyDown : MessageKind::KeyUp;
      m.window = Find(e.key.windowID);
      if (!m.window) break;
      m.key = VirtualKey(e.key.keysym.sym);
      m.keyData = 1u | ((down ? e.key.repeat != 0 : true) ? 0x40000000u : 0u) | (down ? 0u : 0x80000000u);
      Post(m);
      break;
    }
    default: break;
  }
}

}  // namespace plat
