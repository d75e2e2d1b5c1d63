#pragma once
// One whole frame as the game draws it: a window made by the window base, the device
// made for it, an archive built here and loaded into textures, its images and a line
// of Shift-JIS text drawn, the frame presented and read back from the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/font.h"
#include "game/engine/graphics.h"
#include "game/engine/res_list.h"
#include "game/engine/window.h"
#include "platform/files.h"
#include "tests/engine/image_builders.h"
#include "tests/support/headless_device.h"
#include "tests/support/temp_folder.h"

namespace kvrtest {

// The client area of 800 x 600 the game asks for.
class SceneWindow final : public kvrCWindow {
 public:
  void InitWindowClass() override {
    style_ = kStyleCaption | kStyleSysMenu | kStyleMinimizeBox;
    width_ = 800 + 2 * (plat::GetFrameMetric(plat::FrameMetric::BorderWidth) +
                        plat::GetFrameMetric(plat::FrameMetric::EdgeWidth));
    height_ = 600 + plat::GetFrameMetric(plat::FrameMetric::CaptionHeight) +
              2 * (plat::GetFrameMetric(plat::FrameMetric::BorderHeight) +
                   plat::GetFrameMetric(plat::FrameMetric::EdgeHeight));
  }
};

// Image 0: 100 x 50, left half opaque red, right half opaque green.
// Image 1: 16 x 16 blue at alpha 0x80. Image 2: 1 x 1 white.
inline std::string SceneArchive() {
  TpkBuilder b;
  std::vector<std::uint32_t> halves(100 * 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) halves[y * 100 + x] = x < 50 ? 0xFFFF0000u : 0xFF00FF00u;
  b.Add(100, 50, halves).Add(16, 16, std::vector<std::uint32_t>(256, 0x800000FFu)).Add(1, 1, {0xFFFFFFFFu});
  return b.Bytes();
}

// "カード1": two double-byte characters and a digit, 7 bytes.
inline const char kSceneText[] = "\x83\x4A\x81\x5B\x83\x68\x31";
constexpr int kTextX = 300, kTextY = 400;

struct SceneFrame {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

// Runs the frame in the current folder; fills `out` from the window.
inline void DrawScene(SceneFrame& out) {
  ASSERT_TRUE(plat::GetFiles().MakeFolder("resource"));
  WriteFileBytes("resource/scene.tpk", SceneArchive());
  SceneWindow window;
  ASSERT_TRUE(window.Create(nullptr));
  auto graphics = std::make_unique<kvrCGraphics>();
  kvrCDirectGraphics* holder = graphics->GetDirectGraphics();
  ASSERT_TRUE(holder->Initialize(window.GetHwndPtr(), 800, 600, true));
  CResList list("resource\\scene.tpk");
  ASSERT_TRUE(list.LoadAll(holder));
  auto font = std::make_unique<kvrCFont>();

  holder->BeginFrame();
  Set2DStates(*holder->GetDevice());
  graphics->DrawTexture(list.GetItem(0), 10, 20, 255);
  graphics->DrawTexture(list.GetItem(1), 200, 100, 255);
  graphics->DrawTextureScaled(list.GetItem(2), 500, 500, 255, 40, 30);
  graphics->DrawTexture(list.GetItem(1), 510, 510, 255);  // half blue over white
  font->DrawTextLine(*graphics, kSceneText, kTextX, kTextY, 255);
  ASSERT_TRUE(holder->EndFrame());
  ASSERT_TRUE((*window.GetHwndPtr())->ReadShownFrame(out.pixels, out.width, out.height));
  font.reset();  // textures go before the device
}

// The pixels every device and window must show for the images.
inline void ExpectSceneImages(const SceneFrame& f) {
  ASSERT_EQ(f.width, 800);
  ASSERT_EQ(f.height, 600);
  EXPECT_EQ(f.At(10, 20), 0xFF0000u);
  EXPECT_EQ(f.At(59, 69), 0xFF0000u);
  EXPECT_EQ(f.At(60, 20), 0x00FF00u);
  EXPECT_EQ(f.At(109, 69), 0x00FF00u);
  EXPECT_EQ(f.At(110, 20), 0u);  // transparent surface beyond the image
  EXPECT_EQ(f.At(9, 20), 0u);
  // Half blue over the black clear.
  const std::uint32_t blue = f.At(205, 105);
  EXPECT_EQ(blue & 0xFFFF00, 0u);
  EXPECT_NEAR(static_cast<int>(blue), 0x80, 1);
  EXPECT_EQ(f.At(216, 100), 0u);
  // White stretched to 40 x 30, and half blue blended over it.
  EXPECT_EQ(f.At(539, 529), 0xFFFFFFu);
  EXPECT_EQ(f.At(540, 500), 0u);
  const std::uint32_t mixed = f.At(515, 515);
  EXPECT_NEAR(static_cast<int>(mixed >> 16), 0x7F, 1);
  EXPECT_EQ(mixed & 0xFF, 0xFFu);
}

// Where the text's ink may stand: from its x over its 7 bytes plus the glyph overhang.
inline void ExpectTextInkInside(const SceneFrame& f, int inkRows) {
  int ink = 0;
  for (int y = kTextY - 8; y < kTextY + 40; ++y)
    for (int x = kTextX - 8; x < kTextX + 7 * 7 + 40; ++x) {
      const bool inside = x >= kTextX && x < kTextX + 6 * 7 + 32 && y >= kTextY && y < kTextY + inkRows;
      if (f.At(x, y) != 0) {
        ++ink;
        EXPECT_TRUE(inside) << x << "," << y;
      }
    }
  EXPECT_GT(ink, 50);
}

}  // namespace kvrtest
