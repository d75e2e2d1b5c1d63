// The software device's frames reach the desktop window unchanged.
#include <gtest/gtest.h>

#include "platform/render/device.h"
#include "platform/window/sdl_window.h"
#include "tests/support/headless_device.h"

namespace {

TEST(DevicePresent, TheWindowShowsThePresentedFrame) {
  plat::SdlWindowSystem windows;
  ASSERT_GT(windows.DesktopRect().Width(), 0) << "no display";
  plat::WindowSpec spec;
  spec.title = "kvr-device-present";
  // The outer size adds the frame metrics to the 800x600 client area, two borders and edges across
  // and the caption plus two borders and edges down, so the client area matches the device's
  // frame.
  spec.width = 800 + 2 * (plat::GetFrameMetric(plat::FrameMetric::BorderWidth) +
                          plat::GetFrameMetric(plat::FrameMetric::EdgeWidth));
  spec.height = 600 + plat::GetFrameMetric(plat::FrameMetric::CaptionHeight) +
                2 * (plat::GetFrameMetric(plat::FrameMetric::BorderHeight) +
                     plat::GetFrameMetric(plat::FrameMetric::EdgeHeight));
  plat::Window* window = windows.CreateMainWindow(spec);
  ASSERT_NE(window, nullptr);
  window->Show();

  auto adapter = plat::GraphicsAdapter::Open();
  plat::DeviceSettings settings;
  settings.width = 800;
  settings.height = 600;
  settings.depthBuffer = true;
  // The window is the present target, so `Present` hands the frame straight to it.
  settings.target = window;
  auto device = adapter->CreateDevice(settings);
  ASSERT_TRUE(device);
  ASSERT_TRUE(device->BeginScene());
  EXPECT_TRUE(device->Clear(plat::kClearTarget | plat::kClearDepth, 0x00204060, 1));
  plat::SetBlendedQuadStates(*device);
  device->SetTexture(kvrtest::MakeTexture(*device, 16, 16, [](int x, int y) {
    // Each texel's red is x*16 and green is y*16, a gradient that exposes any swapped or shifted
    // pixel.
    return 0xFF000000u | static_cast<std::uint32_t>(x * 16) << 16 | static_cast<std::uint32_t>(y * 16) << 8;
  }));
  kvrtest::DrawQuad(*device, 100, 50, 256, 256, 0xFFFFFFFF, 4, 4);
  // The vertex alpha of 0x80 makes this quad blend over the first where they overlap.
  kvrtest::DrawQuad(*device, 300, 200, 256, 256, 0x80808080);
  ASSERT_TRUE(device->EndScene());
  ASSERT_TRUE(device->Present());

  std::vector<std::uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(window->ReadShownFrame(shown, w, h));
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  const plat::PixelView frame = device->PresentedFrame();
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differing += shown[y * w + x] != frame.At(x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
