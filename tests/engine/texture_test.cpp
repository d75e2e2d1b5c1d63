/*
 * Tests kvrCTexture building a device texture from an archive image (TpkImage) or from a bitmap
 * (kvrCDib). The image is copied into the top left of a surface rounded up to powers of two, and
 * the rest of the surface is zero. Bitmaps are colour-keyed: pixels that match the key become 0,
 * and the others take the given alpha. Failures are checked through the texture left null and the
 * exact log lines. FreshLog starts an empty log before each case, and faults.texturesLeft set to 0
 * makes the device refuse the texture.
 */
#include "game/engine/texture.h"

#include <gtest/gtest.h>

#include "game/engine/dib.h"
#include "game/engine/tpk_archive.h"
#include "tests/engine/engine_env.h"
#include "tests/engine/image_builders.h"

namespace {

using Lines = std::vector<std::string>;

struct TextureTest : kvrtest::EngineEnv {
  kvrCDirectGraphics holder;
  void SetUp() override { ASSERT_TRUE(holder.Initialize(MakeWindow(32, 32), 32, 32, true)); }
  // Destroys and re-creates the engine log so LogLines shows only lines written after this call.
  void FreshLog() {
    log.reset();
    log.emplace();
  }
  // Indexes texels row-major by the surface width, not the image width.
  static std::uint32_t Texel(const kvrCTexture& t, int x, int y) {
    return t.GetTexture()->Texels()[y * t.GetTexture()->Width() + x];
  }
};

// From1 rounds up to a power of two starting at 1, and From2 starts at 2. For example, 1 gives 1
// and 2, and 100 gives 128 from both. For 513, From1 gives 512 while From2 gives 513.
TEST(TextureSize, PowersOfTwoByBuilder) {
  struct Row {
    int image, from1, from2;
  } rows[] = {{1, 1, 2},       {2, 2, 2},       {3, 4, 4},      {50, 64, 64},
              {100, 128, 128}, {512, 512, 512}, {513, 512, 513}};
  for (const Row& r : rows) {
    EXPECT_EQ(kvrCTexture::SurfaceSizeFrom1(r.image), r.from1) << r.image;
    EXPECT_EQ(kvrCTexture::SurfaceSizeFrom2(r.image), r.from2) << r.image;
  }
}

TEST_F(TextureTest, ArchiveImageFillsTheTopLeftOfAClearedSurface) {
  TpkImage img;
  std::vector<std::uint32_t> px(100 * 50);
  // Each pixel gets its index in the low bits and a nonzero top byte, so a misplaced or zeroed
  // texel cannot pass.
  for (int i = 0; i < 100 * 50; ++i) px[i] = 0x01000000u * static_cast<std::uint32_t>(i % 200 + 1) | i;
  ASSERT_TRUE(img.SetPixels(px.data(), 100, 50, 100 * 50));
  kvrCTexture t;
  ASSERT_TRUE(t.CreateTextureFromTPK(&holder, img));
  EXPECT_EQ(t.GetImageWidth(), 100);
  EXPECT_EQ(t.GetImageHeight(), 50);
  // A 100 x 50 image gets a 128 x 64 surface.
  EXPECT_EQ(t.GetTextureWidth(), 128);
  EXPECT_EQ(t.GetTextureHeight(), 64);
  EXPECT_EQ(t.GetTexture()->Width(), 128);
  // Texels outside the 100 x 50 image must be 0, so the surface is cleared as well as filled.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_EQ(Texel(t, x, y), x < 100 && y < 50 ? px[y * 100 + x] : 0u) << x << "," << y;

  // A 1 x 3 image gives a 1 x 4 surface: a side of 1 stays 1 here.
  ASSERT_TRUE(img.SetPixels(px.data(), 1, 3, 3));
  ASSERT_TRUE(t.CreateTextureFromTPK(&holder, img));
  EXPECT_EQ(t.GetTextureWidth(), 1);
  EXPECT_EQ(t.GetTextureHeight(), 4);

  // 512 is the largest side accepted. The surface matches the image, and the far corner is copied.
  std::vector<std::uint32_t> full(512 * 512, 0xFF00FF00u);
  ASSERT_TRUE(img.SetPixels(full.data(), 512, 512, 512 * 512));
  ASSERT_TRUE(t.CreateTextureFromTPK(&holder, img));
  EXPECT_EQ(t.GetTextureWidth(), 512);
  EXPECT_EQ(Texel(t, 511, 511), 0xFF00FF00u);
}

TEST_F(TextureTest, ArchiveBuilderFailures) {
  struct Row {
    const char* name;
    int w, h, count;
    int texturesLeft;
    Lines log;
  } rows[] = {
      {"wider than 512", 513, 1, 513, -1, {"!-ERROR-! CreateTextureFromTPK."}},
      {"no pixels",
       4,
       4,
       0,
       -1,
       {"ERROR!! -kvrCTexture::CreateTextureFromTPK [data][bit]の値がNULLです。",
        "!-ERROR-! CreateTextureFromTPK."}},
      {"fewer pixels than the image",
       4,
       4,
       15,
       -1,
       {"ERROR!! -kvrCTexture::CreateTextureFromTPK [data][bit]の値がNULLです。",
        "!-ERROR-! CreateTextureFromTPK."}},
      {"no texture to be had", 4, 4, 16, 0, {"テクスチャの作成に失敗!", "!-ERROR-! CreateTextureFromTPK."}},
  };
  // Every failure must leave the texture null while the image width is still recorded. Only the
  // last row sets texturesLeft to 0 so that the device refuses the texture.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    faults.texturesLeft = r.texturesLeft;
    FreshLog();
    TpkImage img;
    // Holds one spare pixel past count. A count of 0 skips SetPixels, so that image has no pixels
    // at all.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(r.count) + 1, 7);
    if (r.count > 0) {
      ASSERT_TRUE(img.SetPixels(px.data(), r.w, r.h, r.count));
    }
    // Width and height are written after SetPixels, so a row can claim 4 x 4 while holding only 15
    // pixels.
    img.width = r.w;
    img.height = r.h;
    kvrCTexture t;
    EXPECT_FALSE(t.CreateTextureFromTPK(&holder, img));
    EXPECT_EQ(t.GetTexture(), nullptr);
    EXPECT_EQ(t.GetImageWidth(), r.w);
    EXPECT_EQ(kvrtest::LogLines(), r.log);
  }
}

