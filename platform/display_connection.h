#pragma once
// A bare X server (no desktop holding a connection to it) starts over whenever its
// last client leaves, and turns away whoever connects in that moment: Config after a
// game that has just closed, or the game's window after Config. So the display is
// opened with a few tries before a program says there is none.
#include <chrono>
#include <cstdlib>
#include <thread>

namespace plat {

template <class Open>
bool OpenDisplayWithRetries(Open open) {
  constexpr int kTries = 20;
  // Without a display named there is nothing to wait for.
  const char* display = std::getenv("DISPLAY");
  const bool named = display && *display;
  for (int i = 0;; ++i) {
    if (open()) return true;
    if (!named || i + 1 >= kTries) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace plat
