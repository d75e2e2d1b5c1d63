/*
 * Checks that the sprite drawer places a texel rectangle under translation, rotation, scale and
 * tint, puts the device's blend state and bound texture back, and refuses bad input. Each test
 * builds a SpriteScene, which opens a scene cleared to kBackground and uploads an 8 by 8 texture
 * coloured by Named.
 */
#include "platform/render/sprite.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/colour.h"
#include "platform/render/graphics_faults.h"
#include "tests/support/headless_device.h"

namespace {

using kvrtest::HeadlessDevice;
using kvrtest::MakeTexture;

constexpr std::uint32_t kBackground = 0xFF102030;

// Every texel gets its own colour from its coordinates, so a pixel shows which texel landed on it;
// (1, 1) gives red 11, green 101, blue 20.
std::uint32_t Named(int x, int y) { return plat::Argb(255, 10 + x, 100 + y, 7 * x + 13 * y); }

struct SpriteScene {
  SpriteScene() {
    EXPECT_TRUE(dev->BeginScene());
    EXPECT_TRUE(dev->Clear(plat::kClearTarget, kBackground, 1));
    sprite = plat::Sprite::Create(*dev);
    texture = MakeTexture(*dev, 8, 8, Named);
  }
  std::uint32_t At(int x, int y) { return dev->BackBuffer().At(x, y); }
  HeadlessDevice dev;
  std::unique_ptr<plat::Sprite> sprite;
  std::shared_ptr<plat::Texture> texture;
};

TEST(Sprite, DrawsTheSourceRectangleAtTheTranslation) {
  SpriteScene s;
  plat::SpriteDraw d;
  d.source = plat::TexelRect{2, 1, 6, 4};
  d.translation = {5, 6};
  ASSERT_TRUE(s.sprite->Draw(s.texture, d));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Right and bottom are exclusive, giving 4 by 3 texels; pixel (x, y) should show texel (2 +
      // i, 1 + j), and the rest of the 64 by 48 area the background.
      const int i = x - 5, j = y - 6;
      const bool in = i >= 0 && i < 4 && j >= 0 && j < 3;
      ASSERT_EQ(s.At(x, y), in ? Named(2 + i, 1 + j) : kBackground) << x << "," << y;
    }
}

TEST(Sprite, ScalesTurnsAndTints) {
  SpriteScene s;
  plat::SpriteDraw d;
  d.source = plat::TexelRect{0, 0, 4, 2};
  d.rotation = static_cast<float>(M_PI) / 2;  // (x, y) turns to (-y, x)
  d.translation = {10.5f, 10.5f};
  ASSERT_TRUE(s.sprite->Draw(s.texture, d));
  // A texel centre (k + 0.5, row + 0.5) turns to (-(row + 0.5), k + 0.5) and moves by 10.5,
  // landing on pixel (10 - row, 11 + k).
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(s.At(9, 11 + k), Named(k, 1)) << k;
    EXPECT_EQ(s.At(10, 11 + k), Named(k, 0)) << k;
  }
  EXPECT_EQ(s.At(11, 12), kBackground);
  EXPECT_EQ(s.At(9, 15), kBackground);

  plat::SpriteDraw big;
  big.source = plat::TexelRect{0, 0, 2, 2};
  big.scale = {2, 3};
  big.translation = {30, 30};
  big.colour = 0xFF808080;
  ASSERT_TRUE(s.sprite->Draw(s.texture, big));
  // Scale 2 by 3 stretches 2 by 2 texels over pixels 30..33 and 30..35; (31, 32) falls in texel
  // (0, 0) and (33, 35) in (1, 1), each channel times 128.
  EXPECT_EQ(s.At(31, 32), plat::Argb(255, plat::Mul8(10, 128), plat::Mul8(100, 128), 0));
  EXPECT_EQ(s.At(33, 35), plat::Argb(255, plat::Mul8(11, 128), plat::Mul8(101, 128), plat::Mul8(20, 128)));
  EXPECT_EQ(s.At(34, 30), kBackground);
  EXPECT_EQ(s.At(30, 36), kBackground);
}

TEST(Sprite, PutsTheCallersStateBack) {
  SpriteScene s;
  s.dev->SetBlending(true);
  s.dev->SetSourceBlend(plat::BlendFactor::One);
  s.dev->SetTargetBlend(plat::BlendFactor::One);
  auto mine = MakeTexture(*s.dev, 1, 1, [](int, int) { return 0u; });
  s.dev->SetTexture(mine);
  const plat::PipelineState before = s.dev->State();

  plat::SpriteDraw d;
  d.colour = 0x80FFFFFF;
  ASSERT_TRUE(s.sprite->Draw(s.texture, d));
  EXPECT_EQ(s.dev->State(), before);
  EXPECT_EQ(s.dev->BoundTexture(), mine);
  // Half of the texel's red 10 over half of the background's 16, not added to it.
  EXPECT_EQ(plat::RedOf(s.At(0, 0)), 13u);

  // A second Begin fails; until End, the sprite's own blend state stays on the device across
  // draws.
  ASSERT_TRUE(s.sprite->Begin());
  EXPECT_FALSE(s.sprite->Begin());
  EXPECT_EQ(s.dev->State().sourceBlend, plat::BlendFactor::SourceAlpha);
  ASSERT_TRUE(s.sprite->Draw(s.texture, d));
  EXPECT_EQ(s.dev->State().sourceBlend, plat::BlendFactor::SourceAlpha) << "held until End";
  ASSERT_TRUE(s.sprite->End());
  EXPECT_FALSE(s.sprite->End());
  EXPECT_EQ(s.dev->State(), before);
  EXPECT_EQ(s.dev->BoundTexture(), mine);
}

TEST(Sprite, RefusesWhatItCannotDraw) {
  SpriteScene s;
  plat::SpriteDraw d;
  EXPECT_FALSE(s.sprite->Draw(nullptr, d));
  d.source = plat::TexelRect{4, 0, 4, 2};
  // Zero width: left and right are both 4.
  EXPECT_FALSE(s.sprite->Draw(s.texture, d));
  d.source.reset();
  EXPECT_TRUE(s.dev->EndScene());
  EXPECT_FALSE(s.sprite->Draw(s.texture, d));
  EXPECT_EQ(s.At(0, 0), kBackground);

  // The fault makes the next Create return null.
  plat::GraphicsFaults faults;
  faults.refuseSprite = true;
  plat::ScopedGraphicsFaults use(&faults);
  EXPECT_FALSE(plat::Sprite::Create(*s.dev));
}

}  // namespace
