// fuzz-deps: kvr_model3d z
// Any bytes as an X-file scene on a small software device, with the textures its materials
// may name: the scene either refuses the file with a reason or loads, is posed at a few
// times, draws and presents one frame and is released.
// Run it with -dict=fuzz/x_scene_fuzz.dict for the format's keywords and tokens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/memory_files.h"
#include "fuzz/seeds.h"
#include "game/model3d/x_scene.h"
#include "platform/math/matrix.h"
#include "platform/render/device.h"
#include "tests/support/headless_device.h"
#include "tests/support/x_file_builder.h"
#include "tests/support/x_hostile_shapes.h"
#include "tests/support/x_mesh_shapes.h"
#include "tests/support/x_scene_shapes.h"

namespace {

constexpr const char* kSceneFile = "scene.x";
constexpr const char* kSampleTexture = "resource/mesh/xsample_cloth.png";
// A texture that unpacks to a hundred times its size, which the textured seeds name.
constexpr const char* kPackedTexture = "cloth.tga";

std::string AsString(const kvrtest::XBytes& b) { return std::string(b.begin(), b.end()); }
std::string N(int i) { return std::to_string(i); }

// A small skinned scene: a root, a bone, a textured mesh on both, and keys that move the
// bone.
const char kSeedSkinned[] = R"(
Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Frame Bone { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; } }
  Mesh M { 4; -1;-1;0;, 1;-1;0;, -1;1;0;, 1;1;0;; 2; 3;0,1,2;, 3;2,1,3;;
    MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }
    MeshTextureCoords { 4; 0;0;, 1;0;, 0;1;, 1;1;; }
    MeshMaterialList { 2; 2; 0,1;;
      Material { 1;1;1;1;; 8; 0;0;0;; 0;0;0;; TextureFilename { "resource\mesh\xsample_cloth.png"; } }
      Material { 1;0.5;0;1;; 1; 0;0;0;; 0;0;0;; } }
    XSkinMeshHeader { 2; 2; 2; }
    SkinWeights { "Root"; 2; 0,1; 1,0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    SkinWeights { "Bone"; 3; 1,2,3; 0.5,1,1; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-1,0,1;; } } }
AnimationSet Sway { Animation { { Bone }
  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 2400;4;0.7,0,0,0.7;;; }
  AnimationKey { 2; 3; 0;3;0,1,0;;, 1200;3;0,2,0;;, 4800;3;0,1,0;;; } }
  Animation { { Root } AnimationKey { 4; 2; 0;16;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;, 10;16;2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1;;; } } }
)";

// A chain of frames each holding the next, every one animated by name.
std::string FramesNamedByAnimations(int n) {
  std::string s, close;
  for (int i = 0; i < n; ++i) {
    s += "Frame F" + N(i) + " { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0.1,0,1;; }\n";
    close += "}";
  }
  s += close + "\nAnimationSet {";
  for (int i = 0; i < n; ++i) s += " Animation { { F" + N(i) + " } AnimationKey { 2; 1; 0;3;0,0,0;;; } }";
  return s + " }\n";
}

// One frame whose keys of every kind are many, their times out of order.
std::string ManyKeys(int n) {
  std::string rotations, positions;
  for (int i = 0; i < n; ++i) {
    const std::string t = N((i * 7919) % (n * 10)), end = i + 1 < n ? ";," : ";;";
    rotations += t + ";4;1,0,0," + N(i % 3) + ";" + end;
    positions += t + ";3;0," + N(i) + ",0;" + end;
  }
  return "Frame A { Frame B { } }\nAnimationSet { Animation { { B } AnimationKey { 0; " + N(n) + "; " +
         rotations + " } AnimationKey { 2; " + N(n) + "; " + positions + " } } }\n";
}

// A skinned mesh of one triangle with a bone for every frame, named in reverse order.
std::string BonesOfManyFrames(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "Frame B" + N(i) + " { }\n";
  s += "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; XSkinMeshHeader { 1; 1; 1; }";
  for (int i = n - 1; i >= 0; --i) {
    s += " SkinWeights { \"B" + N(i) + "\"; 1; " + N(i % 3) + "; 1; " + kvrtest::XIdentityMatrix() + " }";
  }
  return s + " }\n";
}

// Many meshes with nothing in them, each a program of its own.
std::string EmptyMeshes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "Mesh { 0;; 0;; }\n";
  return s;
}

