// Pixel tables of the software rasterizer, driven through the device as the game drives it.
#include "platform/render/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/render/colour.h"
#include "tests/support/headless_device.h"

namespace {

using kvrtest::DrawQuad;
using kvrtest::HeadlessDevice;
using kvrtest::MakeTexture;
using plat::Argb;

// Tests the software rasterizer by drawing through a headless device and comparing back-buffer
// pixels with values the test works out itself. Each test builds a fresh Scene, which begins a
// scene, clears to kBackground and sets the blended quad states. The test then binds a texture or
// none, changes only the blend, depth or culling state it examines, draws quads or screen-space
// triangles, and reads pixels straight back. Expected values come from row tables or from geometry
// recomputed in the test, such as texels that encode their own coordinates or a polygon's signed
// edge distances. kBackground marks every pixel no draw touched.
constexpr std::uint32_t kBackground = 0xFF102030;

// A texel value that names its own coordinates.
std::uint32_t Named(int x, int y) { return Argb(255, 10 + x, 100 + y, (x * 7 + y * 13) & 0xFF); }

struct Scene {
  // Clears only the colour target. Tests that need depth clear it again with kClearDepth, and
  // tests that need another target colour clear again over kBackground.
  explicit Scene(int w = 64, int h = 48, bool depth = false) : dev(w, h, depth) {
    EXPECT_TRUE(dev->BeginScene());
    EXPECT_TRUE(dev->Clear(plat::kClearTarget, kBackground, 1));
    plat::SetBlendedQuadStates(*dev);
  }
  // Reads the back buffer directly, with no present step between a draw and the check.
  std::uint32_t At(int x, int y) { return dev->BackBuffer().At(x, y); }
  HeadlessDevice dev;
};

// Every product of two bytes rounds to nearest, whether one channel at a time or three at once.
TEST(Rasterizer, ModulateRoundsToNearest) {
  // Checks all 65,536 byte pairs. The reference is the rounded real product, e.g. 128 * 128 / 255
  // = 64.25, which rounds to 64, and 255 * 255 / 255 = 255.
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t b = 0; b < 256; ++b) {
      const auto exact = static_cast<std::uint32_t>(std::lround(a * b / 255.0));
      ASSERT_EQ(plat::Mul8(a, b), exact) << a << " " << b;
      // The three channels of c get different values so that a swapped channel would show. The
      // expected alpha is 0, so MulRgb, and AddRgbSaturate below, must clear alpha whatever the
      // inputs carry.
      const std::uint32_t c = Argb(0x5A, a, 255 - a, a ^ 0xA5);
      ASSERT_EQ(plat::MulRgb(c, b), Argb(0, exact, plat::Mul8(255 - a, b), plat::Mul8(a ^ 0xA5, b)))
          << a << " " << b;
      const std::uint32_t d = Argb(0x33, b, a, 255 - b);
      // The green sum is 255 - a plus a, always 255, so the clamp is reached exactly for every a.
      // Red, e.g. 200 + 100, clamps to 255.
      auto sum = [](std::uint32_t x, std::uint32_t y) { return std::min<std::uint32_t>(x + y, 255); };
      ASSERT_EQ(plat::AddRgbSaturate(c, d), Argb(0, sum(a, b), sum(255 - a, a), sum(a ^ 0xA5, 255 - b)))
          << a << " " << b;
    }
}

TEST(Rasterizer, UnscaledQuadMapsTexelToPixel) {
  struct Row {
    float x, y;
  };
  // (-3, -2) hangs off the top-left edge, and (60, 46) overruns the 64 x 48 target by 4 columns
  // and 2 rows, so clipping on both sides is checked.
  const Row rows[] = {{10, 20}, {0, 0}, {-3, -2}, {60, 46}};
  for (const Row& r : rows) {
    Scene s;
    auto tex = MakeTexture(*s.dev, 8, 4, Named);
    s.dev->SetTexture(tex);
    ASSERT_TRUE(DrawQuad(*s.dev, r.x, r.y, 8, 4, 0xFFFFFFFF));
    for (int py = 0; py < 48; ++py)
      for (int px = 0; px < 64; ++px) {
        const int i = px - static_cast<int>(r.x), j = py - static_cast<int>(r.y);
        const bool inside = i >= 0 && i < 8 && j >= 0 && j < 4;
        ASSERT_EQ(s.At(px, py), inside ? Named(i, j) : kBackground)
            << r.x << "," << r.y << " at " << px << "," << py;
      }
  }
}

