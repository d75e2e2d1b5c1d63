// fuzz-deps: kvr_model3d kvr_modelgen
// Any bytes as a model file: a loaded model can be posed and every subset drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/memory_files.h"
#include "fuzz/seeds.h"
#include "game/engine/graphics.h"
#include "game/model3d/model.h"
#include "platform/render/device.h"
#include "platform/window/scripted_window.h"
#include "tools/modelgen/sample_model.h"

namespace {

std::string AsString(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

kvrCGraphics& Graphics() {
  static plat::ScriptedWindowSystem windows;
  static plat::Window* window = [] {
    plat::ServiceSlot<plat::WindowSystem>::Set(&windows);
    plat::WindowSpec spec;
    spec.width = 48;
    spec.height = 48;
    return windows.CreateMainWindow(spec);
  }();
  static kvrCGraphics graphics;
  static const bool ready = graphics.GetDirectGraphics()->Initialize(&window, 32, 24, true);
  (void)ready;
  return graphics;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  modelgen::ModelFile small;
  small.stride = 36;
  small.vertices.resize(3 * 36);
  modelgen::SubsetRecord s;
  s.texture = "skin.bmp";
  s.strip = {0, 1, 2};
  s.list = {2, 1, 0};
  small.subsets = {s};
  small.bones = {modelgen::BoneRecord{}, modelgen::BoneRecord{}};
  small.bones[0].firstChild = 1;
  small.bones[1].parent = 0;
  kvrfuzz::WriteSeeds(*argc, *argv,
                      {AsString(modelgen::BuildModelFile(small)),
                       AsString(modelgen::BuildModelFile(modelgen::SampleModel()))});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  kvrCGraphics& graphics = Graphics();
  files.files.clear();
  files.files["model\\fuzz.mdl"] = kvrfuzz::Bytes(data, size);
  kvrCModel model;
  if (!model.Load(graphics.GetDirectGraphics(), "model\\fuzz.mdl")) return 0;
  plat::Device* device = graphics.GetDirectGraphics()->GetDevice();
  if (!device || !model.CreatePose()) return 0;
  model.UpdateBones(graphics.GetDirectGraphics());
  device->VertexStage().blend = plat::VertexBlend::Weights3;
  device->VertexStage().indexedBlend = true;
  // The model is drawn whatever the device says: only the reader's bounds are under test.
  (void)device->BeginScene();
  (void)device->Clear(plat::kClearTarget | plat::kClearDepth, 0, 1);
  graphics.DrawModel(model);
  (void)device->EndScene();
  // A device drawing on worker threads keeps the frame until it is presented.
  (void)device->Present();
  return 0;
}
