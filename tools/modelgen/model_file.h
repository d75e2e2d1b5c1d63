#pragma once
// Writes files of the skinned-model format from records, valid or broken on purpose:
// every count can be given apart from what is written, and every quote byte replaced.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/matrix.h"
#include "platform/render/geometry_state.h"

namespace modelgen {

struct SubsetRecord {
  plat::Material material;
  std::string texture;  // written between the quotes as it stands
  std::uint8_t openingByte = 0x22;
  bool closingQuote = true;
  std::uint32_t requiredCount = 1;
  std::vector<std::uint16_t> strip;
  std::vector<std::uint16_t> list;
  std::optional<std::uint32_t> stripCount, listCount;  // counts written instead of the sizes
};

struct BoneRecord {
  std::string name;
  std::uint8_t openingByte = 0x22;
  plat::Matrix offset = plat::Matrix::Identity();
  plat::Matrix local = plat::Matrix::Identity();
  std::int16_t parent = -1, firstChild = -1, thirdLink = -1, nextSibling = -1;
};

struct ModelFile {
  std::uint16_t vertexType = 0;
  std::uint32_t stride = 36;
  std::vector<std::uint8_t> vertices;        // written as they stand
  std::optional<std::uint32_t> vertexCount;  // default: vertices.size() / stride
  std::vector<SubsetRecord> subsets;
  std::optional<std::uint32_t> subsetCount;
  bool writeBoneCount = true;
  std::vector<BoneRecord> bones;
  std::optional<std::uint32_t> boneCount;
  std::uint16_t rootBone = 0;
};

std::vector<std::uint8_t> BuildModelFile(const ModelFile& model);

// Appends little-endian values, as the model and bitmap files hold them.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutFloat(std::vector<std::uint8_t>& out, float v);

}  // namespace modelgen
