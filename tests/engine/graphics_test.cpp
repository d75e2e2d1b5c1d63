#include "game/engine/graphics.h"

#include <gtest/gtest.h>

#include <string>

#include "game/engine/tpk_archive.h"
#include "platform/files.h"
#include "tests/engine/engine_env.h"
#include "tests/engine/image_builders.h"

namespace {

struct GraphicsTest : kvrtest::EngineEnv {
  std::unique_ptr<kvrCGraphics> g;
  kvrCTexture item;  // 100 x 50 image of opaque red-green quarters on a 128 x 64 surface
  void SetUp() override {
    g = MakeGraphics(160, 120);
    ASSERT_NE(g, nullptr);
    std::vector<std::uint32_t> px(100 * 50);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x) px[y * 100 + x] = x < 50 ? 0xFFFF0000u : 0xFF00FF00u;
    TpkImage img;
    ASSERT_TRUE(img.SetPixels(px.data(), 100, 50, 100 * 50));
    ASSERT_TRUE(item.CreateTextureFromTPK(g->GetDirectGraphics(), img));
  }
  std::uint32_t At(int x, int y) { return Pixel(*g, x, y); }
  void ClearTo(std::uint32_t colour) {
    EXPECT_TRUE(g->GetDirectGraphics()->GetDevice()->Clear(plat::kClearTarget, colour, 1));
  }
};

TEST_F(GraphicsTest, DrawTextureCoversTheWholeSurfaceTexelForPixel) {
  ClearTo(0xFF0000FF);
  g->DrawTexture(&item, 10, 20, 255);
  EXPECT_EQ(At(10, 20), 0xFF0000u);
  EXPECT_EQ(At(59, 69), 0xFF0000u);
  EXPECT_EQ(At(60, 20), 0x00FF00u);
  EXPECT_EQ(At(109, 69), 0x00FF00u);
  // The rest of the 128 x 64 quad is transparent; outside it nothing is touched.
  EXPECT_EQ(At(110, 20), 0x0000FFu);
  EXPECT_EQ(At(10, 70), 0x0000FFu);
  EXPECT_EQ(At(9, 20), 0x0000FFu);
  EXPECT_EQ(At(10, 19), 0x0000FFu);
}

TEST_F(GraphicsTest, ScaledFlippedAndFadedDraws) {
  ClearTo(0xFF000000);
  g->DrawTextureScaled(&item, 0, 0, 255, 0.5f, 0.5f);  // 64 x 32 quad: the image in 50 x 25
  EXPECT_EQ(At(0, 0), 0xFF0000u);
  EXPECT_EQ(At(24, 24), 0xFF0000u);
  EXPECT_EQ(At(25, 0), 0x00FF00u);
  EXPECT_EQ(At(49, 24), 0x00FF00u);
  EXPECT_EQ(At(50, 0), 0u);
  EXPECT_EQ(At(0, 25), 0u);

  ClearTo(0xFF000000);
  g->DrawTextureFlipped(&item, 10, 10, 255, false);  // the image only, 100 x 50
  EXPECT_EQ(At(10, 10), 0xFF0000u);
  EXPECT_EQ(At(109, 59), 0x00FF00u);
  ClearTo(0xFF000000);
  g->DrawTextureFlipped(&item, 10, 10, 255, true);  // turned: green on the left
  // Pixel centres lie on the corners, so the first column samples just past the image.
  EXPECT_EQ(At(10, 10), 0u);
  EXPECT_EQ(At(11, 11), 0x00FF00u);
  EXPECT_EQ(At(109, 59), 0xFF0000u);
  EXPECT_EQ(At(110, 10), 0u);

  // Alpha fades and darkens: about half of full red over black.
  ClearTo(0xFF000000);
  g->DrawTexture(&item, 0, 0, 128);
  const std::uint32_t red = At(0, 0) >> 16;
  EXPECT_GE(red, 0x3E);
  EXPECT_LE(red, 0x42);
  ClearTo(0xFF0000FF);
  g->DrawTexture(&item, 0, 0, 0);
  EXPECT_EQ(At(0, 0), 0x0000FFu);
}

TEST_F(GraphicsTest, ItemsWithoutATextureDrawNothing) {
  ClearTo(0xFF0000FF);
  kvrCTexture none;
  g->DrawTexture(nullptr, 0, 0, 255);
  g->DrawTexture(&none, 0, 0, 255);
  g->DrawTextureScaled(&none, 0, 0, 255, 2, 2);
  g->DrawTextureFlipped(&none, 0, 0, 255, true);
  // The texture bound before stays bound: an unbound draw would show opaque white.
  for (int y = 0; y < 120; y += 7)
    for (int x = 0; x < 160; x += 7) ASSERT_EQ(At(x, y), 0x0000FFu);
}

