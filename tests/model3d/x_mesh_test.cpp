#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/model3d/x_frame.h"
#include "game/model3d/x_mesh_container.h"
#include "game/model3d/x_scene.h"
#include "platform/image/png_writer.h"
#include "platform/native_failure.h"
#include "platform/render/vertex_format.h"
#include "tests/support/headless_device.h"
#include "tests/support/heap_watch.h"
#include "tests/support/stderr_lines.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tga_builder.h"
#include "tests/support/x_file_builder.h"

namespace {

constexpr float kPi = 3.14159265f;

struct Scene {
  Scene() : scene(new kvrCXScene) {}
  ~Scene() { scene->Release(); }
  kvrCXScene* operator->() { return scene; }
  kvrCXScene* scene;
};

kvrCXMeshContainer* FirstMesh(kvrCXScene& s) {
  return static_cast<kvrCXMeshContainer*>(s.GetMeshContainers().GetFirst());
}

void WriteX(const char* name, const std::string& body) {
  const kvrtest::XBytes bytes = kvrtest::XText(body);
  kvrtest::WriteFileBytes(name, std::string(bytes.begin(), bytes.end()));
}

std::string Identity() { return "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;"; }

// Frames B0.. each moved along x by `step` times 10^i, and one mesh whose triangles are
// each held by `bonesPerFace` consecutive bones with the given weights.
std::string SkinnedFile(int bones, const std::vector<float>& weights, int triangles) {
  std::string s;
  for (int b = 0; b < bones; ++b) {
    float x = 1;
    for (int k = 0; k < b; ++k) x *= 10;
    s += "Frame B" + std::to_string(b) + " { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0," +
         std::to_string(bones <= 4 ? x : 0.0f) + ",0,0,1;; } }\n";
  }
  s += "Mesh M { " + std::to_string(3 * triangles) + ";";
  for (int t = 0; t < triangles; ++t) {
    s += std::to_string(t) + ";0;0;, " + std::to_string(t) + ";1;0;, " + std::to_string(t + 1) + ";0;0;";
    s += t + 1 < triangles ? "," : ";";
  }
  s += " " + std::to_string(triangles) + ";";
  for (int t = 0; t < triangles; ++t) {
    s += "3;" + std::to_string(3 * t) + "," + std::to_string(3 * t + 1) + "," + std::to_string(3 * t + 2) +
         ";";
    s += t + 1 < triangles ? "," : ";";
  }
  for (int b = 0; b < bones; ++b) {
    std::vector<int> held;
    std::vector<float> w;
    for (int t = 0; t < triangles; ++t) {
      for (std::size_t k = 0; k < weights.size(); ++k) {
        if ((t + static_cast<int>(k)) % bones != b) continue;
        for (int c = 0; c < 3; ++c) {
          held.push_back(3 * t + c);
          w.push_back(weights[k]);
        }
      }
    }
    if (held.empty()) continue;
    s += " SkinWeights { \"B" + std::to_string(b) + "\"; " + std::to_string(held.size()) + "; ";
    for (std::size_t i = 0; i < held.size(); ++i) s += (i ? "," : "") + std::to_string(held[i]);
    s += "; ";
    for (std::size_t i = 0; i < w.size(); ++i) s += (i ? "," : "") + std::to_string(w[i]);
    s += "; " + Identity() + " }";
  }
  s += " }\n";
  return s;
}

// The first three vertices as the scene's render at time 0 leaves them, in clip space
// with no view or projection.
bool FirstTriangle(kvrtest::HeadlessDevice& device, kvrCXScene& s, plat::ShadedVertex (&out)[3]) {
  s.SetTime(0);
  s.SetViewProjection(plat::Matrix::Identity(), plat::Matrix::Identity());
  EXPECT_TRUE(device->BeginScene());
  s.Render();
  const bool done = device->ProcessVertices(0, 3, out);
  EXPECT_TRUE(device->EndScene());
  return done;
}

// The scene at time 0 seen from the origin looking along +z, on black; the frame read back.
plat::PixelView DrawAhead(kvrtest::HeadlessDevice& device, kvrCXScene& s, std::uint32_t triangles) {
  s.SetTime(0);
  s.SetViewProjection(plat::Matrix::LookAt({0, 0, 0}, {0, 0, 1}, {0, 1, 0}),
                      plat::Matrix::PerspectiveFov(kPi / 2, 1, 0.5f, 20));
  EXPECT_TRUE(device->BeginScene());
  EXPECT_TRUE(device->Clear(plat::kClearTarget | plat::kClearDepth, 0xFF000000, 1));
  EXPECT_EQ(s.Render(), triangles);
  EXPECT_TRUE(device->EndScene());
  EXPECT_TRUE(device->Present());
  return device->PresentedFrame();
}

TEST(XMeshContainer, PaletteIsTheBoneCountUpTo25) {
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(16, 16, true);
  struct Row {
    int bones;
    std::uint32_t palette;
    std::int32_t shader;
  } rows[] = {{3, 3, 2}, {30, 25, 2}};
  for (const Row& r : rows) {
    WriteX("skin.x", SkinnedFile(r.bones, {0.5f, 0.5f}, r.bones));
    Scene s;
    ASSERT_EQ(s->LoadFromFile("skin.x", device.device.get()), nullptr) << r.bones;
    kvrCXMeshContainer* mesh = FirstMesh(*s.scene);
    EXPECT_EQ(mesh->GetBoneCount(), static_cast<std::uint32_t>(r.bones));
    EXPECT_EQ(mesh->GetPaletteSize(), r.palette);
    EXPECT_EQ(mesh->GetShaderIndex(), r.shader);
    for (const plat::BoneCombination& c : mesh->GetBoneCombinations()) EXPECT_EQ(c.boneId.size(), r.palette);
  }
}

TEST(XMeshContainer, FourBonesTakeTheRestOfTheWeightLast) {
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(16, 16, true);
  WriteX("four.x", SkinnedFile(4, {0.5f, 0.2f, 0.2f, 0.1f}, 1));
  Scene s;
  ASSERT_EQ(s->LoadFromFile("four.x", device.device.get()), nullptr);
  kvrCXMeshContainer* mesh = FirstMesh(*s.scene);
  ASSERT_EQ(mesh->GetShaderIndex(), 4);
  plat::ShadedVertex out[3];
  ASSERT_TRUE(FirstTriangle(device, *s.scene, out));
  // Bones move by 1, 10, 100 and 1000: 0.5 + 2 + 20 + 0.1 x 1000.
  EXPECT_NEAR(out[0].clip.x, 0 + 122.5f, 1e-3f);
  EXPECT_NEAR(out[1].clip.y, 1, 1e-5f);
}

TEST(XMeshContainer, AMeshWithoutBonesDrawsOneListPerMaterialItUses) {
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(32, 32, true);
  WriteX("plain.x", R"(
Frame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,5,1;; }
  Mesh { 4; -1;-1;0;, -1;1;0;, 1;-1;0;, 1;1;0;; 2; 3;0,1,2;, 3;2,1,3;;
    MeshMaterialList { 3; 2; 2,0;; Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }
      Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; } Material { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } } } }
)");
  Scene s;
  ASSERT_EQ(s->LoadFromFile("plain.x", device.device.get()), nullptr);
  kvrCXMeshContainer* mesh = FirstMesh(*s.scene);
  EXPECT_FALSE(mesh->HasSkin());
  EXPECT_EQ(mesh->GetShaderIndex(), 1);
  // The green material draws no face and is gone; red and blue keep one face each.
  ASSERT_EQ(mesh->GetMaterials().GetCount(), 2u);
  auto* first = static_cast<kvrCXMaterial*>(mesh->GetMaterials().GetAt(0));
  auto* second = static_cast<kvrCXMaterial*>(mesh->GetMaterials().GetAt(1));
  EXPECT_FLOAT_EQ(first->GetMaterial().diffuse.r, 1);
  EXPECT_EQ(first->GetStartIndex(), 0u);
  EXPECT_EQ(first->GetFaceCount(), 1u);
  EXPECT_FLOAT_EQ(second->GetMaterial().diffuse.b, 1);
  EXPECT_EQ(second->GetStartIndex(), 3u);
  // The quad sits on the frame's transform, five units ahead: its two halves in their own colours.
  const plat::PixelView v = DrawAhead(device, *s.scene, 2);
  const std::uint32_t a = v.At(14, 18), b = v.At(18, 14);
  EXPECT_NE(a & 0xFFFFFF, 0u);
  EXPECT_NE(b & 0xFFFFFF, 0u);
  EXPECT_NE(a, b);
}

