#include "game/flow/win_main.h"

#include "game/engine/main_loop.h"

int WinMain(kvrCGame& game, EntryArguments* args) {
  // Nothing is released here when Init fails: the static destructors do that.
  if (!game.Init(args)) return 0;
  return RunMessageLoop([](void* g) { static_cast<kvrCGame*>(g)->Frame(); }, &game);
}
