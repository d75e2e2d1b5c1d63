/*
 * Tests the software device's vertex path: format layouts, buffer locking, transformation to
 * pixels, depth testing, index range checks, near-plane clipping, lighting, matrix blending and
 * vertex program handles. Each test builds its own HeadlessDevice; most call SetPixelView, under
 * which a point (x, -y, 0) lands on pixel (x, y), then upload vertices with Upload, bind a stream
 * and a format, and draw between BeginScene and EndScene. PixelOf, DrawList and Corner wrap those
 * steps for the drawing tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/image/png_writer.h"
#include "platform/render/clipper.h"
#include "platform/render/device.h"
#include "platform/render/graphics_faults.h"
#include "platform/render/vertex_format.h"
#include "tests/platform/shots.h"
#include "tests/support/headless_device.h"
#include "tests/support/vertex_buffers.h"

namespace {

using kvrtest::Blended;
using kvrtest::HeadlessDevice;
using kvrtest::PosColour;
using kvrtest::PosNormal;
using kvrtest::SetPixelView;
using kvrtest::Upload;
using kvrtest::UploadIndices;
using plat::Matrix;
using plat::PrimitiveType;
using plat::Vector3;

constexpr float kPi = 3.14159265358979f;

TEST(VertexFormat, LayoutsOfTheModelFormats) {
  struct Row {
    const char* name;
    std::uint32_t fvf;
    int size, weights, indices, normal, diffuse, specular, tex0, texSets;
  };
  // Each row gives a format's total size and byte offsets; -1 marks a part the format lacks, and
  // weights counts blend weights.
  const Row rows[] = {
      {.name = "xyz normal diffuse tex1",
       .fvf = 0x152,
       .size = 36,
       .weights = 0,
       .indices = -1,
       .normal = 12,
       .diffuse = 24,
       .specular = -1,
       .tex0 = 28,
       .texSets = 1},
      {.name = "with specular",
       .fvf = 0x1D2,
       .size = 40,
       .weights = 0,
       .indices = -1,
       .normal = 12,
       .diffuse = 24,
       .specular = 28,
       .tex0 = 32,
       .texSets = 1},
      {.name = "blended",
       .fvf = 0x115C,
       .size = 52,
       .weights = 3,
       .indices = 24,
       .normal = 28,
       .diffuse = 40,
       .specular = -1,
       .tex0 = 44,
       .texSets = 1},
      {.name = "two sets",
       .fvf = 0x2D2,
       .size = 48,
       .weights = 0,
       .indices = -1,
       .normal = 12,
       .diffuse = 24,
       .specular = 28,
       .tex0 = 32,
       .texSets = 2},
      {.name = "blended two sets",
       .fvf = 0x12DC,
       .size = 64,
       .weights = 3,
       .indices = 24,
       .normal = 28,
       .diffuse = 40,
       .specular = 44,
       .tex0 = 48,
       .texSets = 2},
      {.name = "mesh",
       .fvf = 0x112,
       .size = 32,
       .weights = 0,
       .indices = -1,
       .normal = 12,
       .diffuse = -1,
       .specular = -1,
       .tex0 = 24,
       .texSets = 1},
      {.name = "two weights",
       .fvf = plat::kFvfXyzB2 | plat::kFvfNormal,
       .size = 32,
       .weights = 2,
       .indices = -1,
       .normal = 20,
       .diffuse = -1,
       .specular = -1,
       .tex0 = 0,
       .texSets = 0},
  };
  for (const Row& r : rows) {
    plat::VertexLayout l;
    ASSERT_TRUE(plat::DescribeFvf(r.fvf, l)) << r.name;
    EXPECT_EQ(l.size, r.size) << r.name;
    EXPECT_EQ(l.weights, r.weights) << r.name;
    EXPECT_EQ(l.matrixIndices, r.indices) << r.name;
    EXPECT_EQ(l.normal, r.normal) << r.name;
    EXPECT_EQ(l.diffuse, r.diffuse) << r.name;
    EXPECT_EQ(l.specular, r.specular) << r.name;
    EXPECT_EQ(l.texSets, r.texSets) << r.name;
    // tex0 is only compared where the format has a texture set, so the last row's 0 is never read.
    if (r.texSets > 0) {
      EXPECT_EQ(l.texOffset[0], r.tex0) << r.name;
    }
  }
  // FvfSize returns 0 for a format it refuses, such as one with no position at all or with nine
  // texture sets.
  const std::uint32_t refused[] = {0,
                                   plat::kFvfNormal,
                                   0x001 | plat::kFvfXyz,
                                   plat::kFvfXyz | plat::kFvfLastBetaUByte4,
                                   plat::kFvfXyzRhw | plat::kFvfNormal,
                                   plat::kFvfXyz | plat::FvfTex(9),
                                   plat::kFvfXyz | plat::FvfTex(1) | plat::FvfTexSize3(1)};
  for (std::uint32_t f : refused) EXPECT_EQ(plat::FvfSize(f), 0) << std::hex << f;
}

// The buffer is 64 bytes, so a lock must keep offset plus size within 64; 60 + 8 = 68 fails.
TEST(VertexBuffers, LockRangesAndFaults) {
  HeadlessDevice dev(8, 8);
  auto vb = dev->CreateVertexBuffer(64, kvrtest::kPosColourFvf);
  ASSERT_TRUE(vb);
  EXPECT_EQ(vb->Length(), 64u);
  EXPECT_EQ(vb->Fvf(), kvrtest::kPosColourFvf);
  void* p = nullptr;
  EXPECT_FALSE(vb->Lock(60, 8, p)) << "past the end";
  // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which a plain sum check would pass; the range must
  // still be refused.
  EXPECT_FALSE(vb->Lock(0xFFFFFFF0u, 0x20, p)) << "offset and size wrapping around";
  ASSERT_TRUE(vb->Lock(16, 16, p));
  // Lock hands back a pointer into the buffer's own bytes at the offset.
  EXPECT_EQ(static_cast<std::uint8_t*>(p), vb->Bytes() + 16);
  EXPECT_FALSE(vb->Lock(0, 0, p)) << "already locked";
  EXPECT_TRUE(vb->Unlock());
  EXPECT_FALSE(vb->Unlock());
  // A zero-length vertex buffer and an index buffer one byte over kMaxLength are both refused.
  EXPECT_FALSE(dev->CreateVertexBuffer(0, 0));
  EXPECT_FALSE(dev->CreateIndexBuffer(plat::BufferBytes::kMaxLength + 1));

  plat::GraphicsFaults faults;
  // buffersLeft = 1 lets one more buffer be made and refuseBufferLock fails every lock, while the
  // scoped faults live.
  faults.buffersLeft = 1;
  faults.refuseBufferLock = true;
  plat::ScopedGraphicsFaults scoped(&faults);
  auto ib = dev->CreateIndexBuffer(6);
  ASSERT_TRUE(ib);
  EXPECT_FALSE(ib->Lock(0, 0, p));
  EXPECT_FALSE(dev->CreateIndexBuffer(6)) << "the last buffer allowed is used";
}

// Where the vertex stage puts a point, as a pixel and a depth.
Vector3 PixelOf(plat::Device& device, const Vector3& point) {
  // Sends the point as one white vertex through ProcessVertices without drawing, then maps its
  // clip position through the viewport; {-1, -1, -1} on failure matches no expected pixel, so a
  // refusal fails the row.
  auto vb =
      Upload(device, std::vector<PosColour>{{point.x, point.y, point.z, 0xFFFFFFFF}}, kvrtest::kPosColourFvf);
  EXPECT_TRUE(device.SetStreamSource(0, vb, sizeof(PosColour)));
  EXPECT_TRUE(device.SetVertexShader(kvrtest::kPosColourFvf));
  plat::ShadedVertex out;
  if (!device.ProcessVertices(0, 1, &out)) return {-1, -1, -1};
  return device.GetViewport().ToScreen(out.clip);
}

TEST(VertexPipeline, KnownPointsLandOnKnownPixels) {
  // Distance from the eye to the plane z = 0, where 30 units, half the 60-pixel height, span a
  // half-angle of pi / 8.
  const float eyeDistance = 30 / std::tan(kPi / 8);
  // A point d from the eye gets depth (d - 0.1) * 1000 / (1000 - 0.1) / d, which is 0 at d = 0.1
  // as the near-plane row expects.
  const float atZero = (eyeDistance - 0.1f) * 1000 / (1000 - 0.1f) / eyeDistance;
  const float atDouble = (2 * eyeDistance - 0.1f) * 1000 / (1000 - 0.1f) / (2 * eyeDistance);
  const plat::Quaternion quarterRoll = plat::Quaternion::FromYawPitchRoll(0, 0, kPi / 2);
  struct Row {
    const char* name;
    Matrix world;
    Vector3 point;
    Vector3 pixel;
  };
  // The roll takes (10, 0, 0) to (0, 10, 0); moving by (40, -30) gives (40, -20), pixel (40, 20).
  // At twice the distance a point sits half as far from the centre (40, 30), so x = 0, y = 0 lands
  // on (20, 15).
  const Row rows[] = {
      {.name = "identity", .world = Matrix::Identity(), .point = {10, -20, 0}, .pixel = {10, 20, atZero}},
      {.name = "translated",
       .world = Matrix::Translation({5, -5, 0}),
       .point = {10, -20, 0},
       .pixel = {15, 25, atZero}},
      {.name = "rolled a quarter, then moved",
       .world = Matrix::Rotation(quarterRoll) * Matrix::Translation({40, -30, 0}),
       .point = {10, 0, 0},
       .pixel = {40, 20, atZero}},
      {.name = "twice as far",
       .world = Matrix::Identity(),
       .point = {0, 0, eyeDistance},
       .pixel = {20, 15, atDouble}},
      {.name = "near plane",
       .world = Matrix::Identity(),
       .point = {40, -30, 0.1f - eyeDistance},
       .pixel = {40, 30, 0}},
  };
  HeadlessDevice dev(80, 60, true);
  for (const Row& r : rows) {
    // The view is set again for each row because each row sets its own world matrix.
    SetPixelView(*dev);
    dev->SetTransform(plat::TransformKind::World, r.world);
    dev->SetLighting(false);
    const Vector3 got = PixelOf(*dev, r.point);
    EXPECT_NEAR(got.x, r.pixel.x, 1e-3f) << r.name;
    EXPECT_NEAR(got.y, r.pixel.y, 1e-3f) << r.name;
    EXPECT_NEAR(got.z, r.pixel.z, 1e-4f) << r.name;
  }
}

// Draws v as a triangle list of v.size() / 3 triangles; ASSERT inside a void helper ends only the
// helper, not the calling test.
void DrawList(plat::Device& dev, const std::vector<PosColour>& v) {
  auto vb = Upload(dev, v, kvrtest::kPosColourFvf);
  ASSERT_TRUE(dev.SetStreamSource(0, vb, sizeof(PosColour)));
  ASSERT_TRUE(dev.SetVertexShader(kvrtest::kPosColourFvf));
  ASSERT_TRUE(dev.DrawPrimitive(PrimitiveType::TriangleList, 0, static_cast<std::uint32_t>(v.size() / 3)));
}

// A clockwise (as seen) triangle covering pixels x0..x1, y0..y1 of the pixel view at depth z.
std::vector<PosColour> Corner(float x0, float y0, float x1, float y1, float z, std::uint32_t colour) {
  // y is negated for the pixel view; the corners are top-left, top-right and bottom-left, so the
  // hypotenuse runs from (x1, y0) to (x0, y1).
  return {{x0, -y0, z, colour}, {x1, -y0, z, colour}, {x0, -y1, z, colour}};
}

TEST(VertexPipeline, DrawnTrianglesKeepTheNearerOne) {
  // Both drawing orders are tried so the result cannot come from painting order; z -5 is nearer
  // because the eye sits on the negative z side.
  for (bool nearFirst : {true, false}) {
    HeadlessDevice dev(80, 60, true);
    SetPixelView(*dev);
    dev->SetLighting(false);
    dev->SetTexture(nullptr);
    ASSERT_TRUE(dev->BeginScene());
    ASSERT_TRUE(dev->Clear(plat::kClearTarget | plat::kClearDepth, 0, 1));
    const auto nearer = Corner(10, 10, 50, 50, -5, 0xFFFF0000),
               further = Corner(20, 20, 70, 58, 5, 0xFF0000FF);
    DrawList(*dev, nearFirst ? nearer : further);
    DrawList(*dev, nearFirst ? further : nearer);
    ASSERT_TRUE(dev->EndScene());
    const plat::PixelView px = dev->BackBuffer();
    EXPECT_EQ(px.At(12, 12), 0xFFFF0000u) << "only the nearer triangle covers it";
    EXPECT_EQ(px.At(25, 25), 0xFFFF0000u) << "both cover it; the nearer wins, drawn first or not";
    EXPECT_EQ(px.At(22, 50), 0xFF0000FFu) << "only the further one covers it";
    EXPECT_EQ(px.At(75, 5), 0xFF000000u);
    // At x = 60 the further triangle's hypotenuse from (70, 20) to (20, 58) is at y 27.6, so (60,
    // 40) lies past it; (22, 50) has x + y = 72, past the nearer one's edge x + y = 60.
    EXPECT_EQ(px.At(60, 40), 0xFF000000u) << "outside the further triangle's hypotenuse";
  }
}

TEST(VertexPipeline, IndexedDrawsCheckTheirRanges) {
  HeadlessDevice dev(80, 60, true);
  SetPixelView(*dev);
  dev->SetLighting(false);
  const std::vector<PosColour> quad = {
      {10, -10, 0, 0xFF00FF00}, {30, -10, 0, 0xFF00FF00}, {10, -30, 0, 0xFF00FF00}, {30, -30, 0, 0xFF00FF00}};
  auto vb = Upload(*dev, quad, kvrtest::kPosColourFvf);
  EXPECT_TRUE(dev->SetStreamSource(0, vb, sizeof(PosColour)));
  EXPECT_TRUE(dev->SetVertexShader(kvrtest::kPosColourFvf));
  ASSERT_TRUE(dev->BeginScene());
  EXPECT_TRUE(dev->Clear(plat::kClearTarget | plat::kClearDepth, 0, 1));
  // The arguments are type, minimum index, vertex count, start index and primitive count.
  EXPECT_FALSE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 4, 0, 2)) << "no index buffer";
  // The strip 0 1 2 3, then a list whose second triangle names vertex 4, one past the buffer.
  ASSERT_TRUE(dev->SetIndices(UploadIndices(*dev, {0, 1, 2, 3, 0, 1, 2, 2, 1, 4}), 0));
  // Start index 4 reads the triangles (0, 1, 2) and (2, 1, 4).
  EXPECT_FALSE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 5, 4, 2))
      << "vertex 4 is past the buffer";
  EXPECT_FALSE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 4, 2)) << "index 4 outside 0..3";
  // Minimum 1 with three vertices allows indices 1..3, but the triangle at start 4 begins with 0.
  EXPECT_FALSE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 3, 4, 1))
      << "index 0 below the minimum";
  // Two strip triangles need four indices from 8, but the buffer holds ten.
  EXPECT_FALSE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 4, 8, 2))
      << "indices past the buffer";
  EXPECT_FALSE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 4, 0, 0));
  EXPECT_FALSE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 0xFFFFFFFFu, 0, 2))
      << "a vertex range far past the buffer is refused before anything is made for it";
  EXPECT_EQ(dev->BackBuffer().At(20, 20), 0xFF000000u) << "a refused draw draws nothing";
  // With a valid range the strip covers the 10..30 square; each corner and the centre are checked.
  EXPECT_TRUE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 4, 0, 2));
  for (auto [x, y] : {std::pair{11, 11}, {29, 11}, {11, 29}, {29, 29}, {20, 20}})
    EXPECT_EQ(dev->BackBuffer().At(x, y), 0xFF00FF00u)
        << "both strip triangles face the camera: " << x << "," << y;
  // DrawPrimitive checks its vertex range against the stream's four vertices just as indexed draws
  // do.
  EXPECT_FALSE(dev->DrawPrimitive(PrimitiveType::TriangleList, 2, 1)) << "vertices 2..4 run past the buffer";
  // A base vertex index moves every index.
  ASSERT_TRUE(dev->SetIndices(UploadIndices(*dev, {0, 1, 2}), 1));
  // With base 1 the indices 0, 1, 2 read vertices 1, 2, 3, all inside the buffer.
  EXPECT_TRUE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1));
  EXPECT_TRUE(dev->SetIndices(nullptr, 2));
  // With base 2, index 2 reads vertex 4, one past the buffer.
  EXPECT_FALSE(dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1))
      << "base 2: vertex 4 missing";
  ASSERT_TRUE(dev->EndScene());
  EXPECT_FALSE(dev->DrawPrimitive(PrimitiveType::TriangleList, 0, 1)) << "outside a scene";
}

TEST(VertexPipeline, NearPlaneClippingKeepsTheVisiblePart) {
  HeadlessDevice dev(80, 60, true);
  SetPixelView(*dev);
  dev->SetLighting(false);
  // Culling is off so the clipped triangle draws whichever way it winds.
  dev->SetCulling(plat::CullMode::None);
  // The eye is this far on the -z side of z = 0, so eye - 100 puts the third vertex 100 units
  // behind the camera.
  const float eye = -30 / std::tan(kPi / 8);
  ASSERT_TRUE(dev->BeginScene());
  EXPECT_TRUE(dev->Clear(plat::kClearTarget | plat::kClearDepth, 0, 1));
  // A floor-like triangle from in front of the camera to far behind it: only the front part can show.
  DrawList(*dev, {{20, -50, 0, 0xFFFFFFFF}, {60, -50, 0, 0xFFFFFFFF}, {40, -50, eye - 100, 0xFFFFFFFF}});
  ASSERT_TRUE(dev->EndScene());
  const plat::PixelView px = dev->BackBuffer();
  // The picture is left for a person to look at; the checks below read the pixels themselves.
  EXPECT_TRUE(plat::WritePng(kvrtest::PlatformShot("near_plane_clip.png"), px));
  // Toward the camera the floor runs down and off the screen, widening as it comes.
  EXPECT_EQ(px.At(40, 51), 0xFFFFFFFFu) << "the part in front of the near plane is drawn";
  EXPECT_EQ(px.At(40, 59), 0xFFFFFFFFu);
  EXPECT_EQ(px.At(40, 49), 0xFF000000u) << "nothing beyond the far edge";
  // White pixels are counted separately above row 50, the floor's far edge, and from it down.
  int lit = 0, above = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) (y < 50 ? above : lit) += px.At(x, y) == 0xFFFFFFFFu;
  EXPECT_GT(lit, 300);
  EXPECT_EQ(above, 0) << "nothing behind the camera folds over the top";

  // The clipper's own cases: one vertex behind the near plane gives a four-sided polygon.
  plat::ShadedVertex a, b, c, out[plat::kMaxClippedVertices];
  // Here clip z below 0 is behind the near plane; with c at -0.5 the edges from c to a and from b
  // to c are cut, leaving a, b and two new points.
  a.clip = {0, 0, 0.5f, 1};
  b.clip = {0.5f, 0, 0.5f, 1};
  c.clip = {0, 0.5f, -0.5f, 1};
  EXPECT_EQ(plat::ClipTriangle(a, b, c, out), 4);
  // The new points sit on z = 0 up to rounding.
  for (int i = 0; i < 4; ++i) EXPECT_GE(out[i].clip.z, -1e-6f);
  c.clip.z = 0.25f;
  EXPECT_EQ(plat::ClipTriangle(a, b, c, out), 3) << "inside: untouched";
  a.clip.z = b.clip.z = c.clip.z = -1;
  EXPECT_EQ(plat::ClipTriangle(a, b, c, out), 0) << "all behind";
}

TEST(VertexPipeline, DirectionalLightTable) {
  // Expected colour is material diffuse times the cosine between normal and reversed light
  // direction, plus material ambient times the ambient colour: facing gives 255, 128, 64; 60
  // degrees gives cos 0.5, so 128, 64, 32; sideways gives 0.6, so 153, 77, 38; ambient 0.2 of
  // white gives 51 per channel.
  struct Row {
    const char* name;
    Vector3 lightDirection;
    Vector3 normal;
    std::uint32_t ambient;
    std::uint32_t expected;
  };
  // Material diffuse (1, 0.5, 0.25), ambient (0.2, 0.2, 0.2), light diffuse white.
  const Row rows[] = {
      {.name = "facing the light",
       .lightDirection = {0, 0, 1},
       .normal = {0, 0, -1},
       .ambient = 0,
       .expected = 0xFFFF8040},
      {.name = "at 60 degrees",
       .lightDirection = {0, 0, 1},
       .normal = {0, std::sqrt(3.0f) / 2, -0.5f},
       .ambient = 0,
       .expected = 0xFF804020},
      {.name = "away from the light",
       .lightDirection = {0, 0, 1},
       .normal = {0, 0, 1},
       .ambient = 0,
       .expected = 0xFF000000},
      {.name = "away, with ambient light",
       .lightDirection = {0, 0, 1},
       .normal = {0, 0, 1},
       .ambient = 0x00FFFFFF,
       .expected = 0xFF333333},
      {.name = "unnormalised light direction",
       .lightDirection = {0, 0, 7},
       .normal = {0, 0, -1},
       .ambient = 0,
       .expected = 0xFFFF8040},
      {.name = "sideways light",
       .lightDirection = {-1, 0, 0},
       .normal = {0.6f, 0, -0.8f},
       .ambient = 0,
       .expected = 0xFF994D26},
  };
  HeadlessDevice dev(80, 60, true);
  for (const Row& r : rows) {
    SetPixelView(*dev);
    dev->SetLighting(true);
    plat::DirectionalLight light;
    // The length-7 row expects the direction to be normalised, giving the same colour as length 1.
    light.direction = r.lightDirection;
    light.diffuse = {1, 1, 1, 1};
    EXPECT_TRUE(dev->SetLight(0, light));
    EXPECT_TRUE(dev->EnableLight(0, true));
    plat::Material m;
    m.diffuse = {1, 0.5f, 0.25f, 1};
    m.ambient = {0.2f, 0.2f, 0.2f, 1};
    dev->VertexStage().material = m;
    // The ambient row uses 0x00FFFFFF and still expects 51, so the ambient colour's alpha byte
    // does not scale it.
    dev->VertexStage().ambient = r.ambient;
    const std::vector<PosNormal> tri = {{20, -10, 0, r.normal.x, r.normal.y, r.normal.z},
                                        {60, -10, 0, r.normal.x, r.normal.y, r.normal.z},
                                        {20, -50, 0, r.normal.x, r.normal.y, r.normal.z}};
    auto vb = Upload(*dev, tri, kvrtest::kPosNormalFvf);
    EXPECT_TRUE(dev->SetStreamSource(0, vb, sizeof(PosNormal)));
    EXPECT_TRUE(dev->SetVertexShader(kvrtest::kPosNormalFvf));
    dev->SetTexture(nullptr);
    ASSERT_TRUE(dev->BeginScene());
    EXPECT_TRUE(dev->Clear(plat::kClearTarget | plat::kClearDepth, 0, 1));
    ASSERT_TRUE(dev->DrawPrimitive(PrimitiveType::TriangleList, 0, 1));
    ASSERT_TRUE(dev->EndScene());
    // Pixel (25, 15) lies inside the triangle with corners at pixels (20, 10), (60, 10) and (20,
    // 50).
    EXPECT_EQ(dev->BackBuffer().At(25, 15), r.expected) << r.name;
  }
}

TEST(VertexPipeline, VertexColourIsTheDiffuseMaterialByDefault) {
  HeadlessDevice dev(80, 60, true);
  SetPixelView(*dev);
  plat::DirectionalLight light;
  light.direction = {0, 0, 1};
  light.diffuse = {1, 1, 1, 1};
  EXPECT_TRUE(dev->SetLight(0, light));
  EXPECT_TRUE(dev->EnableLight(0, true));
  dev->VertexStage().material.diffuse = {0, 0, 1, 1};
  struct V {
    float x, y, z, nx, ny, nz;
    std::uint32_t diffuse;
  };
  const std::uint32_t fvf = plat::kFvfXyz | plat::kFvfNormal | plat::kFvfDiffuse;
  auto vb = Upload(*dev,
                   std::vector<V>{{20, -10, 0, 0, 0, -1, 0xFF00FF00},
                                  {60, -10, 0, 0, 0, -1, 0xFF00FF00},
                                  {20, -50, 0, 0, 0, -1, 0xFF00FF00}},
                   fvf);
  EXPECT_TRUE(dev->SetStreamSource(0, vb, sizeof(V)));
  EXPECT_TRUE(dev->SetVertexShader(fvf));
  plat::ShadedVertex out;
  // The normal faces the light fully, so the lit colour equals the chosen diffuse source: the
  // vertex's green while colourVertex is left as the device set it.
  ASSERT_TRUE(dev->ProcessVertices(0, 1, &out));
  EXPECT_FLOAT_EQ(out.colour[1], 1) << "green from the vertex";
  EXPECT_FLOAT_EQ(out.colour[2], 0);
  // With colourVertex off, the material's blue takes the vertex colour's place.
  dev->VertexStage().colourVertex = false;
  ASSERT_TRUE(dev->ProcessVertices(0, 1, &out));
  EXPECT_FLOAT_EQ(out.colour[1], 0);
  EXPECT_FLOAT_EQ(out.colour[2], 1) << "blue from the material";
  // With lighting off neither the light nor the material applies.
  dev->SetLighting(false);
  ASSERT_TRUE(dev->ProcessVertices(0, 1, &out));
  EXPECT_FLOAT_EQ(out.colour[1], 1) << "unlit: the vertex colour as it stands";
}

TEST(VertexPipeline, BlendingAgainstHandTransformedVertices) {
  const Matrix m1 = Matrix::Translation({10, 0, 0});
  const Matrix m2 = Matrix::Rotation(plat::Quaternion::FromYawPitchRoll(kPi / 2, 0, 0));
  const Matrix m3 =
      Matrix::Translation({0, -4, 2}) * Matrix::Rotation(plat::Quaternion::FromYawPitchRoll(0, 0.3f, 0));
  const Matrix m7 =
      Matrix::Rotation(plat::Quaternion::FromYawPitchRoll(0, 0, 1.0f)) * Matrix::Translation({1, 2, 3});
  // Weights1 with indexing blends the matrices named by index[0] and index[1] by w[0] and 1 -
  // w[0]; Weights3 uses four indices, the last weight being 1 - 0.4 - 0.3 - 0.2 = 0.1, here for
  // matrix 2.
  struct Row {
    const char* name;
    plat::VertexBlend blend;
    bool indexed;
    float w[3];
    std::uint8_t index[4];
    std::vector<std::pair<const Matrix*, float>> hand;  // matrices and weights worked by hand
  };
  const Row rows[] = {
      {.name = "weights 1 and 0",
       .blend = plat::VertexBlend::Weights1,
       .indexed = true,
       .w = {1, 0, 0},
       .index = {1, 2, 0, 0},
       .hand = {{&m1, 1.0f}}},
      {.name = "weights 0.5 and 0.5",
       .blend = plat::VertexBlend::Weights1,
       .indexed = true,
       .w = {0.5f, 0, 0},
       .index = {1, 2, 0, 0},
       .hand = {{&m1, 0.5f}, {&m2, 0.5f}}},
      {.name = "four matrices by index",
       .blend = plat::VertexBlend::Weights3,
       .indexed = true,
       .w = {0.4f, 0.3f, 0.2f},
       .index = {3, 7, 1, 2},
       .hand = {{&m3, 0.4f}, {&m7, 0.3f}, {&m1, 0.2f}, {&m2, 0.1f}}},
      {.name = "blending off uses world 0 alone",
       .blend = plat::VertexBlend::Disable,
       .indexed = true,
       .w = {0.4f, 0.3f, 0.2f},
       .index = {3, 7, 1, 2},
       .hand = {}},
  };
  const Vector3 p{1, 2, 3}, n{0, 0.6f, -0.8f};
  HeadlessDevice dev(80, 60, true);
  SetPixelView(*dev);
  dev->SetLighting(false);
  // Only world matrices 1, 2, 3 and 7 are set; the blending-off row expects world 0 as the device
  // made it to leave p unmoved.
  EXPECT_TRUE(dev->SetWorldMatrix(1, m1));
  EXPECT_TRUE(dev->SetWorldMatrix(2, m2));
  EXPECT_TRUE(dev->SetWorldMatrix(3, m3));
  EXPECT_TRUE(dev->SetWorldMatrix(7, m7));
  const Matrix viewProj =
      dev->GetTransform(plat::TransformKind::View) * dev->GetTransform(plat::TransformKind::Projection);
  for (const Row& r : rows) {
    Blended v{
        p.x, p.y, p.z, {r.w[0], r.w[1], r.w[2]}, {r.index[0], r.index[1], r.index[2], r.index[3]}, n.x, n.y,
        n.z, 0,   0};
    auto vb = Upload(*dev, std::vector<Blended>{v}, kvrtest::kBlendedFvf);
    EXPECT_TRUE(dev->SetStreamSource(0, vb, sizeof(Blended)));
    EXPECT_TRUE(dev->SetVertexShader(kvrtest::kBlendedFvf));
    dev->VertexStage().blend = r.blend;
    dev->VertexStage().indexedBlend = r.indexed;
    plat::ShadedVertex out;
    ASSERT_TRUE(dev->ProcessVertices(0, 1, &out)) << r.name;
    Vector3 want{};
    // The expected clip position is worked by hand: each matrix's transformed point scaled by its
    // weight and summed, then view and projection applied.
    for (const auto& [m, w] : r.hand) want = want + plat::TransformPoint(p, *m) * w;
    if (r.hand.empty()) want = p;
    const plat::Vector4 clip = plat::Transform(want, viewProj);
    EXPECT_NEAR(out.clip.x, clip.x, 1e-3f) << r.name;
    EXPECT_NEAR(out.clip.y, clip.y, 1e-3f) << r.name;
    EXPECT_NEAR(out.clip.z, clip.z, 1e-3f) << r.name;
    EXPECT_NEAR(out.clip.w, clip.w, 1e-3f) << r.name;
  }
  // Three weights stay on while the format changes to one without weights, so ProcessVertices must
  // refuse.
  dev->VertexStage().blend = plat::VertexBlend::Weights3;
  EXPECT_TRUE(dev->SetVertexShader(kvrtest::kPosColourFvf));
  plat::ShadedVertex out;
  EXPECT_FALSE(dev->ProcessVertices(0, 1, &out)) << "three weights asked of a format without any";
}

TEST(VertexPipeline, ProgramHandlesAndConstants) {
  HeadlessDevice dev(8, 8);
  plat::VertexProgram program;
  program.code.push_back({});
  plat::VertexDeclaration decl{{{0, plat::DeclType::Float3}}};
  std::uint32_t h1 = 0, h2 = 0;
  ASSERT_TRUE(dev->CreateVertexProgram(decl, program, h1));
  ASSERT_TRUE(dev->CreateVertexProgram(decl, program, h2));
  EXPECT_NE(h1, h2);
  // Program handles and format codes share SetVertexShader and are told apart by the low bit.
  EXPECT_EQ(h1 & 1u, 1u) << "program handles are odd, formats even";
  EXPECT_TRUE(dev->SetVertexShader(h2));
  EXPECT_TRUE(dev->DeleteVertexProgram(h2));
  // A deleted handle can neither be bound nor deleted again.
  EXPECT_FALSE(dev->SetVertexShader(h2));
  EXPECT_FALSE(dev->DeleteVertexProgram(h2));
  // The low bit is set, so the value is read as a program handle, and no live program has it.
  EXPECT_FALSE(dev->SetVertexShader(0x001 | plat::kFvfXyz)) << "neither a format nor a live handle";
  // Declarations may only name input registers v0 to v15.
  EXPECT_FALSE(dev->CreateVertexProgram({{{16, plat::DeclType::Float3}}}, program, h2)) << "no register v16";
  const float four[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Two constants from 94 end at 95; two from 95 would need 96, past the end.
  EXPECT_TRUE(dev->SetVertexShaderConstant(94, four, 2));
  EXPECT_FALSE(dev->SetVertexShaderConstant(95, four, 2));
  EXPECT_FALSE(dev->SetVertexShaderConstant(-1, four, 1));
  // World matrix indices run 0..255, matching maxVertexBlendMatrixIndex.
  EXPECT_FALSE(dev->SetWorldMatrix(256, Matrix::Identity()));
  EXPECT_EQ(dev->Caps().vertexShaderVersion, plat::DeviceCaps::ShaderVersion(1, 1));
  EXPECT_EQ(dev->Caps().maxVertexBlendMatrixIndex, 255);
}

TEST(VertexPipeline, ProgramSlotsAreFoundAtOnceAndReused) {
  HeadlessDevice dev(8, 8);
  plat::VertexProgram program;
  program.code.push_back({});
  const plat::VertexDeclaration decl{{{0, plat::DeclType::Float3}}};
  constexpr int kPrograms = 3000;
  std::vector<std::uint32_t> handles(kPrograms);
  // programSlotVisits counts slots looked at; one per creation means no scan for a free slot.
  for (std::uint32_t& h : handles) ASSERT_TRUE(dev->CreateVertexProgram(decl, program, h));
  EXPECT_EQ(dev->Work().programSlotVisits, std::uint64_t{kPrograms}) << "one slot looked at per program";
  // Freed slots are reused last freed first: 20, then 10, then a new slot 3000.
  ASSERT_TRUE(dev->DeleteVertexProgram(handles[10]));
  ASSERT_TRUE(dev->DeleteVertexProgram(handles[20]));
  std::uint32_t again = 0, twice = 0, fresh = 0;
  ASSERT_TRUE(dev->CreateVertexProgram(decl, program, again));
  ASSERT_TRUE(dev->CreateVertexProgram(decl, program, twice));
  ASSERT_TRUE(dev->CreateVertexProgram(decl, program, fresh));
  EXPECT_EQ(again, handles[20]) << "the latest freed slot first";
  EXPECT_EQ(twice, handles[10]);
  // A handle is its slot shifted left by one with the low bit set, so slot 3000 gives 6001.
  EXPECT_EQ(fresh, static_cast<std::uint32_t>(kPrograms << 1) | 1u) << "then a slot past the others";
  // Three more creations add three visits, reused slots included.
  EXPECT_EQ(dev->Work().programSlotVisits, std::uint64_t{kPrograms + 3});
  for (std::uint32_t h : {handles[0], handles[11], handles[kPrograms - 1], again, twice})
    EXPECT_TRUE(dev->SetVertexShader(h)) << h;
  // fresh + 2 is slot 3001, which no creation reached.
  EXPECT_FALSE(dev->DeleteVertexProgram(fresh + 2)) << "never made";
}

TEST(VertexPipeline, IndexedDrawsShadeOnlyWhatTheirRangeOrIndicesReach) {
  // 1000 vertices, of which 0, 500 and 999 make a triangle over pixels 10..50.
  std::vector<PosColour> many(1000, {0, 0, 0, 0xFF0000FF});
  many[0] = {10, -10, 0, 0xFF00FF00};
  many[500] = {50, -10, 0, 0xFF00FF00};
  many[999] = {10, -50, 0, 0xFF00FF00};
  struct Row {
    const char* name;
    std::vector<std::uint16_t> indices;
    std::uint32_t minIndex, vertexCount;
    std::uint64_t shaded;
  };
  // The shaded count is the distinct vertices the indices name, not the declared range: 1000
  // declared with only 0, 500 and 999 named gives 3, and naming 0 and 500 again still gives 3.
  const Row rows[] = {
      {"a range as wide as its indices", {500, 501, 502}, 500, 3, 3},
      {"a range wider than its indices", {0, 500, 999}, 0, 1000, 3},
      {"a corner named twice", {0, 500, 500, 0, 500, 999}, 0, 1000, 3},
      {"a range of as many vertices as indices", {0, 1, 2, 3, 4, 5}, 0, 6, 6},
  };
  for (const Row& r : rows) {
    HeadlessDevice dev(64, 64, true);
    SetPixelView(*dev);
    dev->SetLighting(false);
    EXPECT_TRUE(dev->SetStreamSource(0, Upload(*dev, many, kvrtest::kPosColourFvf), sizeof(PosColour)));
    EXPECT_TRUE(dev->SetVertexShader(kvrtest::kPosColourFvf));
    ASSERT_TRUE(dev->SetIndices(UploadIndices(*dev, r.indices), 0));
    ASSERT_TRUE(dev->BeginScene());
    EXPECT_TRUE(dev->Clear(plat::kClearTarget | plat::kClearDepth, 0, 1));
    const auto triangles = static_cast<std::uint32_t>(r.indices.size() / 3);
    // shadedVertices is a running total, so the draw's share is the difference.
    const std::uint64_t before = dev->Work().shadedVertices;
    EXPECT_TRUE(
        dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, r.minIndex, r.vertexCount, 0, triangles))
        << r.name;
    EXPECT_EQ(dev->Work().shadedVertices - before, r.shaded) << r.name;
    // Only rows naming 500 second draw the real triangle; (45, 45) with x + y = 90 lies past its
    // hypotenuse x + y = 60.
    if (r.indices[1] == 500) {
      EXPECT_EQ(dev->BackBuffer().At(20, 20), 0xFF00FF00u) << r.name;
      EXPECT_EQ(dev->BackBuffer().At(45, 45), 0xFF000000u) << r.name;
    }
    ASSERT_TRUE(dev->EndScene());
  }
}

}  // namespace