TEST_F(GraphicsTest, SpritePathDrawsTheImageOnly) {
  faults.refuseSprite = true;
  EXPECT_FALSE(g->CreateSpriteObject());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "ID3DXSpriteオブジェクトの生成に失敗しました！");
  faults.refuseSprite = false;
  log.reset();
  log.emplace();
  ASSERT_TRUE(g->CreateSpriteObject());
  EXPECT_EQ(kvrtest::LogLines(),
            (std::vector<std::string>{"---CreateSpriteObject---", "  ■ Complete-D3DXCreateSprite.", ""}));
  g->SetUseSprite(true);
  ClearTo(0xFF0000FF);
  g->DrawTextureScaled(&item, 5, 5, 255, 1, 2);
  EXPECT_EQ(At(5, 5), 0xFF0000u);
  EXPECT_EQ(At(104, 104), 0x00FF00u);
  EXPECT_EQ(At(105, 5), 0x0000FFu);  // the source rectangle is the image
  g->SetUseSprite(false);
}

TEST_F(GraphicsTest, MeshTexturesLoadOncePerName) {
  ASSERT_TRUE(plat::GetFiles().MakeFolder("resource"));
  ASSERT_TRUE(plat::GetFiles().MakeFolder("resource\\mesh"));
  kvrtest::BmpBuilder b;
  for (int i = 0; i < 52; ++i)
    kvrtest::WriteFileBytes("resource/mesh/m" + std::to_string(i) + ".bmp", b.Bytes());
  EXPECT_EQ(g->AddMeshTexture("m0.bmp"), 1);
  EXPECT_EQ(g->AddMeshTexture("m1.bmp"), 2);
  EXPECT_EQ(g->AddMeshTexture("m0.bmp"), 1);
  EXPECT_EQ(g->GetMeshTextureCount(), 2);
  EXPECT_STREQ(g->GetMeshTexture(2)->name, "m1.bmp");
  EXPECT_EQ(g->AddMeshTexture("none.bmp"), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "メッシュテクスチャの読み込みに失敗しました！");
  for (int i = 2; i < 50; ++i)
    ASSERT_EQ(g->AddMeshTexture(("m" + std::to_string(i) + ".bmp").c_str()), i + 1);
  // The list holds 50: a 51st name, and a name too long for an entry, are not loaded.
  EXPECT_EQ(g->AddMeshTexture("m50.bmp"), 0);
  EXPECT_EQ(g->AddMeshTexture(std::string(200, 'x').c_str()), 0);
  EXPECT_EQ(g->GetMeshTextureCount(), 50);
  EXPECT_EQ(g->AddMeshTexture("m49.bmp"), 50);
}

TEST_F(GraphicsTest, DebugTextNeedsTheTextFont) {
  EXPECT_EQ(g->DrawDebugText("abc", 0, 0, 0xFFFFFFFF), 0);
  ASSERT_TRUE(g->GetDirectGraphics()->CreateTextFont());
  ClearTo(0xFF000000);
  EXPECT_GT(g->DrawDebugText("ABC", 0, 10, 0xFFFFFF00), 0);
  // Centred in 0..640: nothing drawn near the left edge, ink around the middle.
  bool ink = false;
  for (int y = 10; y < 26; ++y)
    for (int x = 0; x < 160; ++x)
      if (At(x, y) != 0) ink = true;
  EXPECT_FALSE(ink);  // this frame is only 160 wide: the text stands at 320
}

TEST_F(GraphicsTest, FrameRateAveragesTenCalls) {
  clock.SetMilliseconds(1000);
  for (int i = 0; i < 9; ++i) {
    clock.Advance(20);
    g->DrawFrameRate(0, 0, 0);
    EXPECT_EQ(g->GetFrameRate(), 0) << i;
  }
  g->DrawFrameRate(0, 0, 0);  // same millisecond: not counted
  EXPECT_EQ(g->GetFrameRate(), 0);
  clock.Advance(20);
  g->DrawFrameRate(0, 0, 0);
  // The first interval runs from the counter's start, so the average is a little under 50.
  EXPECT_GT(g->GetFrameRate(), 40);
  EXPECT_LT(g->GetFrameRate(), 50);
}

}  // namespace
