// bench-deps: kvr_model3d
// Reading an X file and building its skinned meshes: the sample scene the build wrote, in
// both encodings, and meshes whose shape makes the build costly, one run each; and the
// sample skinned scene loaded, posed and drawn whole on a software device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/model3d/x_scene.h"
#include "platform/math/matrix.h"
#include "platform/mesh/file_build.h"
#include "platform/mesh/mesh.h"
#include "platform/render/device.h"
#include "platform/xfile/x_file.h"
#include "tests/support/headless_device.h"
#include "tests/support/x_file_builder.h"
#include "tests/support/x_mesh_shapes.h"

namespace {

const plat::xfile::TemplateSet& Standard() {
  static const plat::xfile::TemplateSet standard = [] {
    plat::xfile::TemplateSet s;
    std::string error;
    // The built-in templates always parse; the tests say so.
    (void)s.RegisterStandard(&error);
    return s;
  }();
  return standard;
}

void Meshes(const plat::xfile::DataObject& o, std::vector<const plat::xfile::DataObject*>& out) {
  if (o.GetTemplate().name == "Mesh") out.push_back(&o);
  for (const plat::xfile::Child& c : o.GetChildren()) {
    if (c.object && !c.reference) Meshes(*c.object, out);
  }
}

// Builds every mesh of the file the way a scene does: loaded, then blended with a palette
// of at most 25 bones, all against the one allowance of the file, which carries the file and
// its document. The triangles made.
std::size_t BuildMeshes(plat::FileBuild& file, std::uint32_t palette) {
  std::vector<const plat::xfile::DataObject*> meshes;
  for (const auto& o : file.document.Objects()) Meshes(*o, meshes);
  std::string error;
  std::size_t triangles = 0;
  for (const plat::xfile::DataObject* m : meshes) {
    plat::SkinMesh skin;
    std::vector<plat::MaterialRecord> materials;
    if (!plat::LoadSkinMesh(*m, skin, materials, error, file.budget)) continue;
    triangles += skin.original.FaceCount();
    if (skin.bones.empty()) continue;
    plat::Mesh blended;
    std::vector<plat::BoneCombination> combinations;
    const auto bones = static_cast<std::uint32_t>(skin.bones.size());
    if (plat::ConvertToIndexedBlended(skin, palette ? palette : std::min(bones, 25u), blended, combinations,
                                      error, file.budget))
      triangles += blended.FaceCount();
  }
  return triangles;
}

// The file read as a scene reads it, with its budget.
bool Read(const std::vector<std::uint8_t>& bytes, plat::FileBuild& file, benchmark::State& state) {
  std::string error;
  if (plat::ReadForBuild(bytes, Standard(), file, &error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

// Reads the file and builds its meshes.
std::size_t Build(const std::vector<std::uint8_t>& bytes, std::uint32_t palette, benchmark::State& state) {
  plat::FileBuild file;
  return Read(bytes, file, state) ? BuildMeshes(file, palette) : 0;
}

std::vector<std::uint8_t> SampleScene(benchmark::State& state) {
  const char* name = state.range(0) ? "xsample_bin.x" : "xsample.x";
  state.SetLabel(name);
  std::ifstream in(std::string(KVR_RUN_DIR) + "/resource/mesh/" + name, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.empty()) state.SkipWithError("no sample scene: build kvr_xsample");
  return file;
}

void BM_XSampleScene(benchmark::State& state) {
  const std::vector<std::uint8_t> file = SampleScene(state);
  for (auto _ : state) benchmark::DoNotOptimize(Build(file, 0, state));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_XSampleScene)->Arg(0)->Arg(1);

// The meshes alone, from a document read once.
void BM_XSampleMeshes(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = SampleScene(state);
  plat::FileBuild file;
  if (!Read(bytes, file, state)) return;
  // Each round builds against a fresh copy of the file's budget, as the first did.
  const plat::MeshBudget fresh = file.budget;
  for (auto _ : state) {
    file.budget = fresh;
    benchmark::DoNotOptimize(BuildMeshes(file, 0));
  }
}
BENCHMARK(BM_XSampleMeshes)->Arg(0)->Arg(1);

// The sample skinned scene as a program would use it: loaded from the run folder (where its
// texture is), posed at three times and drawn once each on a 320x240 device. The
// triangles drawn.
std::uint32_t LoadPoseDraw(const char* name, kvrtest::HeadlessDevice& device, benchmark::State& state) {
  auto* scene = new kvrCXScene;
  std::uint32_t triangles = 0;
  if (const char* error = scene->LoadFromFile(name, device.device.get())) {
    state.SkipWithError(error);
  } else {
    scene->SetViewProjection(plat::Matrix::LookAt({0, 1.6f, -4.5f}, {0, 1.5f, 0}, {0, 1, 0}),
                             plat::Matrix::PerspectiveFov(0.785f, 4.0f / 3, 0.5f, 50));
    for (float time : {0.0f, 20.0f, 40.0f}) {
      scene->SetTime(time);
      // Measured as the game draws: the scene is drawn whatever the device says.
      (void)device->BeginScene();
      (void)device->Clear(plat::kClearTarget | plat::kClearDepth, 0xFF203040, 1);
      device->SetDepthTest(true);
      triangles += scene->Render();
      (void)device->EndScene();
    }
  }
  scene->Release();
  return triangles;
}

void BM_XSampleSkinnedSceneLoadPoseDraw(benchmark::State& state) {
  const char* name = state.range(0) ? "resource/mesh/xsample_bin.x" : "resource/mesh/xsample.x";
  state.SetLabel(name);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(KVR_RUN_DIR);
  kvrtest::HeadlessDevice device(320, 240, true);
  if (!device.device) state.SkipWithError("no software device");
  for (auto _ : state) {
    if (!device.device) break;
    benchmark::DoNotOptimize(LoadPoseDraw(name, device, state));
  }
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_XSampleSkinnedSceneLoadPoseDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Shape (0 shared parts, 1 one position, 2 alternating bones) and its size.
void BM_XCostlyMesh(benchmark::State& state) {
  static std::string (*const kShapes[])(int) = {
      kvrtest::XSharedPartsMesh, kvrtest::XOnePositionManyVerticesMesh, kvrtest::XAlternatingBonesMesh};
  const kvrtest::XBytes file = kvrtest::XText(kShapes[state.range(0)](static_cast<int>(state.range(1))));
  for (auto _ : state) benchmark::DoNotOptimize(Build(file, state.range(0) == 2 ? 1 : 0, state));
  state.counters["file KB"] = static_cast<double>(file.size()) / 1024;
}
BENCHMARK(BM_XCostlyMesh)
    ->Args({0, 20})
    ->Args({0, 40})
    // The most levels of shared parts a scene reads: at 10,000 the document outgrows its rule.
    ->Args({0, 8000})
    ->Args({1, 1000})
    ->Args({1, 2000})
    ->Args({1, 20000})
    ->Args({2, 8192})
    ->Args({2, 16384})
    ->Args({2, 32768})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