// The sample scene drawn by its vertex program, then by the device's own indexed blending
// with the same palette matrices: the same pixels are covered.
TEST(XMeshContainer, VertexProgramAndFixedFunctionBlendingCoverTheSamePixels) {
  const char* run = std::getenv("KVR_RUN_DIR");
  ASSERT_NE(run, nullptr);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(run);
  kvrtest::HeadlessDevice device(160, 120, true);
  Scene s;
  ASSERT_EQ(s->LoadFromFile("resource\\mesh\\xsample_bin.x", device.device.get()), nullptr);
  std::filesystem::current_path(previous);
  const plat::Matrix view = plat::Matrix::LookAt({0, 1.6f, -4.5f}, {0, 1.5f, 0}, {0, 1, 0});
  const plat::Matrix projection = plat::Matrix::PerspectiveFov(kPi / 4, 4.0f / 3, 0.5f, 50);
  s->SetViewProjection(view, projection);
  s->SetTime(40);
  auto frame = [&](auto draw) {
    EXPECT_TRUE(device->BeginScene());
    EXPECT_TRUE(device->Clear(plat::kClearTarget | plat::kClearDepth, 0xFF000000, 1));
    device->SetDepthTest(true);
    draw();
    EXPECT_TRUE(device->EndScene());
    EXPECT_TRUE(device->Present());
    const plat::PixelView v = device->PresentedFrame();
    std::vector<bool> covered;
    for (int y = 0; y < v.height; ++y) {
      for (int x = 0; x < v.width; ++x) covered.push_back((v.At(x, y) & 0xFFFFFF) != 0);
    }
    return covered;
  };
  const auto program = frame([&] { s->Render(); });
  kvrCXMeshContainer* mesh = FirstMesh(*s.scene);
  const auto fixed = frame([&] {
    plat::Mesh& m = mesh->GetMesh();
    EXPECT_TRUE(device->SetVertexShader(m.Fvf()));
    EXPECT_TRUE(
        device->SetStreamSource(0, m.GetVertexBuffer(*device), static_cast<std::uint32_t>(m.Stride())));
    EXPECT_TRUE(device->SetIndices(m.GetIndexBuffer(*device), 0));
    device->SetTransform(plat::TransformKind::View, view);
    device->SetTransform(plat::TransformKind::Projection, projection);
    device->SetLighting(false);
    device->VertexStage().blend = plat::VertexBlend::Weights2;
    device->VertexStage().indexedBlend = true;
    for (const plat::BoneCombination& c : mesh->GetBoneCombinations()) {
      for (std::uint32_t j = 0; j < c.boneId.size(); ++j) {
        const std::uint32_t b = c.boneId[j];
        if (b == plat::kNoBone) continue;
        EXPECT_TRUE(device->SetWorldMatrix(static_cast<int>(j),
                                           mesh->GetOffsetMatrices()[b] * *mesh->GetBoneMatrices()[b]));
      }
      EXPECT_TRUE(device->DrawIndexedPrimitive(plat::PrimitiveType::TriangleList, c.vertexStart,
                                               c.vertexCount, c.faceStart * 3, c.faceCount));
    }
  });
  int both = 0, differ = 0;
  for (std::size_t i = 0; i < program.size(); ++i) {
    both += program[i] && fixed[i] ? 1 : 0;
    differ += program[i] != fixed[i] ? 1 : 0;
  }
  EXPECT_GT(both, 1000);
  // Edge pixels may fall either way where two paths round the same product differently.
  EXPECT_LE(differ, both / 100) << differ << " of " << both;
}

