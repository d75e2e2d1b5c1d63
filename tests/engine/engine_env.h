#pragma once
// What engine tests run in: the headless desktop, a fresh folder with its log, a
// manual clock and a graphics holder whose device presents into the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/engine/graphics.h"
#include "game/engine/log_file.h"
#include "platform/clock.h"
#include "platform/render/device.h"
#include "platform/render/graphics_faults.h"
#include "tests/support/headless_desktop.h"
#include "tests/support/headless_device.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_folder.h"

namespace kvrtest {

struct EngineEnv : ::testing::Test, HeadlessDesktop {
  TempFolder dir;
  plat::ManualClock clock;
  plat::ScopedClock useClock{&clock};
  plat::GraphicsFaults faults;
  plat::ScopedGraphicsFaults useFaults{&faults};
  std::optional<CLogFile> log{std::in_place};
  plat::Window* window = nullptr;

  // A window with a client area of the given size.
  plat::Window** MakeWindow(int width, int height) {
    plat::WindowSpec spec;
    spec.width = width + (width - plat::ClientWidthFor(width));
    spec.height = height + (height - plat::ClientHeightFor(height));
    window = windows.CreateMainWindow(spec);
    return &window;
  }

  // A graphics base whose device is ready for 2-D drawing inside a scene.
  std::unique_ptr<kvrCGraphics> MakeGraphics(int width = 160, int height = 120) {
    auto g = std::make_unique<kvrCGraphics>();
    if (!g->GetDirectGraphics()->Initialize(MakeWindow(width, height), width, height, true)) return nullptr;
    g->GetDirectGraphics()->BeginFrame();
    Set2DStates(*g->GetDirectGraphics()->GetDevice());
    return g;
  }

  // The back buffer as drawn so far.
  static std::uint32_t Pixel(kvrCGraphics& g, int x, int y) {
    return g.GetDirectGraphics()->GetDevice()->BackBuffer().At(x, y) & 0xFFFFFF;
  }
};

}  // namespace kvrtest
