/*
 * Tests the model's bone pose and drawing. The fixture builds a five-bone tree from its own local
 * matrices, saves it as a model file and loads it. The pose tests then check three things about
 * UpdateBones: the combined matrices it derives from pose, local and parent matrices, the world
 * matrices it sends to the device, and the inputs it refuses. CreatePose must run before
 * UpdateBones can succeed. The last test draws list, strip and textured subsets into a pixel view
 * and reads the back buffer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/model3d/model.h"
#include "tests/model3d/model_env.h"
#include "tests/support/vertex_buffers.h"

namespace {

using kvrtest::Bone;
using kvrtest::PlainVertex;
using kvrtest::SmallModel;
using modelgen::BuildModelFile;
using modelgen::ModelFile;
using plat::Matrix;
using plat::Vector3;

// Gives the quarter turns used in PoseAnglesAndPosition.
constexpr float kPi = 3.14159265358979f;

// Checks all 16 entries to 1e-5 and tags each failure with its row and column, so a single wrong
// entry is easy to find.
void ExpectMatrix(const Matrix& got, const Matrix& want, const std::string& what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

void ExpectPoint(const Vector3& got, const Vector3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Tests derive from this fixture so they get the graphics holder, the models folder and the fixed
// five-bone tree.
class ModelPose : public kvrtest::ModelEnv {
 protected:
  // 0 is the root; 1 and 2 its children (2 the sibling of 1); 3 the child of 1; 4 the
  // sibling of 3 with no parent link.
  ModelFile Tree() {
    // Starts from SmallModel so the file still has valid vertices and a subset; only the bones are
    // added.
    ModelFile f = SmallModel();
    f.bones = {Bone("root", -1, 1, -1), Bone("arm", 0, 3, 2), Bone("leg", 0, -1, -1), Bone("hand", 1, -1, 4),
               Bone("loose", -1, -1, -1)};
    // Bone i gets local[i] and an offset that moves -i along x (bone 2: Translation(-2, 0, 0)), so
    // each bone's world matrix can be told apart in the rest-pose test.
    for (std::size_t i = 0; i < f.bones.size(); ++i) {
      f.bones[i].local = local[i];
      f.bones[i].offset = Matrix::Translation({-static_cast<float>(i), 0, 0});
    }
    return f;
  }
  bool LoadTree(kvrCModel& model, std::uint16_t root = 0) {
    ModelFile f = Tree();
    // rootBone is an unsigned 16-bit field, so passing 0xFFFF is how a test gets a root that loads
    // as -1.
    f.rootBone = root;
    Save("models\\t.mdl", BuildModelFile(f));
    return model.Load(Holder(), "models\\t.mdl");
  }
  // Indexed by bone: the root moves 1 along x, the arm 2 along y, the leg 3 along z, the hand
  // rolls by 0.5, and the loose bone moves by (7, 7, 7).
  const Matrix local[5] = {
      Matrix::Translation({1, 0, 0}), Matrix::Translation({0, 2, 0}), Matrix::Translation({0, 0, 3}),
      Matrix::Rotation(plat::Quaternion::FromYawPitchRoll(0, 0, 0.5f)), Matrix::Translation({7, 7, 7})};
};

TEST_F(ModelPose, RestPoseChainsTheLocalMatricesToTheRoot) {
  kvrCModel model;
  ASSERT_TRUE(LoadTree(model));
  // Loading alone is not enough; UpdateBones needs a pose from CreatePose.
  EXPECT_FALSE(model.UpdateBones(Holder())) << "no pose yet";
  ASSERT_TRUE(model.CreatePose());
  // Every world slot gets a marker first, so any slot UpdateBones does not write still reads (9,
  // 9, 9).
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(Dev().SetWorldMatrix(i, Matrix::Translation({9, 9, 9})));
  ASSERT_TRUE(model.UpdateBones(Holder()));
  // A child's combined matrix is its local matrix times its parent's combined matrix, e.g. the
  // hand is local[3] * local[1] * local[0]. The loose bone is reached as the hand's sibling, but
  // its own parent link is -1, so only its own local matrix is used.
  const Matrix want[5] = {local[0], local[1] * local[0], local[2] * local[0], local[3] * local[1] * local[0],
                          local[4]};
  for (int i = 0; i < 5; ++i) {
    Matrix combined;
    model.GetBones()[i].GetCombinedMatrix(combined);
    ExpectMatrix(combined, want[i], "combined " + std::to_string(i));
    // The device receives offset times combined for each bone, e.g. bone 1 gets Translation(-1, 0,
    // 0) * local[1] * local[0].
    ExpectMatrix(Dev().WorldMatrix(i), Matrix::Translation({-static_cast<float>(i), 0, 0}) * want[i],
                 "world matrix " + std::to_string(i));
  }
  ExpectMatrix(Dev().WorldMatrix(5), Matrix::Translation({9, 9, 9}), "no bone 5: its matrix is left alone");
}

TEST_F(ModelPose, ANegativeRootSendsNothing) {
  kvrCModel model;
  ASSERT_TRUE(LoadTree(model, 0xFFFF));
  // The 0xFFFF written to the file reads back as -1.
  EXPECT_EQ(model.GetRootBone(), -1);
  ASSERT_TRUE(model.CreatePose());
  model.GetPose()[1].position = {0, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Dev().SetWorldMatrix(i, Matrix::Translation({9, 9, 9})));
  ASSERT_TRUE(model.UpdateBones(Holder()));
  Matrix combined;
  model.GetBones()[1].GetCombinedMatrix(combined);
  // Bone 1's combined matrix is still the pose translation times its local matrix, with nothing
  // from its parent.
  ExpectMatrix(combined, Matrix::Translation({0, 0, 1}) * local[1], "pose x local, no parent");
  // With no root, no world matrix is sent at all.
  for (int i = 0; i < 5; ++i) ExpectMatrix(Dev().WorldMatrix(i), Matrix::Translation({9, 9, 9}), "untouched");
}

TEST_F(ModelPose, PoseAnglesAndPosition) {
  struct Row {
    const char* name;
    Vector3 rotation;
    Vector3 point;  // in the arm's space
    Vector3 want;   // in model space: pose, then the arm's (0, 2, 0), then the root's (1, 0, 0)
  };
  // Worked rest row: the point (1, 0, 0) plus the pose (0, 0, 5) gives (1, 0, 5), the arm adds (0,
  // 2, 0) and the root adds (1, 0, 0), giving (2, 2, 5). In the yaw row the point first turns to
  // (0, 0, -1), which ends at (1, 2, 4).
  const Row rows[] = {
      {.name = "rest", .rotation = {0, 0, 0}, .point = {1, 0, 0}, .want = {2, 2, 5}},
      {.name = "yaw turns x toward -z", .rotation = {0, kPi / 2, 0}, .point = {1, 0, 0}, .want = {1, 2, 4}},
      {.name = "pitch turns y toward z", .rotation = {kPi / 2, 0, 0}, .point = {0, 1, 0}, .want = {1, 2, 6}},
      {.name = "roll turns x toward y", .rotation = {0, 0, kPi / 2}, .point = {1, 0, 0}, .want = {1, 3, 5}},
  };
  kvrCModel model;
  ASSERT_TRUE(LoadTree(model));
  ASSERT_TRUE(model.CreatePose());
  for (const Row& r : rows) {
    // A pose entry is {position, rotation}. Each row overwrites bone 1's entry, and its expected
    // point assumes nothing carries over from the row before.
    model.GetPose()[1] = {{0, 0, 5}, r.rotation};
    ASSERT_TRUE(model.UpdateBones(Holder()));
    Matrix combined;
    model.GetBones()[1].GetCombinedMatrix(combined);
    ExpectPoint(plat::TransformPoint(r.point, combined), r.want, r.name);
  }
}

TEST_F(ModelPose, UpdateRefusesWhatItCannotWalk) {
  kvrCModel empty;
  // An empty model can create a pose, but with no bones it still has nothing to walk.
  EXPECT_TRUE(empty.CreatePose());
  EXPECT_FALSE(empty.UpdateBones(Holder())) << "no bones";
  kvrCModel model;
  ASSERT_TRUE(LoadTree(model));
  ASSERT_TRUE(model.CreatePose());
  kvrCBone& hand = model.GetBones()[3];
  // SetLinks takes parent, first child, third link and next sibling; the call at the end restores
  // the hand's loaded links (1, -1, -1, 4).
  hand.SetLinks(1, 1, -1, -1);  // the hand's child is its own parent: a loop
  EXPECT_FALSE(model.UpdateBones(Holder()));
  hand.SetLinks(1, 200, -1, -1);
  EXPECT_FALSE(model.UpdateBones(Holder())) << "a link past the bones";
  hand.SetLinks(1, -1, -1, 4);
  EXPECT_TRUE(model.UpdateBones(Holder()));
  // Once the pose is released, updating fails again until a new CreatePose.
  model.ReleasePose();
  EXPECT_FALSE(model.UpdateBones(Holder()));

  // A load that brings more bones leaves the old, shorter pose: it is not read past its end.
  ASSERT_TRUE(model.CreatePose());
  ModelFile more = Tree();
  // Adds 35 unlinked bones, for 40 in all.
  more.bones.resize(40, Bone("x", -1, -1, -1));
  Save("models\\t.mdl", BuildModelFile(more));
  ASSERT_TRUE(model.Load(Holder(), "models\\t.mdl"));
  EXPECT_FALSE(model.UpdateBones(Holder())) << "the pose belongs to the five bones before";
  // A fresh CreatePose matches the pose to the 40 bones.
  ASSERT_TRUE(model.CreatePose());
  EXPECT_TRUE(model.UpdateBones(Holder()));
}

// Pixel-view quads and triangles, one colour per subset, drawn unlit.
TEST_F(ModelPose, DrawingBySubset) {
  // Texture names are looked up in the model's folder, so the bitmap is saved beside the model
  // file.
  Save("models\\skin.bmp", kvrtest::TwoPixelBmp([](int, int) { return 0xFFFF00u; }));  // yellow
  auto v = [](float x, float y, std::uint32_t c, float u = 0, float t = 0) {
    return PlainVertex{x, -y, 0, 0, 0, -1, c, u, t};
  };
  // Colours are 0xAARRGGBB; the cleared buffer reads 0xFF000000.
  const std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, grey = 0xFF808080;
  ModelFile f;
  f.stride = sizeof(PlainVertex);
  f.vertices =
      kvrtest::VertexBytes({v(10, 10, red), v(30, 10, red), v(10, 30, red), v(30, 30, red), v(40, 10, green),
                            v(40, 30, green), v(60, 10, green), v(60, 30, green), v(80, 10, green),
                            v(90, 10, blue), v(110, 10, blue), v(90, 30, blue), v(10, 50, grey, 0, 0),
                            v(30, 50, grey, 0.4f, 0), v(10, 70, grey, 0, 0.4f), v(30, 70, grey, 0.4f, 0.4f)});
  modelgen::SubsetRecord list, mixed, shortStrip, textured, noTexture;
  list.list = {0, 1, 2, 2, 1, 3};
  // Five strip indices give three triangles, (4, 5, 6), (5, 6, 7) and (6, 7, 8). The list triangle
  // 9, 10, 11 is drawn after them.
  mixed.strip = {4, 5, 6, 7, 8};
  mixed.list = {9, 10, 11};
  // Two indices make no triangle, so this subset draws nothing.
  shortStrip.strip = {0, 1};
  textured.texture = "skin.bmp";
  textured.strip = {12, 13, 14, 15};
  noTexture.texture = "missing.bmp";
  noTexture.list = {9, 10, 11};
  // The untextured subsets follow the textured one, which tests whether its texture stays bound
  // after it; noTexture is used in the second half.
  f.subsets = {textured, list, mixed, shortStrip};
  Save("models\\d.mdl", BuildModelFile(f));
  kvrCModel model;
  ASSERT_TRUE(model.Load(Holder(), "models\\d.mdl"));
  plat::Device& dev = Dev();
  kvrtest::SetPixelView(dev);
  dev.SetLighting(false);
  dev.SetCulling(plat::CullMode::None);
  EXPECT_TRUE(dev.Clear(plat::kClearTarget, 0, 1));
  graphics->DrawModel(model);
  auto at = [&](int x, int y) { return dev.BackBuffer().At(x, y); };
  EXPECT_EQ(at(15, 15), red);
  EXPECT_EQ(at(25, 25), red) << "both list triangles";
  EXPECT_EQ(at(42, 15), green) << "strip triangle 1";
  EXPECT_EQ(at(58, 25), green) << "strip triangle 2";
  EXPECT_EQ(at(62, 12), green) << "strip triangle 3";
  // A strip read one index too far would form (7, 8, 9), and that triangle covers this pixel.
  EXPECT_EQ(at(78, 15), 0xFF000000u) << "no fourth strip triangle";
  EXPECT_EQ(at(92, 12), blue) << "the list triangle after the strip indices";
  // Yellow 0xFFFF00 times grey 0x80 per channel gives 0x80 red, 0x80 green and 0 blue.
  EXPECT_EQ(at(15, 55), 0xFF808000u) << "yellow texture times grey";
  EXPECT_EQ(dev.BoundTexture(), nullptr) << "the last subset has no texture and binds none";

  // The same subsets after one whose texture failed: it draws with no texture bound.
  f.subsets = {textured, noTexture};
  Save("models\\d.mdl", BuildModelFile(f));
  ASSERT_TRUE(model.Load(Holder(), "models\\d.mdl"));
  EXPECT_TRUE(dev.Clear(plat::kClearTarget, 0, 1));
  graphics->DrawModel(model);
  EXPECT_EQ(at(92, 12), blue);
}

}  // namespace
