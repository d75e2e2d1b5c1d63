#pragma once
// The game's one top-level window and the message queue that feeds it.
// Messages carry what the window procedure routes: mouse input in client
// coordinates, wheel notches, keys, activation, paint, destroy and quit.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/present_target.h"
#include "platform/service.h"
#include "platform/window/window_icon.h"

namespace plat {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Parts of the window frame, in pixels. The outer size a caller computes from
// these, less the same frame, is the client area it gets.
enum class FrameMetric { BorderWidth, BorderHeight, EdgeWidth, EdgeHeight, CaptionHeight };
int GetFrameMetric(FrameMetric m);
int ClientWidthFor(int outerWidth);
int ClientHeightFor(int outerHeight);

enum class MessageKind : std::uint8_t {
  MouseMove,
  MouseLeave,  // the pointer left the client area; the next MouseMove is inside again
  LeftDown,
  LeftUp,
  RightDown,
  RightUp,
  Wheel,
  KeyDown,
  KeyUp,
  Activate,
  Paint,
  Destroy,
  Quit,
};

// Bits of Message::keyFlags: mouse buttons and modifier keys held.
enum KeyFlag : std::uint32_t {
  kLeftButtonHeld = 0x01,
  kRightButtonHeld = 0x02,
  kShiftHeld = 0x04,
  kControlHeld = 0x08,
  kMiddleButtonHeld = 0x10,
};

// One wheel notch away from the user.
constexpr int kWheelNotch = 120;

class Window;

struct Message {
  MessageKind kind = MessageKind::Paint;
  Window* window = nullptr;    // null for Quit
  int x = 0, y = 0;            // mouse and wheel: client coordinates, inside the client area
  int wheelDelta = 0;          // Wheel: +kWheelNotch or -kWheelNotch, one message per notch
  std::uint32_t keyFlags = 0;  // mouse and wheel: KeyFlag bits
  std::uint32_t key = 0;       // KeyDown/KeyUp: virtual key code (letters and digits as their
                               // upper-case ASCII code), 0 for keys without one
  std::uint32_t keyData = 0;   // KeyDown/KeyUp: repeat count 1; bit 30 key was down; bit 31 released
  std::int64_t value = 0;      // Activate: 1 gained, 0 lost; Quit: the exit code
};

// Outer rectangle on the desktop and the size of the client area.
struct WindowPlacement {
  Rect outer;
  int clientWidth = 0, clientHeight = 0;
  bool shown = false;
};

struct WindowSpec {
  std::string title;          // code page 932
  int x = 0, y = 0;           // outer top-left on the desktop
  int width = 0, height = 0;  // outer size
  bool resizable = false;
  const IconGroup* icon = nullptr;  // the window's icon; null keeps the system's
};

// A window shows the frames presented to it. After its Destroy message has
// been taken from the queue the window is gone: the object stays valid, but
// presents fail and no more messages come for it.
class Window : public PresentTarget {
 public:
  // Shows the window and queues its first paint.
  virtual void Show() = 0;
  virtual WindowPlacement Placement() = 0;
  virtual bool Alive() const = 0;
  // The frame as the window shows it, client-sized, A8R8G8B8 with opaque alpha.
  [[nodiscard]] virtual bool ReadShownFrame(std::vector<std::uint32_t>& pixels, int& width, int& height) = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual Rect DesktopRect() = 0;
  // The outer rectangle around every shown window of the program; empty when none is shown.
  virtual Rect ShownWindowsRect() { return {}; }
  // Null when no window can be made. The system owns the window until it is destroyed.
  virtual Window* CreateMainWindow(const WindowSpec& spec) = 0;
  // Removes the next message; false when the queue is empty. Once a quit is
  // posted, the quit message is the next one taken.
  [[nodiscard]] virtual bool PeekMessage(Message& out) = 0;
  // Sleeps until a message waits or the time is up; true when a message waits.
  [[nodiscard]] virtual bool WaitMessage(std::uint32_t timeoutMs) = 0;
  virtual void PostQuit(int exitCode) = 0;
  // Raises or lowers the cursor's show count; the cursor shows while it is 0 or more.
  // Returns the new count.
  virtual int ShowCursor(bool show) = 0;
};

template <>
WindowSystem& ServiceSlot<WindowSystem>::Default();

inline WindowSystem& GetWindows() { return ServiceSlot<WindowSystem>::Get(); }
using ScopedWindows = ScopedService<WindowSystem>;

}  // namespace plat
