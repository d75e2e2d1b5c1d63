#include "game/engine/main_loop.h"

#include "game/engine/window.h"
#include "platform/clock.h"
#include "platform/window/window.h"

int RunMessageLoop(void (*frame)(void* context), void* context) {
  plat::WindowSystem& windows = plat::GetWindows();
  plat::Clock& clock = plat::GetClock();
  std::uint32_t lastFrame = 0;
  for (;;) {
    plat::Message m;
    if (windows.PeekMessage(m)) {
      if (m.kind == plat::MessageKind::Quit) return static_cast<int>(m.value);
      kvrCWindow::Procedure(m);
      continue;
    }
    // The distance, not "last + 33", so that the tick keeps its pace when the
    // clock wraps.
    const std::uint32_t since = clock.Milliseconds() - lastFrame;
    if (since >= kFrameTickMs) {
      lastFrame = clock.Milliseconds();
      frame(context);
      continue;
    }
    // Nothing waits and the tick has not come: sleep until either happens.
    (void)windows.WaitMessage(kFrameTickMs - since);  // the loop looks at the queue either way
  }
}
