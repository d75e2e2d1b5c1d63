// Opening the display while the server turns clients away: a connection closed under
// the client makes its next write raise SIGPIPE, which must cost one try, not the program.
#include "platform/display_connection.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A write into a pipe whose reader is gone, as Xlib writes into a dropped connection.
bool WriteIntoAClosedConnection() {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  ::close(ends[0]);
  const char setup = 'l';
  const bool written = ::write(ends[1], &setup, 1) == 1;
  ::close(ends[1]);
  return written;
}

bool SigpipeHeldOrPending() {
  sigset_t mask, pending;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  sigpending(&pending);
  return sigismember(&mask, SIGPIPE) || sigismember(&pending, SIGPIPE);
}

TEST(DisplayConnection, AConnectionDroppedUnderTheClientCostsATryNotTheProgram) {
  ::setenv("DISPLAY", ":0", 1);
  int tries = 0;
  const bool opened = plat::OpenDisplayWithRetries([&] {
    ++tries;
    if (tries <= 3) return WriteIntoAClosedConnection();
    return true;
  });
  EXPECT_TRUE(opened);
  EXPECT_EQ(tries, 4);
  // Afterwards the signal is neither held nor waiting to end the program later.
  EXPECT_FALSE(SigpipeHeldOrPending());
}

TEST(DisplayConnection, ASignalMaskTheCallerHeldStaysAsItWas) {
  ::setenv("DISPLAY", ":0", 1);
  sigset_t pipe, before;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  EXPECT_TRUE(plat::OpenDisplayWithRetries([] { return true; }));
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, &before, &now);
  EXPECT_TRUE(sigismember(&now, SIGPIPE));
}

}  // namespace
