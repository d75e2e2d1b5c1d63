#pragma once
// The program's message loop: one message per pass, messages before frames, and
// a frame at most every 33 ms by the wrapping millisecond clock. While nothing
// is due it sleeps until the next message or the next tick.
#include <cstdint>

constexpr std::uint32_t kFrameTickMs = 33;

// Runs `frame(context)` on the tick and routes every other message to the one
// window object until the quit message comes; returns its exit code.
int RunMessageLoop(void (*frame)(void* context), void* context);
