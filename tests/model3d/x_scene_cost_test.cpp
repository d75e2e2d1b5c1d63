// Scenes shaped to cost more than their size above the X reader: each is read, every mesh
// built, the scene loaded on a small software device, posed three times and drawn once.
// What that took is read from the scene's own counters, never from the clock, and from the
// heap itself where the sanitizer shows it: every counter, and the heap's peak, must stay
// within a small multiple of what the file and the textures it names are worth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/model3d/x_scene.h"
#include "platform/image/image_file.h"
#include "platform/math/matrix.h"
#include "platform/render/device.h"
#include "tests/support/headless_device.h"
#include "tests/support/heap_watch.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_file_builder.h"
#include "tests/support/x_hostile_shapes.h"
#include "tests/support/x_scene_shapes.h"

namespace {

std::string AsString(const kvrtest::XBytes& b) { return std::string(b.begin(), b.end()); }

// Loads, poses and draws the scene in `bytes` as the game would, and says what it cost; the
// heap's peak from the scene's making to its release goes to `heapPeak`.
kvrXSceneCost RunScene(const kvrtest::XBytes& bytes, const char** error, std::int64_t* heapPeak = nullptr) {
  kvrtest::WriteFileBytes("scene.x", AsString(bytes));
  kvrtest::HeadlessDevice device(64, 48, true);
  const kvrtest::HeapWatch heap;
  auto* scene = new kvrCXScene;
  *error = scene->LoadFromFile("scene.x", device.device.get());
  scene->SetViewProjection(plat::Matrix::LookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0}),
                           plat::Matrix::PerspectiveFov(0.8f, 64.0f / 48.0f, 0.5f, 100.0f));
  for (float time : {0.0f, 1234.5f, 4800.0f}) scene->SetTime(time);
  if (device->BeginScene()) {
    scene->Render();
    EXPECT_TRUE(device->EndScene());
  }
  const kvrXSceneCost cost = scene->Cost();
  scene->Release();
  if (heapPeak) *heapPeak = heap.Peak();
  return cost;
}

const char kFileRefused[] = "列挙オブジェクトの作成に失敗\nファイルがないか無効な可能性があります。";

// The texture file the textured shapes name, written beside the scene.
constexpr const char* kTexture = "cloth.tga";

struct Shape {
  const char* what;
  kvrtest::XBytes (*bytes)();
  bool loads;             // false: the scene is refused with a reason, within the same bounds
  bool textured = false;  // names kTexture
};

// Every counter's allowance for a file of `size` bytes: a small multiple of it.
struct Bounds {
  std::uint64_t perByte = 16;
  std::uint64_t base = 1 << 16;
  std::uint64_t For(std::size_t size) const { return perByte * size + base; }
};

// What a file is worth to its reader: its size, or for a packed file what it unpacks to,
// which the reader allows up to eight bytes for each byte packed.
std::size_t Worth(const kvrtest::XBytes& bytes) {
  if (bytes.size() < 20 || (std::memcmp(&bytes[8], "tzip", 4) != 0 && std::memcmp(&bytes[8], "bzip", 4) != 0))
    return bytes.size();
  std::uint32_t unpacked = 0;
  std::memcpy(&unpacked, &bytes[16], 4);
  return std::min<std::size_t>(unpacked, 8 * bytes.size());
}

// What a texture file is worth: its texels, but no more than its decoder may make of its size.
std::size_t TextureWorth(const std::string& file, int width, int height) {
  return std::min<std::size_t>(4ull * width * height, plat::kTextureWorthPerByte * file.size());
}

void ExpectWithinSize(const kvrXSceneCost& c, std::size_t size) {
  const Bounds b;
  const struct {
    const char* name;
    std::uint64_t value;
  } counters[] = {
      {"read steps", c.readSteps},
      {"read bytes held", c.readHeld},
      {"mesh steps", c.meshSteps},
      {"mesh bytes", c.meshBytes},
      {"bytes kept", c.keptBytes},
      {"frames visited", c.frameVisits},
      {"keys visited", c.keyVisits},
      {"program slots visited", c.programSlotVisits},
      {"materials visited", c.materialVisits},
      {"vertices shaded", c.shadedVertices},
  };
  for (const auto& counter : counters) EXPECT_LE(counter.value, b.For(size)) << counter.name;
}

// The project's own small scene, as a yardstick that the counters count at all.
kvrtest::XBytes SmallSkinnedScene() {
  return kvrtest::XText(R"(
Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Frame Bone { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; } }
  Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } }
    XSkinMeshHeader { 1; 1; 1; }
    SkinWeights { "Bone"; 3; 0,1,2; 1,1,1; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } } }
AnimationSet { Animation { { Bone } AnimationKey { 2; 2; 0;3;0,0,0;;, 4800;3;0,1,0;;; } } }
)");
}

constexpr std::size_t kSize = 1u << 20;

