#pragma once
// Pictures as PNG files: frames for a person to look at, and the sample texture the tools
// write. 8-bit RGB, the unused alpha byte dropped.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/image/pixel_view.h"

namespace plat {

// False for an empty view or one whose pitch is shorter than a row.
[[nodiscard]] bool EncodePng(const PixelView& image, std::vector<std::uint8_t>& out);
// Encodes and writes the file in one step (a temporary file renamed over the old one).
[[nodiscard]] bool WritePng(std::string_view gamePath, const PixelView& image);

}  // namespace plat