enum class Mode { Over, Add, Off, AlphaAdd };

TEST(Rasterizer, BlendTable) {
  struct Row {
    const char* what;
    std::uint32_t texel;
    std::uint32_t diffuse;
    std::uint32_t target;
    Mode mode;
    int r, g, b;
    int tolerance;
  };
  // Over is src * alpha + dst * (1 - alpha) after the texel is modulated by the diffuse. For
  // "vertex alpha 128", the colour becomes 100, 80, 50 with alpha 128/255, so red = 100 * 0.502 +
  // 40 * 0.498 ≈ 70 and blue = 50 * 0.502 + 120 * 0.498 ≈ 85. A tolerance of 1 absorbs rounding in
  // such cases.
  const Row rows[] = {
      {"alpha 255 copies", 0xFFC8A064, 0xFFFFFFFF, 0xFF285078, Mode::Over, 200, 160, 100, 0},
      {"alpha 0 leaves the target", 0xFFC8A064, 0x00000000, 0xFF285078, Mode::Over, 40, 80, 120, 0},
      {"vertex alpha 128 halves colour and opacity", 0xFFC8A064, 0x80808080, 0xFF285078, Mode::Over, 70, 80,
       85, 1},
      {"texel alpha 128 halves opacity", 0x80C8A064, 0xFFFFFFFF, 0xFF285078, Mode::Over, 120, 120, 110, 1},
      {"transparent texel leaves the target", 0x00C8A064, 0xFFFFFFFF, 0xFF285078, Mode::Over, 40, 80, 120, 0},
      {"a coloured vertex tints", 0xFFC8A064, 0x80FF8000, 0xFF285078, Mode::Over, 120, 80, 60, 1},
      {"one/one adds", 0xFF644B0A, 0xFFFFFFFF, 0xFF285078, Mode::Add, 140, 155, 130, 0},
      {"one/one saturates", 0xFFC8A064, 0xFFFFFFFF, 0xFF2850C8, Mode::Add, 240, 240, 255, 0},
      {"one/one adds the alpha-scaled colour", 0xFFC8A064, 0x80808080, 0xFF285078, Mode::Add, 140, 160, 170,
       1},
      {"source alpha and one add the faded colour", 0x80C8A064, 0xFFFFFFFF, 0xFF285078, Mode::AlphaAdd, 140,
       160, 170, 1},
      {"blending off copies whatever the alpha", 0x00C8A064, 0xFFFFFFFF, 0xFF285078, Mode::Off, 200, 160, 100,
       0},
  };
  for (const Row& r : rows) {
    Scene s;
    // This clear replaces kBackground, so the pixel outside the quad must read r.target.
    EXPECT_TRUE(s.dev->Clear(plat::kClearTarget, r.target, 1));
    s.dev->SetTexture(MakeTexture(*s.dev, 2, 2, [&](int, int) { return r.texel; }));
    // Add and AlphaAdd set their factors here. Over and Off keep the factors set in Scene's
    // constructor.
    if (r.mode == Mode::Add || r.mode == Mode::AlphaAdd) {
      s.dev->SetSourceBlend(r.mode == Mode::Add ? plat::BlendFactor::One : plat::BlendFactor::SourceAlpha);
      s.dev->SetTargetBlend(plat::BlendFactor::One);
    }
    s.dev->SetBlending(r.mode != Mode::Off);
    // The 2 x 2 quad covers pixels 4 and 5 on each axis, so (5, 5) is inside and (3, 3) is a
    // neighbour that must stay untouched.
    ASSERT_TRUE(DrawQuad(*s.dev, 4, 4, 2, 2, r.diffuse));
    const std::uint32_t p = s.At(5, 5);
    EXPECT_NEAR(static_cast<int>(plat::RedOf(p)), r.r, r.tolerance) << r.what;
    EXPECT_NEAR(static_cast<int>(plat::GreenOf(p)), r.g, r.tolerance) << r.what;
    EXPECT_NEAR(static_cast<int>(plat::BlueOf(p)), r.b, r.tolerance) << r.what;
    EXPECT_EQ(plat::AlphaOf(p), 255u) << r.what << ": the back buffer has no alpha";
    EXPECT_EQ(s.At(3, 3), r.target) << r.what;
  }
}