// A material naming a TGA file, which has no signature to tell it by, draws with it.
TEST(XMeshContainer, ATgaTextureOnAMaterialIsDrawn) {
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(32, 32, true);
  const std::vector<std::uint32_t> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  kvrtest::WriteFileBytes("tex.tga", kvrtest::TgaBytes({.width = 2, .height = 2, .pixels = texels}));
  WriteX("tga.x", R"(
Frame F { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,1.25,1;; }
  Mesh { 4; -1;-1;0;, -1;1;0;, 1;-1;0;, 1;1;0;; 2; 3;0,1,2;, 3;2,1,3;;
    MeshMaterialList { 1; 2; 0,0;; Material { 0.5;0.5;0.5;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "tex.tga"; } } }
    MeshTextureCoords { 4; 0;1;, 0;0;, 1;1;, 1;0;; } } }
)");
  Scene s;
  ASSERT_EQ(s->LoadFromFile("tga.x", device.device.get()), nullptr);
  auto* material = static_cast<kvrCXMaterial*>(FirstMesh(*s.scene)->GetMaterials().GetFirst());
  ASSERT_NE(material->GetTexture(), nullptr);
  s->SetLight({0, 0, 1}, 1, 1, 1);
  const plat::PixelView v = DrawAhead(device, *s.scene, 2);
  std::filesystem::create_directories(KVR_MODEL3D_SHOTS);
  EXPECT_TRUE(plat::WritePng(std::string(KVR_MODEL3D_SHOTS) + "/x_tga_material.png", v));
  // Lit head-on, each quarter shows its texel at full strength.
  const struct {
    int x, y;
    std::uint32_t texel;
  } quarters[] = {{10, 10, texels[0]}, {22, 10, texels[1]}, {10, 22, texels[2]}, {22, 22, texels[3]}};
  for (const auto& q : quarters) {
    EXPECT_EQ(v.At(q.x, q.y) & 0xFFFFFF, q.texel & 0xFFFFFF)
        << q.x << "," << q.y << std::hex << " " << v.At(q.x, q.y);
  }
}