// One mesh of n triangles, each with a material of its own; or, `polygons`, of n polygons
// of eight corners over the same vertices.
std::string MaterialPerFace(int n, bool polygons) {
  std::string faces, indexes, materials;
  for (int i = 0; i < n; ++i) {
    const std::string end = i + 1 < n ? "," : ";";
    faces += (polygons ? "8;0,1,2,3,4,5,6,7;" : "3;0,1,2;") + end;
    indexes += N(i) + end;
    materials += " Material { 1;" + N(i % 2) + ";0;1;; 1; 0;0;0;; 0;0;0;; }";
  }
  return "Mesh { 8; 0;0;0;, 1;0;0;, 2;1;0;, 2;2;0;, 1;3;0;, 0;3;0;, -1;2;0;, -1;1;0;; " + N(n) + "; " +
         faces + " MeshMaterialList { " + N(n) + "; " + N(n) + "; " + indexes + materials + " } }\n";
}

plat::Device& Device() {
  static kvrtest::HeadlessDevice device(64, 48, true);
  if (!device.device) __builtin_trap();
  return *device;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::vector<std::string> seeds;
  const kvrtest::XBytes skinned = kvrtest::XText(kSeedSkinned);
  seeds.push_back(AsString(skinned));
  seeds.push_back(AsString(kvrtest::XCompress(skinned, 256)));
  // Shapes whose cost once grew faster than their size above the reader, small enough
  // to mutate: empty lists, shared mesh parts, frames and keys found by name and time,
  // bones, programs and materials by the hundred.
  seeds.push_back(AsString(kvrtest::XSceneOfEmptyLists(96 << 10)));
  for (const std::string& body :
       {kvrtest::XSharedPartsMesh(40), kvrtest::XOnePositionManyVerticesMesh(200),
        kvrtest::XAlternatingBonesMesh(400), FramesNamedByAnimations(60), ManyKeys(300),
        BonesOfManyFrames(200), EmptyMeshes(300), MaterialPerFace(300, false), MaterialPerFace(200, true),
        kvrtest::XTexturedMaterialPerFace(300, kPackedTexture),
        kvrtest::XSharedTexturedList(200, kPackedTexture)}) {
    const kvrtest::XBytes text = kvrtest::XText(body);
    seeds.push_back(AsString(text));
    seeds.push_back(AsString(kvrtest::XCompress(text, 512)));
  }
  // The sample scenes of the run folder, as written and compressed.
  for (std::string& sample : kvrfuzz::RunFilesEndingIn(".x")) {
    if (sample.size() > 16) {
      seeds.push_back(AsString(kvrtest::XCompress(kvrtest::XBytes(sample.begin(), sample.end()), 4096)));
    }
    kvrfuzz::AddSeed(seeds, std::move(sample));
  }
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  // The sample scene's texture, when the run folder has it, so textured materials load.
  static const std::string texture = kvrfuzz::RunFile(kSampleTexture);
  static const std::string packed = kvrtest::XRunLengthTexture();
  plat::Device& device = Device();
  files.files.clear();
  files.files[kSceneFile] = kvrfuzz::Bytes(data, size);
  files.files[kPackedTexture] = std::vector<std::uint8_t>(packed.begin(), packed.end());
  if (!texture.empty()) {
    files.files[kSampleTexture] = std::vector<std::uint8_t>(texture.begin(), texture.end());
    files.files["xsample_cloth.png"] = files.files[kSampleTexture];
  }
  auto* scene = new kvrCXScene;
  const char* error = scene->LoadFromFile(kSceneFile, &device);
  if (error && !*error) __builtin_trap();
  scene->SetViewProjection(plat::Matrix::LookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0}),
                           plat::Matrix::PerspectiveFov(0.8f, 64.0f / 48.0f, 0.5f, 100.0f));
  for (float time : {0.0f, 1234.5f, 4800.0f}) scene->SetTime(time);
  if (device.BeginScene()) {
    scene->Render();
    (void)device.EndScene();  // a scene begun always ends
  }
  // The device keeps what a frame draws with, its textures among them, until the frame
  // is presented: each input's frame goes, so that no input's textures outlive it.
  (void)device.Present();
  if (scene->Release() != 0) __builtin_trap();
  return 0;
}