TEST(Rasterizer, ScaledQuadSamplesTheNearestTexel) {
  // The scales give 8 x 4, 32 x 16 and 4 x 2 pixel quads. All are whole sizes that fit inside 64 x
  // 48 from (10, 6).
  for (const float scale : {0.5f, 2.0f, 0.25f}) {
    Scene s;
    s.dev->SetTexture(MakeTexture(*s.dev, 16, 8, Named));
    const float w = 16 * scale, h = 8 * scale;
    ASSERT_TRUE(DrawQuad(*s.dev, 10, 6, w, h, 0xFFFFFFFF));
    int covered = 0;
    for (int py = 0; py < 48; ++py)
      for (int px = 0; px < 64; ++px) {
        const int i = px - 10, j = py - 6;
        if (i >= 0 && i < w && j >= 0 && j < h) {
          ++covered;
          // The expected texel is the pixel offset divided by the scale and truncated. At 0.5,
          // pixel 3 samples texel 6; at 2, pixel 5 samples texel 2; at 0.25, pixel 1 samples texel
          // 4.
          ASSERT_EQ(s.At(px, py), Named(static_cast<int>(i / scale), static_cast<int>(j / scale)))
              << scale << " at " << px << "," << py;
        } else {
          ASSERT_EQ(s.At(px, py), kBackground) << scale << " at " << px << "," << py;
        }
      }
    EXPECT_EQ(covered, static_cast<int>(w * h));
  }
}

// A 100 x 50 image in its 128 x 64 power-of-two surface, the rest of which stays 0.
TEST(Rasterizer, PaddingTexelsStayTransparent) {
  Scene s(160, 100);
  // Padding texels are 0, so their alpha is 0 and blending leaves kBackground. The whole 128 x 64
  // quad is drawn, but only the 100 x 50 image may show.
  auto tex = MakeTexture(*s.dev, 128, 64, [](int x, int y) { return x < 100 && y < 50 ? Named(x, y) : 0u; });
  s.dev->SetTexture(tex);
  ASSERT_TRUE(DrawQuad(*s.dev, 10, 20, 128, 64, 0xFFFFFFFF));
  for (int py = 0; py < 100; ++py)
    for (int px = 0; px < 160; ++px) {
      const int i = px - 10, j = py - 20;
      const bool image = i >= 0 && i < 100 && j >= 0 && j < 50;
      ASSERT_EQ(s.At(px, py), image ? Named(i, j) : kBackground) << px << "," << py;
    }
}