// A texture the image library cannot decode leaves its material untextured and says why
// once on standard error, however often the scene is loaded; a missing file is no call
// of the library's and says nothing.
TEST(XMeshContainer, ATextureThatCannotBeDecodedSaysWhyOnce) {
  plat::ForgetReportedFailures();
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(16, 16, true);
  {
    const std::uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(plat::EncodePng(plat::PixelView{pixels, 2, 2, 8}, png));
    png.resize(40);  // the header, which tells the size, and the start of the pixels
    kvrtest::WriteFileBytes("broken.png", std::string(png.begin(), png.end()));
  }
  WriteX("broken.x",
         "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,1,2;; MeshMaterialList { 2; 2; 0,1;;"
         " Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { \"broken.png\"; } }"
         " Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { \"missing.png\"; } } } }\n");
  ::testing::internal::CaptureStderr();
  for (int load = 0; load < 2; ++load) {
    Scene s;
    ASSERT_EQ(s->LoadFromFile("broken.x", device.device.get()), nullptr);
    int materials = 0;
    for (kvrCXObject* o = FirstMesh(*s.scene)->GetMaterials().GetFirst(); o; o = o->GetNext(), ++materials)
      EXPECT_EQ(static_cast<kvrCXMaterial*>(o)->GetTexture(), nullptr);
    EXPECT_EQ(materials, 2);
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> ours = kvrtest::StderrLines(said);
  const std::string call = "IMG_LoadPNG_RW(\"broken.png\") failed: ";
  ASSERT_EQ(ours.size(), 1u) << said;
  EXPECT_TRUE(ours[0].starts_with(call)) << said;
  EXPECT_GT(ours[0].size(), call.size()) << "no reason: " << said;
}

// A texture file is read once for the scene, however many materials of however many meshes
// name it, by any folder; it goes with the scene. One whose texels pass what the file and
// the texture are worth is never decoded, and its material is drawn untextured.
TEST(XMeshContainer, ATextureIsReadOncePerSceneAndOnePastTheAllowanceIsLeftOut) {
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(32, 32, true);
  kvrtest::WriteFileBytes("tex.tga", kvrtest::TgaBytes({.width = 2, .height = 2, .pixels = {1, 2, 3, 4}}));
  kvrtest::WriteFileBytes("other.tga", kvrtest::TgaBytes({.width = 1, .height = 1, .pixels = {5}}));
  // 4096 x 4096 of one colour in some 50 KB: 64 MB of texels, more than a thousand times
  // the file, which no texture of a model needs.
  {
    const std::vector<std::uint32_t> flat(4096 * 4096, 0xFF336699);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(plat::EncodePng(plat::PixelView{flat.data(), 4096, 4096, 4096 * 4}, png));
    ASSERT_LT(png.size(), 64u << 10);
    kvrtest::WriteFileBytes("huge.png", std::string(png.begin(), png.end()));
  }
  const std::string material = "Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { \"%s\"; } }";
  auto named = [&](const char* file) {
    std::string m = material;
    return m.replace(m.find("%s"), 2, file);
  };
  const std::string mesh =
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,1,2;, 3;0,1,2;; MeshMaterialList { 4; 3; 0,1,2;; " +
      named("tex.tga") + named("a\\b\\tex.tga") + named("other.tga") + named("tex.tga") + " } }\n";
  WriteX("shared.x", mesh + mesh);
  std::weak_ptr<plat::Texture> kept;
  {
    Scene s;
    const kvrtest::HeapWatch heap;
    ASSERT_EQ(s->LoadFromFile("shared.x", device.device.get()), nullptr);
    if (kvrtest::HeapWatch::Available()) {
      EXPECT_LT(heap.Peak(), 1 << 20);
    }
    std::vector<std::shared_ptr<plat::Texture>> textures;
    for (kvrCXObject* m = s->GetMeshContainers().GetFirst(); m; m = m->GetNext()) {
      for (kvrCXObject* o = static_cast<kvrCXMeshContainer*>(m)->GetMaterials().GetFirst(); o;
           o = o->GetNext())
        textures.push_back(static_cast<kvrCXMaterial*>(o)->GetTexture());
    }
    // The fourth material names no face, and is gone.
    ASSERT_EQ(textures.size(), 6u);
    ASSERT_NE(textures[0], nullptr);
    ASSERT_NE(textures[2], nullptr);
    EXPECT_NE(textures[0], textures[2]);
    for (std::size_t i : {1u, 3u, 4u}) EXPECT_EQ(textures[i], textures[0]) << i;
    EXPECT_EQ(textures[5], textures[2]);
    kept = textures[0];
  }
  EXPECT_TRUE(kept.expired());

  // The huge texture: the scene loads, and its face draws untextured.
  WriteX("huge.x", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; " +
                       named("huge.png") + " } }\n");
  Scene s;
  const kvrtest::HeapWatch heap;
  ASSERT_EQ(s->LoadFromFile("huge.x", device.device.get()), nullptr);
  if (kvrtest::HeapWatch::Available()) {
    EXPECT_LT(heap.Peak(), 1 << 20);
  }
  auto* untextured = static_cast<kvrCXMaterial*>(FirstMesh(*s.scene)->GetMaterials().GetFirst());
  ASSERT_NE(untextured, nullptr);
  EXPECT_EQ(untextured->GetTexture(), nullptr);
}

// A bone that no frame is named after leaves its vertices where the model put them,
// whatever its offset: alone, and in a blend with a bone that moves.
TEST(XMeshContainer, ABoneWithoutAFrameLeavesItsVerticesInPlace) {
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(16, 16, true);
  WriteX("ghost.x",
         "Frame Real { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1;; } }\n"
         "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         "  SkinWeights { \"Real\"; 2; 0,2; 1,0.5; " +
             Identity() +
             " }\n"
             "  SkinWeights { \"Ghost\"; 2; 1,2; 1,0.5; 0,1,0,0,-1,0,0,0,0,0,1,0,5,0,0,1;; } }\n");
  Scene s;
  ASSERT_EQ(s->LoadFromFile("ghost.x", device.device.get()), nullptr);
  kvrCXMeshContainer* mesh = FirstMesh(*s.scene);
  ASSERT_EQ(mesh->GetBoneCount(), 2u);
  ASSERT_EQ(mesh->GetBoneNames()[1], "Ghost");
  EXPECT_EQ(mesh->GetBoneMatrices()[1], nullptr);
  plat::ShadedVertex out[3];
  ASSERT_TRUE(FirstTriangle(device, *s.scene, out));
  std::vector<std::pair<float, float>> got;
  for (const plat::ShadedVertex& v : out) got.emplace_back(v.clip.x, v.clip.y);
  std::sort(got.begin(), got.end());
  // Real moves its vertex by 10; Ghost's stays at (1, 0); the shared one goes half way.
  const std::vector<std::pair<float, float>> want = {{1, 0}, {5, 1}, {10, 0}};
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-4f) << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-4f) << i;
  }
}

