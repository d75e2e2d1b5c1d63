/*
 * Tests the effect view setup and quad geometry. SetupView, SetWorldTransform and MoveWorld write
 * a shared ViewState, read back through CurrentViewState. When given a graphics holder, they also
 * set the device's transforms and light. CQuad3D and CScreenQuad are checked for vertex layout,
 * scaling, rotation, and projection of a world point onto the screen. The fixture opens an 800 x
 * 600 window and device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/engine/effect_task.h"
#include "game/engine/quad.h"
#include "tests/engine/engine_env.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct ViewTest : kvrtest::EngineEnv {
  kvrCDirectGraphics holder;
  void SetUp() override { ASSERT_TRUE(holder.Initialize(MakeWindow(800, 600), 800, 600, true)); }
};

TEST_F(ViewTest, StartUpViewMapsTheSurfaceOntoWindowPixels) {
  CEffectTask::SetupView(&holder);
  const ViewState& v = CurrentViewState();
  plat::Device& d = *holder.GetDevice();
  // World, then View, then Projection, followed by the viewport mapping to pixels. A point (X, -Y,
  // 0) must land on pixel (X, Y), so world y runs up while screen y runs down.
  const plat::Matrix all = d.GetTransform(plat::TransformKind::World) *
                           d.GetTransform(plat::TransformKind::View) *
                           d.GetTransform(plat::TransformKind::Projection);
  struct Row {
    float X, Y;
  } rows[] = {{0, 0}, {400, 300}, {800, 600}, {123, 456}, {799, 1}};
  for (const Row& r : rows) {
    const plat::Vector3 s = d.GetViewport().ToScreen(plat::Transform({r.X, -r.Y, 0}, all));
    EXPECT_NEAR(s.x, r.X, 0.01) << r.X << "," << r.Y;
    EXPECT_NEAR(s.y, r.Y, 0.01) << r.X << "," << r.Y;
  }
  EXPECT_EQ(v.light.direction.z, 1);
  EXPECT_EQ(v.light.range, 1000);
  EXPECT_EQ(v.light.diffuse, (plat::ColourValue{1, 1, 1, 0}));
  EXPECT_TRUE(d.LightEnabled(0));
  EXPECT_EQ(d.Light(0).range, 1000);
  EXPECT_TRUE(d.State().lighting);
}

TEST_F(ViewTest, WorldTransformAndMove) {
  CEffectTask::SetWorldTransform(&holder, 10, 20, 30, kPi / 2, 0, 0);
  const plat::Vector3 p = plat::TransformPoint({1, 0, 0}, CurrentViewState().world);
  // A quarter yaw turns +x onto -z, then the translation applies.
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 20, 1e-4);
  EXPECT_NEAR(p.z, 29, 1e-4);
  // MoveWorld adds to the translation row: 10 + 1 = 11 and 30 + 3 = 33. The device's world matrix
  // follows the stored one.
  CEffectTask::MoveWorld(&holder, 1, 2, 3);
  EXPECT_NEAR(CurrentViewState().world.m[3][0], 11, 1e-4);
  EXPECT_NEAR(CurrentViewState().world.m[3][2], 33, 1e-4);
  EXPECT_EQ(holder.GetDevice()->GetTransform(plat::TransformKind::World).m[3][1],
            CurrentViewState().world.m[3][1]);
  CEffectTask::SetupView(nullptr);  // without a device only the stored state changes
  // SetupView resets the world, so its translation is 0 again.
  EXPECT_EQ(CurrentViewState().world.m[3][0], 0);
}

// Scale(2, 2) scales about the centre (5, 10): x 0..10 becomes -5..15 and y 0..20 becomes -10..30.
// z, the normal and the texture coordinates are kept.
TEST(Quad, ScaleAboutTheCentre) {
  CQuad3D q;
  q.SetQuadXY(0, 0, 10, 20, 5, 0, 0, 1, 1, 0xFFFFFFFF);
  q.Scale(2, 2);
  EXPECT_EQ(q.vertex[0].x, -5);
  EXPECT_EQ(q.vertex[3].x, 15);
  EXPECT_EQ(q.vertex[0].y, -10);
  EXPECT_EQ(q.vertex[3].y, 30);
  EXPECT_EQ(q.vertex[2].z, 5);
  EXPECT_EQ(q.vertex[1].ny, 1);
  EXPECT_EQ(q.vertex[1].u, 1);
  EXPECT_EQ(q.vertex[2].v, 1);
  // SetQuadXZ puts the fixed value 9 into y, and SetQuadYZ puts it into x. SetVertexColour(5, 2)
  // sets vertex 2 and leaves vertex 1 at 7.
  q.SetQuadXZ(1, 2, 3, 4, 9, 0, 0, 1, 1, 7);
  EXPECT_EQ(q.vertex[3].y, 9);
  EXPECT_EQ(q.vertex[3].z, 4);
  q.SetQuadYZ(1, 2, 3, 4, 9, 0, 0, 1, 1, 7);
  EXPECT_EQ(q.vertex[1].x, 9);
  EXPECT_EQ(q.vertex[1].y, 3);
  q.SetVertexColour(5, 2);
  EXPECT_EQ(q.vertex[2].diffuse, 5u);
  EXPECT_EQ(q.vertex[1].diffuse, 7u);
}

// A quarter turn about vertex 0: (10, 0) goes to (0, 10), (0, 5) goes to (-5, 0), and vertex 0
// stays where it is.
TEST(Quad, ScaleRotateTurnsAboutVertexZero) {
  CScreenQuad s;
  s.vertex[0].x = 0, s.vertex[0].y = 0;
  s.vertex[1].x = 10, s.vertex[1].y = 0;
  s.vertex[2].x = 0, s.vertex[2].y = 5;
  s.vertex[3].x = 10, s.vertex[3].y = 5;
  s.ScaleRotate(1, 1, kPi / 2);
  EXPECT_NEAR(s.vertex[1].x, 0, 1e-5);
  EXPECT_NEAR(s.vertex[1].y, 10, 1e-5);
  EXPECT_NEAR(s.vertex[2].x, -5, 1e-5);
  EXPECT_EQ(s.vertex[0].x, 0);
}

TEST_F(ViewTest, PlaceAtPointCentresTheQuadOnTheProjectedPoint) {
  CEffectTask::SetupView(&holder);
  const ViewState& v = CurrentViewState();
  // Screen scale x is half the viewport width times projection m[0][0].
  ComputeScreenScale(&holder, v.projection);
  EXPECT_NEAR(GetScreenScale().x, 800 * v.projection.m[0][0] / 2, 1e-3);
  CScreenQuad s;
  // The 20 x 10 box around the projected point spans 310..330 by 235..245. rhw is the reciprocal
  // of the depth, 724.264 at z = 0, which is also how far the eye lies behind that plane.
  s.PlaceAtPoint(v.projection, v.view, 400, -300, 0, 20, 10);
  // The view's centre is at the old screen centre of (320, 240).
  EXPECT_NEAR(s.vertex[0].x, 310, 1e-3);
  EXPECT_NEAR(s.vertex[0].y, 235, 1e-3);
  EXPECT_NEAR(s.vertex[3].x, 330, 1e-3);
  EXPECT_NEAR(s.vertex[3].y, 245, 1e-3);
  EXPECT_GT(s.vertex[0].z, 0);
  EXPECT_LT(s.vertex[0].z, 1);
  EXPECT_NEAR(s.vertex[0].rhw, 1 / 724.264f, 1e-6);
  EXPECT_EQ(s.vertex[3].u, 1);
  EXPECT_EQ(s.vertex[2].diffuse, 0xFFFFFFFFu);

  // Nearer than the near plane, or at the eye: positions stay, coordinates and colour reset.
  for (float z : {-724.2f, -724.264068712f}) {
    CScreenQuad near;
    near.vertex[0].x = 77;
    near.vertex[0].u = 0.5f;
    near.vertex[1].diffuse = 3;
    near.PlaceAtPoint(v.projection, v.view, 400, -300, z, 20, 10);
    EXPECT_EQ(near.vertex[0].x, 77);
    EXPECT_EQ(near.vertex[0].u, 0);
    EXPECT_EQ(near.vertex[1].diffuse, 0xFFFFFFFFu);
  }
}

}  // namespace