kvrtest::XBytes TexturedMaterialPerFace() {
  return kvrtest::XText(kvrtest::XTexturedMaterialPerFace(2000, kTexture));
}
kvrtest::XBytes SharedTexturedList() { return kvrtest::XText(kvrtest::XSharedTexturedList(2000, kTexture)); }

const Shape kShapes[] = {
    {"a small skinned scene", SmallSkinnedScene, true},
    // The reader's own shapes, read through the scene.
    {"a megabyte of empty lists in the binary encoding", [] { return kvrtest::XSceneOfEmptyLists(kSize); },
     true},
    // Meshes that share their parts, and what the scene keeps of them.
    {"meshes naming one large shared skin-weights part",
     [] { return kvrtest::XSharedSkinWeightsScene(kSize); }, false},
    {"meshes naming one shared list of many materials",
     [] { return kvrtest::XSharedMaterialListScene(kSize); }, false},
    {"meshes that each keep a bone for every one of many skin-weights parts",
     [] { return kvrtest::XManyBonesPerMeshScene(kSize); }, false},
    // Frames by name and keys by time. A frame and an animation each keep some hundreds of
    // bytes: these files hold more of them than their size allows, and are refused where
    // the frames pass it.
    {"animations naming frames that all share one name",
     [] { return kvrtest::XSceneFrameReferences(true, kSize); }, false},
    {"animations naming many frames", [] { return kvrtest::XSceneFrameReferences(false, kSize); }, false},
    {"many keys over a deep chain of animated frames", [] { return kvrtest::XSceneManyKeysDeepChain(kSize); },
     true},
    {"more keys, packed, over a deep chain", [] { return kvrtest::XSceneManyKeysDeepChainPacked(3 * kSize); },
     true},
    // Refused at the mesh, after the frames its bones are found in.
    {"many bones over many frames", [] { return kvrtest::XSceneManyBonesManyFrames(kSize); }, false},
    // Vertex programs, materials by position and the vertices a draw shades.
    // More empty meshes than the scene may keep for the file's size: refused at the budget,
    // after as many programs as it took to get there.
    {"empty meshes, a vertex program each", [] { return kvrtest::XText(kvrtest::XEmptyMeshesText(kSize)); },
     false},
    {"empty meshes, packed", [] { return kvrtest::XEmptyMeshesPacked(2 * kSize); }, false},
    // A material, its record and its place in the lists take more than its 36 bytes allow,
    // once the document the file was read into is counted too.
    {"a material for each of 20,000 faces",
     [] { return kvrtest::XText(kvrtest::XManyMaterialsMesh(20000, false)); }, false},
    {"a material and a bone combination for each of 12,000 faces",
     [] { return kvrtest::XText(kvrtest::XManyMaterialsMesh(12000, true)); }, false},
    {"a 40,000-corner polygon and 7,000 triangles of their own materials",
     [] { return kvrtest::XText(kvrtest::XPolygonAndTrianglesMesh(40000, 7000, false)); }, true},
    {"a 50,000-corner polygon and 7,000 triangles across it, each of its own material",
     [] { return kvrtest::XText(kvrtest::XPolygonAndTrianglesMesh(50000, 7000, true)); }, true},
    // Textures, read once for every material naming them, and objects of few bytes each.
    {"2,000 faces, each in a material of its own naming one run-length texture", TexturedMaterialPerFace,
     true, true},
    // A mesh keeps more than its few bytes allow: refused at the budget, its texture read once.
    {"2,000 meshes naming one list of a textured material", SharedTexturedList, false, true},
    // Objects of a few bytes each: refused, within the bounds, while the file is read (its
    // document grows past what the scene allows) or at the budget.
    {"100 KB of empty animations", [] { return kvrtest::XEmptyAnimations(kSize / 10); }, false},
    {"a megabyte of empty animations", [] { return kvrtest::XEmptyAnimations(kSize); }, false},
    {"100 KB of empty frames", [] { return kvrtest::XEmptyFrames(kSize / 10); }, false},
    {"a megabyte of empty frames", [] { return kvrtest::XEmptyFrames(kSize); }, false},
    {"animations of one key each", [] { return kvrtest::XOneKeyAnimations(kSize); }, false},
    {"frames holding only a transform", [] { return kvrtest::XTransformFrames(kSize); }, false},
    {"meshes of one triangle without bones, converted for drawing",
     [] { return kvrtest::XTriangleMeshesWithoutBones(kSize); }, false},
};