// Pixel centres sit on integer coordinates; a centre on a left or top edge is inside,
// on a right or bottom edge outside. Vertices snap to 1/256 pixel first.
TEST(Rasterizer, FillRuleOnQuadEdges) {
  struct Row {
    float from, to;
    int first, last;  // covered columns and rows; first > last: none
  };
  // Coverage is from <= centre < to on each axis. For example, 10.5 to 12.5 holds centres 11 and
  // 12, and 10.25 to 10.75 holds none. 9.99 and 10.01 lie about 2.5 steps of 1/256 from 10 and
  // keep 10 inside after snapping. 9.999 and 10.001 lie under a third of a step away, and the
  // snapped span excludes 10.
  const Row rows[] = {{10, 12, 10, 11},        {10.5f, 12.5f, 11, 12}, {10.25f, 10.75f, 1, 0},
                      {9.75f, 10.25f, 10, 10}, {10, 10, 1, 0},         {9.99f, 10.01f, 10, 10},
                      {9.999f, 10.001f, 1, 0}};
  for (const Row& r : rows) {
    Scene s;
    s.dev->SetTexture(nullptr);
    DrawQuad(*s.dev, r.from, r.from, r.to - r.from, r.to - r.from, 0xFFFFFFFF);
    for (int p = 0; p < 48; ++p) {
      const bool in = p >= r.first && p <= r.last;
      // An empty row is probed along row and column 10. A null texture reads as opaque white, so a
      // covered pixel is exactly 0xFFFFFFFF.
      ASSERT_EQ(s.At(p, r.first > r.last ? 10 : r.first) == 0xFFFFFFFF, in) << r.from << " column " << p;
      ASSERT_EQ(s.At(r.first > r.last ? 10 : r.first, p) == 0xFFFFFFFF, in) << r.from << " row " << p;
    }
  }
}

// Triangles that share edges add up to one layer: no pixel twice, none left out.
TEST(Rasterizer, SharedEdgesDrawEachPixelOnce) {
  // Clearing to 0 and adding One/One means a pixel drawn twice reads 0x020202 rather than
  // 0x010101. Culling is off, so winding cannot hide a triangle.
  Scene s;
  EXPECT_TRUE(s.dev->Clear(plat::kClearTarget, 0, 1));
  s.dev->SetTexture(nullptr);
  s.dev->SetSourceBlend(plat::BlendFactor::One);
  s.dev->SetTargetBlend(plat::BlendFactor::One);
  s.dev->SetCulling(plat::CullMode::None);
  // The centre, the radii and the 0.1 radian phase are not whole numbers, so edges cross pixel
  // centres at arbitrary fractions.
  const double cx = 31.37, cy = 22.61;
  const int n = 11;
  std::vector<plat::ScreenVertex> fan;
  // rim[n] is rim[0]'s angle plus a full turn, which closes the fan back to its first edge.
  double rim[n + 1][2];
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * M_PI * i / n + 0.1;
    rim[i][0] = cx + 20.3 * std::cos(a);
    rim[i][1] = cy + 17.9 * std::sin(a);
  }
  for (int i = 0; i < n; ++i) {
    // Colour 0xFF010101 adds exactly 1 per channel for each time a pixel is drawn.
    const plat::ScreenVertex c{static_cast<float>(cx), static_cast<float>(cy), 0, 1, 0xFF010101, 0, 0};
    plat::ScreenVertex p = c, q = c;
    p.x = static_cast<float>(rim[i][0]);
    p.y = static_cast<float>(rim[i][1]);
    q.x = static_cast<float>(rim[i + 1][0]);
    q.y = static_cast<float>(rim[i + 1][1]);
    fan.insert(fan.end(), {c, p, q});
  }
  // The fan holds 3n vertices as n independent triangles. Every inner edge is therefore given
  // twice, once from each side.
  ASSERT_TRUE(s.dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleList, n, fan.data()));
  int ones = 0;
  for (int py = 0; py < 48; ++py)
    for (int px = 0; px < 64; ++px) {
      const std::uint32_t v = s.At(px, py) & 0xFFFFFF;
      ASSERT_TRUE(v == 0 || v == 0x010101) << px << "," << py << " drawn more than once";
      // Where the centre is clearly inside or outside the polygon, the answer is known.
      double inside = 1e9;
      for (int i = 0; i < n; ++i) {
        const double ex = rim[i + 1][0] - rim[i][0], ey = rim[i + 1][1] - rim[i][1];
        // This is the signed distance from the pixel centre to edge i, positive on the interior
        // side. Its minimum over all edges is positive only inside the convex polygon.
        inside = std::min(inside, (ex * (py - rim[i][1]) - ey * (px - rim[i][0])) / std::hypot(ex, ey));
      }
      // Within 0.01 pixel of an edge, vertex snapping may tip the answer either way, so only the
      // exclusive-drawing check above applies there.
      if (inside > 0.01) {
        ASSERT_EQ(v, 0x010101u) << px << "," << py << " left out";
      }
      if (inside < -0.01) {
        ASSERT_EQ(v, 0u) << px << "," << py;
      }
      ones += v != 0;
    }
  // The 11-gon inscribed in the 20.3 x 17.9 ellipse has an area of about 1080 pixels, so fewer
  // than 900 lit pixels would mean large gaps.
  EXPECT_GT(ones, 900);
}

