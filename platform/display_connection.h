#pragma once
// A bare X server (no desktop holding a connection to it) starts over whenever its
// last client leaves, and turns away whoever connects in that moment: Config after a
// game that has just closed, or the game's window after Config. So the display is
// opened with a few tries before a program says there is none.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace plat {

// A server that turns a client away closes the connection under it, and the client's
// next write raises SIGPIPE, which would end the program instead of letting it try
// again. While one attempt runs the signal is held on this thread and then taken back.
class ScopedHeldSigpipe {
 public:
  ScopedHeldSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~ScopedHeldSigpipe() {
    if (!sigismember(&before_, SIGPIPE)) {
      sigset_t pending;
      const timespec now{0, 0};
      while (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) &&
             sigtimedwait(&pipe_, nullptr, &now) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  ScopedHeldSigpipe(const ScopedHeldSigpipe&) = delete;
  ScopedHeldSigpipe& operator=(const ScopedHeldSigpipe&) = delete;

 private:
  sigset_t pipe_;
  sigset_t before_;
};

template <class Open>
[[nodiscard]] bool OpenDisplayWithRetries(Open open) {
  constexpr int kTries = 20;
  // Without a display named there is nothing to wait for.
  const char* display = std::getenv("DISPLAY");
  const bool named = display && *display;
  for (int i = 0;; ++i) {
    bool opened = false;
    {
      const ScopedHeldSigpipe held;
      opened = open();
    }
    if (opened) return true;
    if (!named || i + 1 >= kTries) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace plat