TEST(XSceneCost, HostileScenesCostWhatTheirSizeAllowsUpToTheDrawnFrame) {
  kvrtest::TempFolder folder;
  const std::string texture = kvrtest::XRunLengthTexture();
  kvrtest::WriteFileBytes(kTexture, texture);
  // What the process makes once, for its first scene and texture, is not any file's cost.
  const char* error = nullptr;
  RunScene(kvrtest::XText(kvrtest::XTexturedMaterialPerFace(1, kTexture)), &error);
  RunScene(SmallSkinnedScene(), &error);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    const kvrtest::XBytes bytes = shape.bytes();
    std::int64_t heapPeak = 0;
    const kvrXSceneCost cost = RunScene(bytes, &error, &heapPeak);
    EXPECT_EQ(error == nullptr, shape.loads) << (error ? error : "loaded");
    const std::size_t worth = Worth(bytes) + (shape.textured ? TextureWorth(texture, 256, 256) : 0);
    ExpectWithinSize(cost, worth);
    if (kvrtest::HeapWatch::Available()) {
      EXPECT_LE(static_cast<std::uint64_t>(heapPeak), Bounds{}.For(worth)) << "heap peak";
    }
  }
}

// Meshes that each keep a material for every one of the many a shared list holds take far
// more of the allowance than their few bytes add to it: the largest number of them that
// leaves room for `tail`, found by halving, fills the allowance so that the tail is what
// runs past it.
constexpr int kListMaterials = 100;

std::string FilledScene(int meshes, const std::string& tail) {
  std::string s = "MeshMaterialList L { " + std::to_string(kListMaterials) + "; 1; 0;;";
  for (int i = 0; i < kListMaterials; ++i) s += " " + kvrtest::XPlainMaterial();
  s += " }\n";
  for (int i = 0; i < meshes; ++i) s += "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; { L } }\n";
  return s + tail;
}

std::string Repeated(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// The frames, animations, keys and meshes past the allowance, and what each left before.
struct Tail {
  const char* what;
  std::string text;
  std::uint32_t meshes;  // that the tail holds
  const char* before;    // what became of a file whose tail ran past the allowance, before
};

TEST(XSceneCost, PastTheAllowanceTheFileIsRefusedWhateverRunsPastIt) {
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(16, 16, true);
  const std::string identity = kvrtest::XIdentityMatrix();
  std::string keys = "AnimationSet { Animation { AnimationKey { 2; 20000;";
  for (int i = 0; i < 20000; ++i)
    keys += " " + std::to_string(i) + ";3;0,0,0;;" + (i + 1 < 20000 ? "," : ";");
  keys += " } } }\n";
  std::string mesh = "Mesh { 15000;";
  for (int i = 0; i < 15000; ++i)
    mesh += " " + std::to_string(i % 97) + ";0;" + std::to_string(i / 97) + ";,";
  mesh.back() = ';';
  mesh += " 5000;";
  for (int i = 0; i < 5000; ++i)
    mesh += " 3;" + std::to_string(3 * i) + "," + std::to_string(3 * i + 1) + "," +
            std::to_string(3 * i + 2) + ";,";
  mesh.back() = ';';
  mesh += " }\n";
  const Tail tails[] = {
      {"frames", Repeated("Frame { FrameTransformMatrix { " + identity + " } }\n", 400), 0, "refused"},
      {"animations",
       "AnimationSet {" + Repeated(" Animation { AnimationKey { 2; 1; 0;3;0,0,0;;; } }", 400) + " }\n", 0,
       "loaded with the animations past it dropped"},
      {"a block of keys", keys, 0, "loaded with the block dropped"},
      {"a mesh", mesh, 1, "refused with the mesh's own text"},
  };
  for (const Tail& tail : tails) {
    SCOPED_TRACE(std::string(tail.what) + ", which " + tail.before);
    auto load = [&](int meshes, const char** error) {
      kvrtest::WriteFileBytes("full.x", AsString(kvrtest::XText(FilledScene(meshes, tail.text))));
      auto* scene = new kvrCXScene;
      *error = scene->LoadFromFile("full.x", device.device.get());
      return scene;
    };
    auto fits = [&](int meshes) {
      const char* error = nullptr;
      load(meshes, &error)->Release();
      return error == nullptr;
    };
    int low = 0, high = 1;
    ASSERT_TRUE(fits(low));
    while (fits(high)) high *= 2;
    while (high - low > 1) {
      const int middle = (low + high) / 2;
      (fits(middle) ? low : high) = middle;
    }
    const char* error = nullptr;
    kvrCXScene* scene = load(high, &error);
    EXPECT_STREQ(error, kFileRefused);
    // Every filling mesh was built: the tail is what ran past.
    EXPECT_EQ(scene->GetMeshContainers().GetCount(), static_cast<std::uint32_t>(high) + tail.meshes);
    scene->Release();
  }
}

TEST(XSceneCost, TheCountersCountTheWork) {
  kvrtest::TempFolder folder;
  const char* error = nullptr;
  const kvrXSceneCost cost = RunScene(SmallSkinnedScene(), &error);
  ASSERT_EQ(error, nullptr) << error;
  EXPECT_GT(cost.readSteps, 0u);
  EXPECT_GT(cost.readHeld, 0u);
  EXPECT_GT(cost.frameVisits, 0u);
  EXPECT_GT(cost.keyVisits, 0u);
}

}  // namespace