// Square quads on whole pixels put pixel centres exactly on every shared edge and diagonal.
TEST(Rasterizer, QuadGridDrawsEachPixelOnce) {
  Scene s;
  EXPECT_TRUE(s.dev->Clear(plat::kClearTarget, 0, 1));
  s.dev->SetTexture(nullptr);
  s.dev->SetSourceBlend(plat::BlendFactor::One);
  s.dev->SetTargetBlend(plat::BlendFactor::One);
  // The 5 x 4 grid of 8-pixel quads tiles x 3..42 and y 2..33. Each quad's diagonal runs through
  // pixel centres, so both the shared quad edges and the diagonals are tested.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 5; ++col) DrawQuad(*s.dev, 3.0f + col * 8, 2.0f + row * 8, 8, 8, 0xFF010101);
  for (int py = 0; py < 48; ++py)
    for (int px = 0; px < 64; ++px) {
      const bool inside = px >= 3 && px < 43 && py >= 2 && py < 34;
      ASSERT_EQ(s.At(px, py) & 0xFFFFFF, inside ? 0x010101u : 0u) << px << "," << py;
    }
}

TEST(Rasterizer, WrapAddressingRepeatsTheTexture) {
  struct Row {
    int size;
    float u0, u1;
    int pixels;
  };
  // u1 - u0 always equals pixels / size, so each pixel steps one texel. Row {4, -1, 1, 8} starts
  // at offset -4, which wraps to the same texels as 0. Row {3, -1, 0, 3} starts at -3, so texel i
  // appears at pixel i.
  const Row rows[] = {{4, 0, 2, 8}, {3, 0, 2, 6}, {4, -1, 1, 8}, {3, -1, 0, 3}, {4, 3, 4, 4}};
  for (const Row& r : rows) {
    Scene s;
    s.dev->SetTexture(MakeTexture(*s.dev, r.size, r.size, Named));
    const float x = 5, y = 5, e = static_cast<float>(r.pixels);
    // v uses the same range as u, so both axes wrap alike.
    const plat::ScreenVertex v[4] = {{x, y, 0, 1, 0xFFFFFFFF, r.u0, r.u0},
                                     {x + e, y, 0, 1, 0xFFFFFFFF, r.u1, r.u0},
                                     {x, y + e, 0, 1, 0xFFFFFFFF, r.u0, r.u1},
                                     {x + e, y + e, 0, 1, 0xFFFFFFFF, r.u1, r.u1}};
    ASSERT_TRUE(s.dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, v));
    const int offset = static_cast<int>(std::floor(r.u0 * r.size));
    for (int j = 0; j < r.pixels; ++j)
      for (int i = 0; i < r.pixels; ++i) {
        // In C++, -1 % 3 is -1, so size is added and the value reduced again to give 2.
        const int tx = ((i + offset) % r.size + r.size) % r.size,
                  ty = ((j + offset) % r.size + r.size) % r.size;
        ASSERT_EQ(s.At(5 + i, 5 + j), Named(tx, ty)) << r.size << " " << r.u0 << " at " << i << "," << j;
      }
  }
}