// The scene and each container hold the device they were loaded with, so its owner may
// let go of it first; the last of them to go releases it.
TEST(XMeshContainer, SceneAndContainersKeepTheirDevice) {
  kvrtest::TempFolder folder;
  WriteX("both.x",
         SkinnedFile(2, {0.5f, 0.5f}, 2) + "Mesh Plain { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
  kvrtest::HeadlessDevice device(16, 16, true);
  auto* scene = new kvrCXScene;
  ASSERT_EQ(scene->LoadFromFile("both.x", device.device.get()), nullptr);
  ASSERT_EQ(scene->GetMeshContainers().GetCount(), 2u);
  kvrCXMeshContainer* kept = FirstMesh(*scene);
  ASSERT_TRUE(kept->HasSkin());
  kept->AddRef();
  const std::weak_ptr<plat::Device> watch = device.device;
  device.device.reset();
  ASSERT_FALSE(watch.expired());
  {
    const std::shared_ptr<plat::Device> d = watch.lock();
    scene->SetTime(0);
    EXPECT_TRUE(d->BeginScene());
    EXPECT_EQ(scene->Render(), 3u);
    EXPECT_TRUE(d->EndScene());
  }
  scene->Release();
  EXPECT_FALSE(watch.expired());
  kept->Release();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
