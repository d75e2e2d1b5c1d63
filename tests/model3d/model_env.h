#pragma once
// What the model tests run in: the engine's test surroundings, a graphics holder, and
// small models of the file format built by code.
#include <cstring>
#include <string>
#include <vector>

#include "game/model3d/model.h"
#include "platform/files.h"
#include "tests/engine/engine_env.h"
#include "tests/engine/image_builders.h"
#include "tools/modelgen/model_file.h"

namespace kvrtest {

// Vertex type 0: position, normal, colour, texture coordinates.
struct PlainVertex {
  float x, y, z, nx, ny, nz;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(PlainVertex) == 36);

inline std::vector<std::uint8_t> VertexBytes(const std::vector<PlainVertex>& v) {
  std::vector<std::uint8_t> out(v.size() * sizeof(PlainVertex));
  std::memcpy(out.data(), v.data(), out.size());
  return out;
}

// Four vertices, one subset of two list triangles, no texture, no bones.
inline modelgen::ModelFile SmallModel() {
  modelgen::ModelFile f;
  f.stride = sizeof(PlainVertex);
  f.vertices = VertexBytes({{0, 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                            {1, 0, 0, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                            {0, -1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                            {1, -1, 0, 0, 0, -1, 0xFFFFFFFF, 1, 1}});
  modelgen::SubsetRecord s;
  s.material.diffuse = {1, 0.5f, 0.25f, 1};
  s.list = {0, 1, 2, 2, 1, 3};
  f.subsets = {s};
  return f;
}

inline modelgen::BoneRecord Bone(const char* name, std::int16_t parent, std::int16_t child,
                                 std::int16_t sibling) {
  modelgen::BoneRecord b;
  b.name = name;
  b.parent = parent;
  b.firstChild = child;
  b.nextSibling = sibling;
  return b;
}

// A 24-bit bitmap of 2 x 1 pixels, 0x00RRGGBB each.
inline std::vector<std::uint8_t> TwoPixelBmp(std::uint32_t (*pixel)(int x, int y)) {
  BmpBuilder b;
  b.width = 2;
  b.height = 1;
  b.pixel = pixel;
  const std::string bytes = b.Bytes();
  return {bytes.begin(), bytes.end()};
}

struct ModelEnv : EngineEnv {
  std::unique_ptr<kvrCGraphics> graphics;
  void SetUp() override {
    graphics = MakeGraphics(160, 120);
    ASSERT_TRUE(graphics);
    ASSERT_TRUE(plat::GetFiles().MakeFolder("models"));
  }
  kvrCDirectGraphics* Holder() { return graphics->GetDirectGraphics(); }
  plat::Device& Dev() { return *Holder()->GetDevice(); }
  static void Save(const std::string& gamePath, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(plat::WriteFileAtomically(gamePath, bytes));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes.shown) t.push_back(b.text);
    return t;
  }
};

}  // namespace kvrtest
