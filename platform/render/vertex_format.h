#pragma once
// Flexible vertex formats: a bit set naming the components of a vertex, which lie in a
// fixed order (position, blend weights, normal, point size, diffuse, specular, texture
// coordinate sets), each directly after the one before.
#include <cstdint>

namespace plat {

enum FvfBits : std::uint32_t {
  kFvfXyz = 0x002,
  kFvfXyzRhw = 0x004,
  kFvfXyzB1 = 0x006,
  kFvfXyzB2 = 0x008,
  kFvfXyzB3 = 0x00A,
  kFvfXyzB4 = 0x00C,
  kFvfXyzB5 = 0x00E,
  kFvfPositionMask = 0x00E,
  kFvfNormal = 0x010,
  kFvfPointSize = 0x020,
  kFvfDiffuse = 0x040,
  kFvfSpecular = 0x080,
  kFvfTexCountMask = 0xF00,
  kFvfTexCountShift = 8,
  // The last of the position's extra floats holds four 8-bit matrix indices instead of a weight.
  kFvfLastBetaUByte4 = 0x1000,
};

constexpr std::uint32_t FvfTex(int sets) { return static_cast<std::uint32_t>(sets) << kFvfTexCountShift; }
// Coordinate set `set` of 3 floats instead of the usual 2 (the bits 3 and 2 in its place
// give 1 and 4).
constexpr std::uint32_t FvfTexSize3(int set) { return 1u << (16 + 2 * set); }

// Where each component of a format lies; offsets in bytes, -1 when the format has none.
struct VertexLayout {
  static constexpr int kMaxTexSets = 8;
  std::uint32_t fvf = 0;
  int size = 0;
  bool pretransformed = false;  // x, y, z, rhw on the screen
  int weights = 0;              // blend weights stored after the position
  int weightOffset = -1;
  int matrixIndices = -1;  // the four index bytes
  int normal = -1;
  int pointSize = -1;
  int diffuse = -1;
  int specular = -1;
  int texSets = 0;
  int texOffset[kMaxTexSets] = {};
  int texFloats[kMaxTexSets] = {};
};

// False for formats no device accepts: reserved bits, no position, indices without a
// blend position, a screen position with a normal.
bool DescribeFvf(std::uint32_t fvf, VertexLayout& out);
// Bytes per vertex of a format; 0 when it is not one.
int FvfSize(std::uint32_t fvf);

}  // namespace plat
