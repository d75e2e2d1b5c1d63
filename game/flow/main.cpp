// The program KVR4th and its static objects. They are built in the order below
// and destroyed in the reverse order, so that everything the game object writes
// while it is destroyed lands between the log's start and end lines:
//   1. the view matrices, built by the desktop services ahead of the rest;
//   2. the network layer's receive queue, empty, outliving the log;
//   3. the screen scale of the projection helpers, zero until the view is set and
//      with nothing to destroy;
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

}  // namespace

CReceiveQueue ReceiveQueue;
CLogFile logFile;
CGameApp theApp;

int main(int argc, char** argv) {
  EntryArguments args{nullptr, argc, argv};
  return WinMain(theApp, &args);
}
