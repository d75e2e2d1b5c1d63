/*
 * Checks the row-vector matrix and quaternion helpers against expectations built by hand. A point
 * is multiplied on the left, so in a product such as world * view * projection the left factor
 * acts first. The start-up camera test runs world, LookAt, PerspectiveFov and a viewport end to
 * end, down to window pixels. The other tests pin each piece alone: LookAt's axes, the perspective
 * depth range and w, yaw-pitch-roll order against the AboutAxis reference, AffineTransform's order
 * of scale, turn and move, homogeneous division, inverse, transpose and slerp.
 */
#include "platform/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/device.h"

namespace {

using plat::Matrix;
using plat::Quaternion;
using plat::Vector3;

// Compares each component within the given tolerance and tags every failure with what, so table
// rows can be told apart.
void ExpectNear(const Vector3& got, const Vector3& want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Compares all sixteen entries at a fixed 1e-5 and names a failing entry by its row and column.
void ExpectNear(const Matrix& got, const Matrix& want, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

// The axis rotations for row vectors, written out: a positive angle turns clockwise
// seen from the positive axis. Axis x turns y toward z, y turns z toward x, z turns x toward y.
Matrix AboutAxis(int from, int to, float a) {
  // Overwrites only the 2 x 2 block in rows and columns from and to of an identity. For
  // AboutZ(pi/2), from = 0 and to = 1, so row 0 becomes (0, 1, 0, 0) and the row vector (1, 0, 0)
  // comes out as (0, 1, 0).
  Matrix m = Matrix::Identity();
  m.m[from][from] = std::cos(a);
  m.m[from][to] = std::sin(a);
  m.m[to][from] = -std::sin(a);
  m.m[to][to] = std::cos(a);
  return m;
}
Matrix AboutX(float a) { return AboutAxis(1, 2, a); }
Matrix AboutY(float a) { return AboutAxis(2, 0, a); }
Matrix AboutZ(float a) { return AboutAxis(0, 1, a); }

// The start-up camera looks at the middle of the z = 0 plane from so far back that
// the 800 x 600 window shows x 0..800 and y 0..-600 one unit to a pixel.
TEST(Matrix, StartUpViewMapsWorldPointsToWindowPixels) {
  // Half the 45 degree field is pi/8 and tan(pi/8) is about 0.4142, so the eye sits about 724.3
  // units back, where a half-height of 300 units fills exactly half the field.
  const float eyeZ = -300.0f / std::tan(static_cast<float>(M_PI) / 8);
  const Matrix world = Matrix::AffineTransform(1, nullptr, nullptr, nullptr);
  // The eye and the target share x and y, so the view axis passes through the centre of the
  // window's world rectangle.
  const Matrix view = Matrix::LookAt({400, -300, eyeZ}, {400, -300, 0}, {0, 1, 0});
  // The 4/3 aspect matches 800/600, and the eye distance of about 724 lies between the near 0.1
  // and far 1000 planes, which keeps screen z strictly inside (0, 1).
  const Matrix projection = Matrix::PerspectiveFov(static_cast<float>(M_PI) / 4, 4.0f / 3, 0.1f, 1000);
  const plat::Viewport viewport{0, 0, 800, 600, 0, 1};
  const float points[][2] = {{0, 0},   {800, 600},        {400, 300}, {800, 0},
                             {0, 600}, {123.5f, 456.25f}, {17, 599}};
  for (const auto& p : points) {
    // World y is the negated pixel y, because the world rectangle runs down from 0 to -600 while
    // pixel rows grow downward; (17, 599) becomes world (17, -599, 0).
    const plat::Vector4 clip = plat::Transform({p[0], -p[1], 0}, world * view * projection);
    const Vector3 screen = viewport.ToScreen(clip);
    EXPECT_NEAR(screen.x, p[0], 2e-3f) << p[0] << "," << p[1];
    EXPECT_NEAR(screen.y, p[1], 2e-3f) << p[0] << "," << p[1];
    EXPECT_GT(screen.z, 0);
    EXPECT_LT(screen.z, 1);
    // Every point lies on z = 0, so its view depth is the eye distance, about 724.3, for all of
    // them.
    EXPECT_NEAR(clip.w, -eyeZ, 1e-3f) << "w is the view depth";
  }
}

TEST(Matrix, LookAtPutsTheEyeAtTheOriginLookingAlongZ) {
  // The target is 10 units ahead along +z, so it should land at view z = 10 with x and y zero.
  const Vector3 eye{3, 4, 5}, at{3, 4, 15};
  const Matrix view = Matrix::LookAt(eye, at, {0, 1, 0});
  ExpectNear(plat::TransformPoint(eye, view), {0, 0, 0}, 1e-5f, "eye");
  ExpectNear(plat::TransformPoint(at, view), {0, 0, 10}, 1e-5f, "target");
  ExpectNear(plat::TransformPoint({4, 4, 5}, view), {1, 0, 0}, 1e-5f, "world +x is to the right");
  ExpectNear(plat::TransformPoint({3, 6, 5}, view), {0, 2, 0}, 1e-5f, "up stays up");
  // Looking back along -z, world +x is on the left.
  const Matrix back = Matrix::LookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
  ExpectNear(plat::TransformPoint({1, 0, 0}, back), {-1, 0, 0}, 1e-5f, "turned around");
}

TEST(Matrix, PerspectiveMapsNearAndFarToZeroAndOne) {
  const float fov = static_cast<float>(M_PI) / 3, aspect = 2;
  const Matrix p = Matrix::PerspectiveFov(fov, aspect, 2, 50);
  // tan(pi/6) is about 0.577, so at depth 10 the top edge is at y of about 5.77, and the right
  // edge, times the aspect of 2, at x of about 11.55; both must reach 1 after division.
  const float t = std::tan(fov / 2);
  ExpectNear(plat::TransformPoint({0, 0, 2}, p), {0, 0, 0}, 1e-6f, "near plane");
  ExpectNear(plat::TransformPoint({0, 0, 50}, p), {0, 0, 1}, 1e-5f, "far plane");
  // The expected z is taken from the centre point at the same depth, so only x and y are tested
  // here.
  ExpectNear(plat::TransformPoint({0, 10 * t, 10}, p), {0, 1, plat::TransformPoint({0, 0, 10}, p).z}, 1e-5f,
             "top of the view");
  ExpectNear(plat::TransformPoint({10 * t * aspect, 0, 10}, p), {1, 0, plat::TransformPoint({0, 0, 10}, p).z},
             1e-5f, "right of the view");
  // Transform leaves w undivided, and for this projection w is the input z.
  EXPECT_FLOAT_EQ(plat::Transform({1, 2, 7}, p).w, 7) << "w is the view depth";
}

TEST(Matrix, YawPitchRollIsRollThenPitchThenYaw) {
  const float angles[][3] = {
      {0.3f, 0, 0}, {0, 0.4f, 0}, {0, 0, 0.5f}, {0.7f, -1.1f, 2.3f}, {-2, 0.25f, -0.6f}};
  for (const auto& a : angles) {
    const Quaternion q = Quaternion::FromYawPitchRoll(a[0], a[1], a[2]);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5f);
    // Roll is applied first, then pitch, then yaw, since the left factor acts first on row
    // vectors.
    ExpectNear(Matrix::Rotation(q), AboutZ(a[2]) * AboutX(a[1]) * AboutY(a[0]), "yaw pitch roll");
  }
  const Matrix yaw = Matrix::Rotation(Quaternion::FromYawPitchRoll(static_cast<float>(M_PI) / 2, 0, 0));
  // Row 0 of AboutY(pi/2) is (cos, 0, -sin, 0) = (0, 0, -1, 0), which is where +x goes.
  ExpectNear(plat::TransformPoint({1, 0, 0}, yaw), {0, 0, -1}, 1e-6f, "a quarter yaw turns +x to -z");
  const Matrix pitch = Matrix::Rotation(Quaternion::FromYawPitchRoll(0, static_cast<float>(M_PI) / 2, 0));
  // Row 1 of AboutX(pi/2) is (0, 0, 1, 0), which is where +y goes.
  ExpectNear(plat::TransformPoint({0, 1, 0}, pitch), {0, 0, 1}, 1e-6f, "a quarter pitch turns +y to +z");
}

TEST(Matrix, AffineTransformScalesRotatesAboutTheCentreThenMoves) {
  const Quaternion quarterYaw = Quaternion::FromYawPitchRoll(static_cast<float>(M_PI) / 2, 0, 0);
  const Vector3 move{1, 2, 3}, centre{1, 0, 0};
  struct Row {
    const char* what;
    float scale;
    const Vector3* centre;
    const Quaternion* rotation;
    const Vector3* move;
    Vector3 in, out;
  };
  // Traced for the fourth row: (1, 0, 0) is scaled by 2 to (2, 0, 0). The centre is subtracted,
  // giving (1, 0, 0), and the quarter yaw turns that to (0, 0, -1). The centre is added back for
  // (1, 0, -1), and the move gives (2, 2, 2). The centre is taken off after scaling, not before.
  const Row rows[] = {
      {"identity", 1, nullptr, nullptr, nullptr, {1, 2, 3}, {1, 2, 3}},
      {"translation only", 1, nullptr, nullptr, &move, {1, 0, 0}, {2, 2, 3}},
      {"scale, turn, move", 2, nullptr, &quarterYaw, &move, {1, 0, 0}, {1, 2, 1}},
      {"turn about a centre", 2, &centre, &quarterYaw, &move, {1, 0, 0}, {2, 2, 2}},
      {"a centre without rotation is ignored", 3, &centre, nullptr, nullptr, {1, 1, 1}, {3, 3, 3}},
  };
  for (const Row& r : rows) {
    const Matrix m = Matrix::AffineTransform(r.scale, r.centre, r.rotation, r.move);
    ExpectNear(plat::TransformPoint(r.in, m), r.out, 1e-5f, r.what);
  }
  const Quaternion q = Quaternion::FromYawPitchRoll(0.3f, 0.2f, 0.1f);
  ExpectNear(Matrix::AffineTransform(1, nullptr, &q, &move), Matrix::Rotation(q) * Matrix::Translation(move),
             "rotation then translation");
}

TEST(Matrix, VectorTransforms) {
  Matrix m = Matrix::Translation({10, 20, 30});
  // The translation matrix keeps m[3][3] = 1, so this entry makes w = x + 1. For (1, 2, 3) that is
  // w = 2, and the point transform then halves (11, 22, 33).
  m.m[0][3] = 1;  // w = x + 1
  const plat::Vector4 h = plat::Transform({1, 2, 3}, m);
  EXPECT_FLOAT_EQ(h.x, 11);
  EXPECT_FLOAT_EQ(h.y, 22);
  EXPECT_FLOAT_EQ(h.z, 33);
  EXPECT_FLOAT_EQ(h.w, 2);
  ExpectNear(plat::TransformPoint({1, 2, 3}, m), {5.5f, 11, 16.5f}, 1e-6f, "divided by w");
  // x = -1 makes w = 0, and TransformPoint then returns x, y and z as they are instead of
  // dividing.
  ExpectNear(plat::TransformPoint({-1, 2, 3}, m), {9, 22, 33}, 1e-6f, "w = 0 is left undivided");
  ExpectNear(plat::TransformNormal({1, 2, 3}, Matrix::Translation({10, 20, 30})), {1, 2, 3}, 0,
             "no translation");
  ExpectNear(plat::Normalize({0, 3, 4}), {0, 0.6f, 0.8f}, 1e-6f, "unit length");
  ExpectNear(plat::Normalize({0, 0, 0}), {0, 0, 0}, 0, "zero stays zero");
}

TEST(Matrix, AxisTurnsScalingAndInverse) {
  constexpr float kHalfPi = 1.5707963f;
  // (1, 0, 0) is moved to (2, 0, 0) first, then turned about y to (0, 0, -2).
  ExpectNear(plat::TransformPoint({1, 0, 0}, Matrix::Translation({1, 0, 0}) * Matrix::RotationY(kHalfPi)),
             {0, 0, -2}, 1e-5f, "move then turn about y");
  ExpectNear(plat::TransformPoint({0, 1, 0}, Matrix::RotationX(kHalfPi)), {0, 0, 1}, 1e-6f, "turn about x");
  ExpectNear(plat::TransformPoint({1, 0, 0}, Matrix::RotationZ(kHalfPi)), {0, 1, 0}, 1e-6f, "turn about z");
  ExpectNear(plat::TransformPoint({1, 2, 3}, Matrix::Scaling({2, 3, 4})), {2, 6, 12}, 0, "scaling");
  const Quaternion q = Quaternion::FromYawPitchRoll(0.3f, -0.7f, 1.1f);
  const Matrix m = Matrix::Scaling({2, 0.5f, 3}) * Matrix::Rotation(q) * Matrix::Translation({4, -5, 6});
  Matrix inverse;
  ASSERT_TRUE(plat::Inverse(m, inverse));
  ExpectNear(m * inverse, Matrix::Identity(), "m times its inverse");
  Matrix untouched = Matrix::Identity();
  // A zero scale on y makes the matrix singular: Inverse reports false and, as the next check
  // shows, writes nothing.
  EXPECT_FALSE(plat::Inverse(Matrix::Scaling({1, 0, 1}), untouched));
  ExpectNear(untouched, Matrix::Identity(), "a singular matrix leaves the output alone");
  const Matrix t = plat::Transpose(m);
  EXPECT_EQ(t.m[3][0], m.m[0][3]);
  EXPECT_EQ(t.m[1][2], m.m[2][1]);
}

TEST(Quaternion, SlerpEndsAndMiddle) {
  const Quaternion a = Quaternion::FromYawPitchRoll(0, 0, 0);
  const Quaternion b = Quaternion::FromYawPitchRoll(0, 0, 1.0f);
  // Both ends are pure rolls about the same axis, so halfway along the arc is a roll of 0.5. Only
  // z and w are compared because those carry a rotation about z.
  const Quaternion mid = plat::Slerp(a, b, 0.5f);
  const Quaternion expect = Quaternion::FromYawPitchRoll(0, 0, 0.5f);
  EXPECT_NEAR(mid.z, expect.z, 1e-6f);
  EXPECT_NEAR(mid.w, expect.w, 1e-6f);
  const Quaternion end = plat::Slerp(a, b, 1.0f);
  EXPECT_NEAR(end.z, b.z, 1e-6f);
  // The same rotation written with the opposite sign still takes the short way.
  const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
  const Quaternion viaNeg = plat::Slerp(a, negB, 0.5f);
  // The result may come back with either sign for the same rotation, so only magnitudes are
  // compared.
  EXPECT_NEAR(std::fabs(viaNeg.z), expect.z, 1e-6f);
  EXPECT_NEAR(std::fabs(viaNeg.w), expect.w, 1e-6f);
  const Quaternion same = plat::Slerp(b, b, 0.3f);
  EXPECT_NEAR(same.z, b.z, 1e-6f);
}

}  // namespace
