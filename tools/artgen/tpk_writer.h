#pragma once
// Writes images in the layout the game's archive reader takes: a 12-byte header
// (version 1, image count) and one tagged record per image, little-endian.
#include <string>
#include <vector>

#include "tools/artgen/image.h"

namespace artgen {

std::string TpkBytes(const std::vector<Image>& images);

}  // namespace artgen