// Palette entries hold blue, green, red in that order. Entry 1 becomes 0xFF102030 with alpha 255.
// Entry 0 matches the black key and becomes 0. Entry 2 differs from black only by red 1, so it
// stays.
TEST_F(TextureTest, BitmapsAreColourKeyed) {
  // 8 bits, key black: black palette entries vanish, the rest is opaque.
  kvrCDib eight;
  ASSERT_TRUE(eight.Create(3, 1, 8));
  eight.GetPalette()[0] = {0, 0, 0, 0};
  eight.GetPalette()[1] = {0x30, 0x20, 0x10, 0};
  eight.GetPalette()[2] = {0, 0, 1, 0};
  std::uint8_t* row = eight.PixelAddress(0, 0);
  row[0] = 1, row[1] = 0, row[2] = 2;
  kvrCTexture t;
  ASSERT_TRUE(t.LoadTexture(&holder, eight, 0, 255));
  // The 3 x 1 bitmap gets a 4 x 2 surface, and the extra column is 0.
  EXPECT_EQ(t.GetTextureWidth(), 4);
  EXPECT_EQ(t.GetTextureHeight(), 2);  // a bitmap's surface is at least 2 wide and high
  EXPECT_EQ(Texel(t, 0, 0), 0xFF102030u);
  EXPECT_EQ(Texel(t, 1, 0), 0u);
  EXPECT_EQ(Texel(t, 2, 0), 0xFF010000u);
  EXPECT_EQ(Texel(t, 3, 0), 0u);

  // 24 bits, key pure green with a top byte set: it matches as without it.
  kvrCDib rgb;
  ASSERT_TRUE(rgb.Create(2, 1, 24));
  std::uint8_t* p = rgb.PixelAddress(0, 0);
  p[0] = 0, p[1] = 0xFF, p[2] = 0;  // green
  p[3] = 1, p[4] = 0xFF, p[5] = 0;  // almost green
  // The key's top byte plays no part in the match. The stored bytes 1, FF, 0 become 0x8000FF01
  // with alpha 0x80.
  ASSERT_TRUE(t.LoadTexture(&holder, rgb, 0xFF00FF00u, 0x80));
  EXPECT_EQ(Texel(t, 0, 0), 0u);
  EXPECT_EQ(Texel(t, 1, 0), 0x8000FF01u);
  // With CreateTextureFromBMP the surface height stays 1, whereas LoadTexture's surface is at
  // least 2 high.
  ASSERT_TRUE(t.CreateTextureFromBMP(&holder, rgb, 0x0000FF00u, 0x80));
  EXPECT_EQ(t.GetTextureWidth(), 2);
  EXPECT_EQ(t.GetTextureHeight(), 1);  // from 1 here
  EXPECT_EQ(Texel(t, 0, 0), 0u);

  FreshLog();
  // CreateTextureFromBMP refuses the 8-bit bitmap and leaves no texture, even though the previous
  // call had built one.
  EXPECT_FALSE(t.CreateTextureFromBMP(&holder, eight, 0, 255));
  EXPECT_EQ(t.GetTexture(), nullptr);
  EXPECT_EQ(kvrtest::LogLines(), (Lines{"!-ERROR-! CreateTextureFromBMP."}));
  FreshLog();
  kvrCDib empty;
  // An empty bitmap has no pixel data. LoadTexture logs the null-data line and then its own
  // failure line.
  EXPECT_FALSE(t.LoadTexture(&holder, empty, 0, 255));
  EXPECT_EQ(kvrtest::LogLines(), (Lines{"ERROR!! -kvrCTexture::LoadTexture [data][bit]の値がNULLです。",
                                        "!-ERROR-! LoadTexture."}));
}

// A 3 x 2 bitmap file whose pixel (0, 0) is black. With a black key that texel becomes 0, and the
// others gain alpha 255.
TEST_F(TextureTest, TextureFromFile) {
  kvrtest::BmpBuilder b;
  b.width = 3;
  b.height = 2;
  b.pixel = [](int x, int y) { return x == 0 && y == 0 ? 0u : 0x445566u; };
  kvrtest::WriteFileBytes("tex.bmp", b.Bytes());
  FreshLog();
  kvrCTexture t;
  ASSERT_TRUE(t.LoadTextureFromFile(&holder, "tex.bmp", 0, 255));
  EXPECT_EQ(Texel(t, 0, 0), 0u);
  EXPECT_EQ(Texel(t, 2, 1), 0xFF445566u);
  EXPECT_EQ(kvrtest::LogLines(), (Lines{">Complete LoadTexture(DIB)tex.bmp"}));
  FreshLog();
  // A missing file logs one failure line that names the path, and leaves no texture.
  EXPECT_FALSE(t.LoadTextureFromFile(&holder, "resource\\mesh\\none.bmp", 0, 255));
  EXPECT_EQ(t.GetTexture(), nullptr);
  EXPECT_EQ(kvrtest::LogLines(), (Lines{"!-ERROR-! LoadTexture(DIB)resource\\mesh\\none.bmp"}));
}

}  // namespace
