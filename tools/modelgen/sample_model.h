#pragma once
// The sample skinned model: a jointed column of three bones with a side branch on a
// fourth, its sides textured (one subset), its two end caps coloured (a second subset).
#include <cstdint>
#include <vector>

#include "platform/math/vector.h"
#include "tools/modelgen/model_file.h"

namespace modelgen {

// Where the build writes the files, below the run folder.
constexpr const char* kSampleFolder = "model";
constexpr const char* kSampleModelFile = "sample.mdl";
constexpr const char* kSampleTextureFile = "sample_skin.bmp";
constexpr int kSampleTextureSize = 64;
constexpr int kSampleBones = 4;
// Vertex colours of the two caps.
constexpr std::uint32_t kTopCapColour = 0xFFE0A040;
constexpr std::uint32_t kBranchCapColour = 0xFF60A0E0;

// One record of vertex type 2: three weights, four bone indices, normal, colour, texture coordinates.
struct BlendedVertex {
  float x, y, z;
  float weight[3];
  std::uint8_t bone[4];
  float nx, ny, nz;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(BlendedVertex) == 52);

ModelFile SampleModel();
// The texture as a 24-bit bitmap file.
std::vector<std::uint8_t> SampleTextureBmp();

struct BonePose {
  plat::Vector3 position, rotation;
};
// A pose that bends the column, lifts the branch and turns the whole model.
std::vector<BonePose> SampleBentPose();

}  // namespace modelgen
