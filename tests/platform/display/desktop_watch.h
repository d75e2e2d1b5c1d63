#pragma once
// What the X server shows, read through xdotool as a user's tools would: where a
// window is, and which window takes the keys typed now.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/window/window.h"
#include "tests/support/private_display.h"

namespace kvrtest {

// The screen of the test programs that show desktop windows themselves.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// One server for the program, made the program's display: SDL and GTK stay on the
// display they first opened.
inline PrivateDisplay& OwnDisplay() {
  static PrivateDisplay display(kScreenWidth, kScreenHeight);
  static const bool set = !display.Name().empty() && ::setenv("DISPLAY", display.Name().c_str(), 1) == 0;
  (void)set;
  return display;
}

// Waits are counted in polls, never measured: 600 polls is a generous bound.
constexpr int kWatchPolls = 600;

inline void WatchPause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Quiet: xdotool complains while it waits for a window.
inline std::string QuietShell(const std::string& command) { return Shell(command + " 2>/dev/null"); }

// The id of the shown window with exactly this title, or "" when none comes up.
inline std::string WaitForTitle(const std::string& title, int polls = kWatchPolls) {
  for (int i = 0; i < polls; ++i) {
    const std::string id = QuietShell("xdotool search --onlyvisible --name '^" + title + "$' | head -n 1");
    if (!id.empty()) return id;
    WatchPause();
  }
  return "";
}

inline bool WaitUntilNoTitle(const std::string& title, int polls) {
  for (int i = 0; i < polls; ++i) {
    if (QuietShell("xdotool search --onlyvisible --name '^" + title + "$'").empty()) return true;
    WatchPause();
  }
  return false;
}

struct WindowBox {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;
  int CentreX() const { return x + width / 2; }
  int CentreY() const { return y + height / 2; }
};

inline WindowBox WindowGeometry(const std::string& id) {
  WindowBox box;
  const std::string g = QuietShell("xdotool getwindowgeometry " + id);
  const std::size_t at = g.find("Position: "), size = g.find("Geometry: ");
  box.found = at != std::string::npos && size != std::string::npos &&
              std::sscanf(g.c_str() + at, "Position: %d,%d", &box.x, &box.y) == 2 &&
              std::sscanf(g.c_str() + size, "Geometry: %dx%d", &box.width, &box.height) == 2;
  return box;
}

// The window that has the X input focus, "" when the focus follows the pointer.
inline std::string FocusedWindow() { return QuietShell("xdotool getwindowfocus"); }

// Shows the program's window and takes its messages until it is on the screen.
inline void ShowAndWait(plat::WindowSystem& windows, plat::Window& window) {
  window.Show();
  plat::Message m;
  for (int i = 0; i < kWatchPolls && !window.Placement().shown; ++i) {
    windows.WaitMessage(50);
    while (windows.PeekMessage(m)) {
    }
  }
}

// A window of the game's outer size centred on a screen of this size, shown, or
// null when none can be made.
inline plat::Window* ShowGameWindow(plat::WindowSystem& windows, const std::string& title, int screenWidth,
                                    int screenHeight) {
  plat::WindowSpec spec;
  spec.title = title;
  spec.width = 806;
  spec.height = 628;
  spec.x = (screenWidth - spec.width) / 2;
  spec.y = (screenHeight - spec.height) / 2;
  plat::Window* window = windows.CreateMainWindow(spec);
  if (window) ShowAndWait(windows, *window);
  return window;
}

}  // namespace kvrtest
