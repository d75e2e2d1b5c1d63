/*
 * Writes a model file as little-endian bytes in a fixed order. The order is: the eight-character
 * tag, the vertex type, stride and count, then the raw vertex bytes. Next come the subset count
 * and each subset: four colours, the power, the texture between quote bytes, three counts and the
 * strip and list indices. Last come an optional bone count, the root bone and each bone's name,
 * two matrices and four links. Each count is the size of what follows unless the record gives its
 * own, so the writer can also produce files whose counts disagree with their contents.
 */
#include "tools/modelgen/model_file.h"

#include <cstring>

namespace modelgen {

// Low byte first; for example 0x1234 appends 0x34 then 0x12.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<std::uint8_t>& out, float v) {
  std::uint32_t bits;
  // Copies the float's bit pattern unchanged, so the file holds the float's own four bytes, low
  // byte first.
  std::memcpy(&bits, &v, 4);
  PutU32(out, bits);
}

namespace {

void PutColour(std::vector<std::uint8_t>& out, const plat::ColourValue& c) {
  for (float f : {c.r, c.g, c.b, c.a}) PutFloat(out, f);
}

void PutMatrix(std::vector<std::uint8_t>& out, const plat::Matrix& m) {
  for (const auto& row : m.m)
    for (float f : row) PutFloat(out, f);
}

void PutText(std::vector<std::uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

std::vector<std::uint8_t> BuildModelFile(const ModelFile& model) {
  std::vector<std::uint8_t> out;
  PutText(out, "KVRMDL01");
  PutU16(out, model.vertexType);
  PutU32(out, model.stride);
  // By default, whole records only: 104 vertex bytes at stride 52 count 2, and 100 bytes count 1.
  // A stride of 0 gives 0 rather than dividing by zero.
  const std::uint32_t count = model.vertexCount.value_or(
      model.stride ? static_cast<std::uint32_t>(model.vertices.size() / model.stride) : 0);
  PutU32(out, count);
  out.insert(out.end(), model.vertices.begin(), model.vertices.end());
  PutU32(out, model.subsetCount.value_or(static_cast<std::uint32_t>(model.subsets.size())));
  for (const SubsetRecord& s : model.subsets) {
    PutColour(out, s.material.diffuse);
    PutColour(out, s.material.ambient);
    PutColour(out, s.material.specular);
    PutColour(out, s.material.emissive);
    PutFloat(out, s.material.power);
    out.push_back(s.openingByte);
    PutText(out, s.texture);
    // 0x22 is the double-quote byte. Without it, the texture text runs straight into the next
    // count.
    if (s.closingQuote) out.push_back(0x22);
    PutU32(out, s.requiredCount);
    PutU32(out, s.stripCount.value_or(static_cast<std::uint32_t>(s.strip.size())));
    PutU32(out, s.listCount.value_or(static_cast<std::uint32_t>(s.list.size())));
    for (std::uint16_t i : s.strip) PutU16(out, i);
    for (std::uint16_t i : s.list) PutU16(out, i);
  }
  // With writeBoneCount off, the file ends after the last subset.
  if (!model.writeBoneCount) return out;
  PutU32(out, model.boneCount.value_or(static_cast<std::uint32_t>(model.bones.size())));
  // Empty bones with no explicit count end the file at the count 0, so no root bone is written.
  // Giving a count writes the root bone even when no bone records follow.
  if (model.bones.empty() && !model.boneCount) return out;
  PutU16(out, model.rootBone);
  for (const BoneRecord& b : model.bones) {
    out.push_back(b.openingByte);
    PutText(out, b.name);
    out.push_back(0x22);
    PutMatrix(out, b.offset);
    PutMatrix(out, b.local);
    // Links are written as unsigned 16-bit values, so -1 becomes 0xFFFF.
    for (std::int16_t link : {b.parent, b.firstChild, b.thirdLink, b.nextSibling})
      PutU16(out, static_cast<std::uint16_t>(link));
  }
  return out;
}

}  // namespace modelgen
