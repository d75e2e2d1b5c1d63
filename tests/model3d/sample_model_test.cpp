// The sample model the build wrote, loaded, posed and drawn lit, as a person would see it.
#include "tools/modelgen/sample_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "game/model3d/model.h"
#include "platform/file_reader.h"
#include "platform/image/png_writer.h"
#include "tests/model3d/model_env.h"

namespace {

using plat::Matrix;
using plat::Vector3;

// The clear colour each Draw fills the target with; a pixel still equal to it afterwards was not
// covered by the model.
constexpr std::uint32_t kBackground = 0x203040;

// SetUp copies the model and texture files the build wrote under KVR_RUN_DIR into the test's own
// "model" folder, where the tests load them through Holder().
class SampleModel : public kvrtest::ModelEnv {
 protected:
  void SetUp() override {
    graphics = MakeGraphics(320, 240);
    ASSERT_TRUE(graphics);
    ASSERT_TRUE(plat::GetFiles().MakeFolder("model"));
    const char* run = std::getenv("KVR_RUN_DIR");
    ASSERT_NE(run, nullptr);
    for (const char* name : {modelgen::kSampleModelFile, modelgen::kSampleTextureFile}) {
      std::vector<std::uint8_t> bytes;
      // Each file is read whole, capped at 16 MiB (16u << 20), and saved under the backslash path
      // the Load call uses.
      ASSERT_TRUE(plat::ReadWholeFile(std::string(run) + "/model/" + name, 16u << 20, bytes)) << name;
      Save(std::string("model\\") + name, bytes);
    }
  }

  // The whole scene's state, set by the caller as the draw expects.
  void SetScene() {
    plat::Device& d = Dev();
    plat::PipelineState s;
    d.SetState(s);
    d.SetTransform(plat::TransformKind::View, view);
    d.SetTransform(plat::TransformKind::Projection, projection);
    plat::DirectionalLight light;
    light.direction = {-0.45f, -0.6f, 0.65f};
    light.diffuse = {1, 1, 1, 1};
    d.SetLight(0, light);
    d.EnableLight(0, true);
    // Ambient grey keeps faces turned away from the light distinct from the background.
    d.VertexStage().ambient = 0x00505050;
    d.VertexStage().material.diffuse = d.VertexStage().material.ambient = {1, 1, 1, 1};
    d.VertexStage().blend = plat::VertexBlend::Weights3;
    d.VertexStage().indexedBlend = true;
  }

  void Draw(kvrCModel& model, const char* png) {
    SetScene();
    // Bones are updated from the current pose before drawing, so Screen, called after Draw, reads
    // the same skin matrices the frame was drawn with.
    ASSERT_TRUE(model.UpdateBones(Holder()));
    Dev().Clear(plat::kClearTarget | plat::kClearDepth, kBackground, 1);
    graphics->DrawModel(model);
    std::filesystem::create_directories(KVR_MODEL3D_SHOTS);
    EXPECT_TRUE(plat::WritePng(std::string(KVR_MODEL3D_SHOTS) + "/" + png, Dev().BackBuffer()));
  }

  // Where a model-space point moved by bone `bone` lands on the screen.
  std::pair<int, int> Screen(const kvrCModel& model, int bone, const Vector3& p) const {
    // The point goes through the bone's skin matrix, then view times projection, then the 320 by
    // 240 viewport, and is rounded to the nearest pixel.
    const Vector3 world = plat::TransformPoint(p, model.GetBones()[bone].GetSkinMatrix());
    const plat::Vector4 clip = plat::Transform(world, view * projection);
    const Vector3 s = plat::Viewport{0, 0, 320, 240, 0, 1}.ToScreen(clip);
    return {static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y))};
  }

  std::uint32_t At(std::pair<int, int> p) { return Pixel(*graphics, p.first, p.second); }

  const Matrix view = Matrix::LookAt({2.6f, 4.6f, -5.4f}, {0.3f, 1.3f, 0}, {0, 1, 0});
  const Matrix projection = Matrix::PerspectiveFov(3.14159265f / 4, 4.0f / 3, 0.1f, 100);
};

// Channels of a 0xRRGGBB value: for kBackground, Red gives 0x20 (32) and Blue gives 0x40 (64).
int Red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

TEST_F(SampleModel, LoadsPosesAndDraws) {
  kvrCModel model;
  ASSERT_TRUE(model.Load(Holder(), "model\\sample.mdl"));
  EXPECT_TRUE(boxes.shown.empty());
  ASSERT_EQ(model.GetSubsetCount(), 2u);
  ASSERT_EQ(model.GetBoneCount(), static_cast<std::uint32_t>(modelgen::kSampleBones));
  EXPECT_TRUE(model.GetSubset(0)->texture.GetTexture()) << "the sides' texture";
  EXPECT_EQ(model.GetSubset(1)->textureFlag, 0u);
  EXPECT_GE(model.GetSubset(1)->stripIndexCount, 3u);
  EXPECT_GE(model.GetSubset(1)->listIndexCount, 3u);
  ASSERT_TRUE(model.CreatePose());

  // Each point is later projected through the bone that carries it: top through bone 2, branchEnd
  // through bone 3, middle through bone 0.
  const Vector3 top{0, 3, 0}, branchEnd{1.35f, 0.8f, 0}, middle{0, 0.5f, -0.32f};
  Draw(model, "model_rest.png");
  const auto restTop = Screen(model, 2, top);
  EXPECT_GT(Red(At(restTop)), Blue(At(restTop))) << "the amber top cap";
  const auto restEnd = Screen(model, 3, branchEnd);
  EXPECT_GT(Blue(At(restEnd)), Red(At(restEnd))) << "the blue end of the branch";
  const auto restMiddle = Screen(model, 0, middle);
  EXPECT_NE(At(restMiddle), kBackground) << "the textured column";
  EXPECT_GT(Red(At(restMiddle)), Blue(At(restMiddle)));
  // A corner pixel stays background, so the model does not fill the frame.
  EXPECT_EQ(Pixel(*graphics, 2, 2), kBackground);

  const std::vector<modelgen::BonePose> bent = modelgen::SampleBentPose();
  // The bent pose is copied bone by bone into the model's pose; the next Draw turns it into skin
  // matrices.
  for (std::size_t i = 0; i < bent.size(); ++i) model.GetPose()[i] = {bent[i].position, bent[i].rotation};
  Draw(model, "model_bent.png");
  const auto bentTop = Screen(model, 2, top);
  // The distance is the sum of the x and y pixel offsets, so a move of 30 across and 15 down
  // counts as 45.
  EXPECT_GT(std::abs(bentTop.first - restTop.first) + std::abs(bentTop.second - restTop.second), 40)
      << "the top has swung well away";
  EXPECT_GT(Red(At(bentTop)), Blue(At(bentTop))) << "and the cap went with it";
  EXPECT_EQ(At(restTop), kBackground) << "leaving nothing where it stood";
  const auto bentEnd = Screen(model, 3, branchEnd);
  EXPECT_GT(Blue(At(bentEnd)), Red(At(bentEnd)));
}

}  // namespace
