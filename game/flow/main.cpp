// The program KVR4th and its static objects. They are built in the order below
// and destroyed in the reverse order, so that everything the game object writes
// while it is destroyed lands between the log's start and end lines:
//   1. the view matrices and 3. the screen scale of the projection helpers, and
//   2. the network layer's receive queue: constant-initialised in their own
//      libraries, so they exist before anything here and outlive it;
//   4. the log object, which truncates log.txt and writes the start line;
//   5. the game object, which builds everything the game owns but no window.
#include "game/engine/effect_task.h"
#include "game/engine/log_file.h"
#include "game/flow/game.h"
#include "game/flow/win_main.h"
#include "game/net/receive_queue.h"
#include "platform/desktop.h"

namespace {

// The glyph font makes its font while the game object is built, so the desktop
// services go in before the first static object that reaches one.
struct DesktopServices {
  DesktopServices() {
    plat::InstallDesktopServices();
    CurrentViewState();
  }
} desktopServices;

// The program holds the queue whether or not a session ever fills it.
[[maybe_unused]] CReceiveQueue* const receiveQueue = &ReceiveQueue;

}  // namespace

CLogFile logFile;
CGameApp theApp;

int main(int argc, char** argv) {
  EntryArguments args{nullptr, argc, argv};
  return WinMain(theApp, &args);
}
