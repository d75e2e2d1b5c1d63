#include "game/engine/gdi_canvas.h"

#include <gtest/gtest.h>

#include "platform/glyph/builtin_glyphs.h"

namespace {

struct CanvasTest : ::testing::Test {
  plat::BuiltinGlyphSource glyphs;
  plat::ScopedGlyphs use{&glyphs};
  kvrCGdiCanvas canvas;

  // Blue, green, red of a pixel as 0xRRGGBB.
  std::uint32_t At(int x, int y) {
    const std::uint8_t* p = canvas.GetBitmap().PixelAddress(x, y);
    return static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
  }
  void Set(int x, int y, std::uint32_t rgb) {
    std::uint8_t* p = canvas.GetBitmap().PixelAddress(x, y);
    p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = rgb >> 16;
  }
  static constexpr std::uint32_t kKey = 0x00FF00;
};

TEST_F(CanvasTest, DestroyWithoutACanvasChangesNothing) {
  EXPECT_FALSE(canvas.Destroy());
  canvas.FillColourKey();
  canvas.Smooth();
  canvas.DrawText("A", 0, 0);
  ASSERT_TRUE(canvas.Create(8, 4));
  EXPECT_TRUE(canvas.Destroy());
  EXPECT_FALSE(canvas.Destroy());
  // The drawing surface is gone: every operation is a no-op, not a write to freed pixels.
  canvas.CreateFont(14, 0xFFFFFF);
  canvas.DrawText("A", 0, 0);
  canvas.DrawOutlinedText("AB", 1, 1, 0);
  canvas.FillColourKey();
  canvas.Smooth();
  kvrCDib other;
  ASSERT_TRUE(other.Create(8, 4, 24));
  canvas.CopyPixels(other);
  EXPECT_EQ(canvas.GetBitmap().GetBits(), nullptr);
}

TEST_F(CanvasTest, SmoothSoftensFromAboveAndLeavesTheKeyAlone) {
  ASSERT_TRUE(canvas.Create(3, 3));
  canvas.FillColourKey();
  canvas.Smooth();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(x, y), kKey);
  Set(0, 0, 0x706050);  // top-left: both neighbours missing
  Set(1, 1, 0x0E0E0E);  // above-left is (0, 0), above is key
  canvas.Smooth();
  EXPECT_EQ(At(0, 0), 0x706050u);
  // (5 * 14 + 14 + P(0,0)) / 7 per byte, P(0,0) already softened (unchanged).
  EXPECT_EQ(At(1, 1),
            static_cast<std::uint32_t>((84 + 0x70) / 7) << 16 | ((84 + 0x60) / 7) << 8 | ((84 + 0x50) / 7));
  EXPECT_EQ(At(2, 2), kKey);
}

TEST_F(CanvasTest, TextInTheTextColourAndOutlinedTextWrapped) {
  ASSERT_TRUE(canvas.Create(40, 40));
  canvas.FillColourKey();
  canvas.CreateFont(14, 0x0000FF);  // red
  canvas.DrawText("A", 2, 3);
  // The built-in glyph's frame: its top-left at the pen plus 1, one row below the cell top.
  EXPECT_EQ(At(3, 4), 0xFF0000u);
  EXPECT_EQ(At(2, 4), kKey);

  ASSERT_TRUE(canvas.Create(30, 40));
  canvas.FillColourKey();
  canvas.CreateFont(14, 0xFFFFFF);
  canvas.DrawOutlinedText("AAAA AA", 2, 2, 0xFF0000);  // outline blue
  // "AAAA" fits in 26 pixels of a 7-pixel-advance font; the second word wraps.
  EXPECT_EQ(At(3, 3), 0xFFFFFFu);  // inner text wins where it has full ink
  EXPECT_EQ(At(2, 2), 0x0000FFu);  // the outline one pixel up and left
  bool secondLine = false;
  for (int x = 0; x < 30; ++x)
    if (At(x, 2 + 14 + 1) == 0xFFFFFFu) secondLine = true;
  EXPECT_TRUE(secondLine);
  EXPECT_EQ(At(28, 3), kKey);  // the box ends 2 pixels from the right
}

TEST_F(CanvasTest, CopyPixelsTakesWhatBothHold) {
  ASSERT_TRUE(canvas.Create(4, 4));
  canvas.FillColourKey();
  kvrCDib small;
  ASSERT_TRUE(small.Create(2, 3, 24));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      std::fill_n(small.PixelAddress(x, y), 3, static_cast<std::uint8_t>(10 * x + y));
  canvas.CopyPixels(small);
  EXPECT_EQ(At(1, 2), 0x0C0C0Cu);
  EXPECT_EQ(At(2, 0), kKey);
  EXPECT_EQ(At(0, 3), kKey);
  kvrCDib eight;
  ASSERT_TRUE(eight.Create(4, 4, 8));
  canvas.CopyPixels(eight);
  EXPECT_EQ(At(3, 3), kKey);
}

}  // namespace