TEST(Rasterizer, UnboundTextureReadsOpaqueWhite) {
  Scene s;
  s.dev->SetTexture(nullptr);
  // With no texture the diffuse colour must pass through unchanged.
  DrawQuad(*s.dev, 0, 0, 4, 4, 0xFF4080C0);
  EXPECT_EQ(s.At(1, 1), 0xFF4080C0u);
  EXPECT_TRUE(s.dev->Clear(plat::kClearTarget, 0, 1));
  DrawQuad(*s.dev, 0, 0, 4, 4, 0x80FFFFFF);
  // Alpha 0x80 over black gives 255 * 128 / 255 ≈ 128 for red.
  EXPECT_NEAR(static_cast<int>(plat::RedOf(s.At(1, 1))), 128, 1);
}

TEST(Rasterizer, DepthTestKeepsTheNearerPixel) {
  Scene s(64, 48, true);
  s.dev->SetTexture(nullptr);
  s.dev->SetBlending(false);
  s.dev->SetDepthTest(true);
  auto quad = [&](float z, std::uint32_t colour) {
    const plat::ScreenVertex v[4] = {{0, 0, z, 1, colour, 0, 0},
                                     {8, 0, z, 1, colour, 0, 0},
                                     {0, 8, z, 1, colour, 0, 0},
                                     {8, 8, z, 1, colour, 0, 0}};
    EXPECT_TRUE(s.dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, v));
  };
  // Depth is cleared to 1.0 here, because Scene's constructor clears only the colour target.
  ASSERT_TRUE(s.dev->Clear(plat::kClearTarget | plat::kClearDepth, 0, 1.0f));
  quad(0.5f, 0xFFFF0000);
  quad(0.7f, 0xFF00FF00);
  EXPECT_EQ(s.At(3, 3), 0xFFFF0000u) << "farther pixel hidden";
  quad(0.5f, 0xFF0000FF);
  // The comparison passes on equal depth, so a test using strict less-than would keep blue from
  // landing here.
  EXPECT_EQ(s.At(3, 3), 0xFF0000FFu) << "equal depth passes";
  quad(1.5f, 0xFFFFFFFF);
  EXPECT_EQ(s.At(3, 3), 0xFF0000FFu);
  s.dev->SetDepthTest(false);
  quad(0.9f, 0xFF00FF00);
  EXPECT_EQ(s.At(3, 3), 0xFF00FF00u) << "without the test the later pixel wins";
}

// With y growing downward on screen, tl → tr → bl turns clockwise and tl → bl → tr turns
// counter-clockwise.
TEST(Rasterizer, CullingDropsOneWinding) {
  struct Row {
    plat::CullMode mode;
    bool clockwiseDrawn, counterDrawn;
  };
  const Row rows[] = {{plat::CullMode::CounterClockwise, true, false},
                      {plat::CullMode::Clockwise, false, true},
                      {plat::CullMode::None, true, true}};
  for (const Row& r : rows) {
    Scene s;
    s.dev->SetTexture(nullptr);
    s.dev->SetCulling(r.mode);
    const plat::ScreenVertex tl{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, tr{8, 0, 0, 1, 0xFFFFFFFF, 0, 0},
        bl{0, 8, 0, 1, 0xFFFFFFFF, 0, 0};
    const plat::ScreenVertex clockwise[3] = {tl, tr, bl};
    plat::ScreenVertex counter[3] = {tl, bl, tr};
    // The counter-clockwise triangle is moved 20 pixels right so that each winding has its own
    // probe pixel.
    for (auto& v : counter) v.x += 20;
    EXPECT_TRUE(s.dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleList, 1, clockwise));
    EXPECT_TRUE(s.dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleList, 1, counter));
    EXPECT_EQ(s.At(1, 1) == 0xFFFFFFFF, r.clockwiseDrawn);
    EXPECT_EQ(s.At(21, 1) == 0xFFFFFFFF, r.counterDrawn);
  }
}

