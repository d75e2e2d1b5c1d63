/*
 * Decodes a flexible vertex format bit set into the byte offset of each component, laid out back
 * to back in the fixed order, and rejects combinations the header lists as unaccepted. FvfSize
 * reuses the decoding and keeps only the total size.
 */
#include "platform/render/vertex_format.h"

namespace plat {

bool DescribeFvf(std::uint32_t fvf, VertexLayout& out) {
  constexpr std::uint32_t kKnown = kFvfPositionMask | kFvfNormal | kFvfPointSize | kFvfDiffuse |
                                   kFvfSpecular | kFvfTexCountMask | kFvfLastBetaUByte4 | 0xFFFF0000u;
  // The layout is reset first, so a rejected format leaves every offset at -1.
  out = VertexLayout{};
  if ((fvf & ~kKnown) != 0) return false;
  const std::uint32_t position = fvf & kFvfPositionMask;
  const int texSets = static_cast<int>((fvf & kFvfTexCountMask) >> kFvfTexCountShift);
  if (position == 0 || texSets > VertexLayout::kMaxTexSets) return false;
  const bool indexed = (fvf & kFvfLastBetaUByte4) != 0;
  // The blend positions XyzB1..XyzB5 (6, 8, ..., 14) map to 1..5 extra floats.
  const int betas = position >= kFvfXyzB1 ? static_cast<int>(position - kFvfXyzB1) / 2 + 1 : 0;
  if (indexed && betas == 0) return false;
  if (position == kFvfXyzRhw && (fvf & kFvfNormal)) return false;
  // Size bits of the sets the format does not have must be clear.
  if (texSets < VertexLayout::kMaxTexSets && (fvf >> (16 + 2 * texSets)) != 0) return false;

  out.fvf = fvf;
  out.pretransformed = position == kFvfXyzRhw;
  // An x, y, z, rhw position takes 16 bytes; x, y, z takes 12.
  int at = out.pretransformed ? 16 : 12;
  if (betas > 0) {
    out.weightOffset = at;
    // With indices the last extra float is the index bytes: XyzB3 indexed gives 2 weights, and the
    // indices sit at byte 20.
    out.weights = indexed ? betas - 1 : betas;
    at += 4 * out.weights;
    if (indexed) {
      out.matrixIndices = at;
      at += 4;
    }
  }
  auto take = [&at](int& field, int bytes) {
    field = at;
    at += bytes;
  };
  if (fvf & kFvfNormal) take(out.normal, 12);
  if (fvf & kFvfPointSize) take(out.pointSize, 4);
  if (fvf & kFvfDiffuse) take(out.diffuse, 4);
  if (fvf & kFvfSpecular) take(out.specular, 4);
  out.texSets = texSets;
  for (int i = 0; i < texSets; ++i) {
    // Each 2-bit size code selects a float count: 0 gives 2, 1 gives 3, 2 gives 4, 3 gives 1.
    static constexpr int kFloats[4] = {2, 3, 4, 1};
    out.texFloats[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
    take(out.texOffset[i], 4 * out.texFloats[i]);
  }
  // Example: Xyz | Normal | Diffuse | FvfTex(1) is 12 + 12 + 4 + 8 = 36 bytes.
  out.size = at;
  return true;
}

int FvfSize(std::uint32_t fvf) {
  VertexLayout layout;
  return DescribeFvf(fvf, layout) ? layout.size : 0;
}

}  // namespace plat
