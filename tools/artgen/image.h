#pragma once
// One picture of an archive: A8R8G8B8 pixels, rows top to bottom, straight alpha.
#include <cstdint>
#include <vector>

namespace artgen {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // Drawn with additive blending: colour already scaled by coverage, black where empty.
  bool additive = false;
};

}  // namespace artgen
