#pragma once
// The entry point's body: start the game object, then run the message loop.
#include "game/flow/game.h"

// 0 when the game could not start; otherwise the quit message's code.
int WinMain(kvrCGame& game, EntryArguments* args);