TEST(Rasterizer, VertexColoursInterpolateAcrossTheQuad) {
  Scene s(256, 4);
  s.dev->SetTexture(nullptr);
  const plat::ScreenVertex v[4] = {{0, 0, 0, 1, 0xFF000000, 0, 0},
                                   {255, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {0, 4, 0, 1, 0xFF000000, 0, 0},
                                   {255, 4, 0, 1, 0xFFFFFFFF, 0, 0}};
  ASSERT_TRUE(s.dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, v));
  // Pixel x has its centre at x, where the colour is x / 255 of white, i.e. grey x. Column 255
  // lies on the right edge and is outside the quad, so the loop stops at 254.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 255; ++x) ASSERT_EQ(s.At(x, y), Argb(255, x, x, x)) << x << "," << y;
}

// With differing rhw the texture follows the perspective: u = a / (3 - 2a) across the quad.
TEST(Rasterizer, TextureCoordinatesArePerspectiveCorrect) {
  Scene s;
  s.dev->SetTexture(MakeTexture(*s.dev, 10, 1, Named));
  // The right edge has a third of the left edge's rhw. For screen fraction a, u = a/3 / ((1 - a) +
  // a/3) = a / (3 - 2a).
  const float far = 1.0f / 3;
  const plat::ScreenVertex v[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {64, 0, 0, far, 0xFFFFFFFF, 1, 0},
                                   {0, 4, 0, 1, 0xFFFFFFFF, 0, 1},
                                   {64, 4, 0, far, 0xFFFFFFFF, 1, 1}};
  ASSERT_TRUE(s.dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, v));
  // Pixel 32 has a = 0.5 and u = 0.25, which is texel 2.5, so it samples 2. Pixel 60 has a =
  // 0.9375 and u ≈ 0.833, so it samples texel 8. Linear interpolation would give texels 5 and 9.
  const int expected[][2] = {{8, 0}, {32, 2}, {40, 3}, {60, 8}};
  for (const auto& e : expected) EXPECT_EQ(s.At(e[0], 1), Named(e[1], 0)) << "pixel " << e[0];
}

TEST(Rasterizer, UnusableVerticesDrawNothingAndHugeOnesAreClipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Row {
    float x0, x1, u1;
    bool drawn;
  };
  // NaN, infinite or 1e30 positions and NaN or 1e30 texture coordinates draw nothing. ±1e6
  // positions are clipped and fill the screen. The u1 rows 2e5 and 3e5 fall on either side of
  // where drawing stops.
  const Row rows[] = {{nan, 8, 1, false},        {0, inf, 1, false},        {-1e30f, 1e30f, 1, false},
                      {0, 8, nan, false},        {0, 8, 1e30f, false},      {-1e6f, 1e6f, 1, true},
                      {-1e6f, 1e6f, 2e5f, true}, {-1e6f, 1e6f, 3e5f, false}};
  for (const Row& r : rows) {
    Scene s;
    s.dev->SetTexture(MakeTexture(*s.dev, 4, 4, Named));
    const plat::ScreenVertex v[4] = {{r.x0, -1e3f, 0, 1, 0xFFFFFFFF, 0, 0},
                                     {r.x1, -1e3f, 0, 1, 0xFFFFFFFF, r.u1, 0},
                                     {r.x0, 1e3f, 0, 1, 0xFFFFFFFF, 0, 1},
                                     {r.x1, 1e3f, 0, 1, 0xFFFFFFFF, r.u1, 1}};
    ASSERT_TRUE(s.dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, v));
    int drawn = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) drawn += s.At(x, y) != kBackground;
    // Each row expects either the full 64 x 48 screen or nothing. Partial coverage fails both
    // cases.
    if (r.drawn)
      EXPECT_EQ(drawn, 64 * 48) << r.x0 << " " << r.x1 << " " << r.u1;
    else
      EXPECT_EQ(drawn, 0) << r.x0 << " " << r.x1 << " " << r.u1;
  }
}

}  // namespace
