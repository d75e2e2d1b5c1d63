#pragma once
// The program's icon: its images reduced to the colours an icon resource holds,
// with a one-bit mask, and written out as a source file the game is built with.
#include <string>
#include <vector>

#include "tools/artgen/image.h"

namespace artgen {

// 256 colours: a 6x6x6 cube and 40 greys; 16: the sixteen of those the picture uses most. Pixels are
// either opaque or fully transparent.
Image QuantiseIcon(const Image& image, int colours);

// C++ source that registers the images as program icon `resource`.
std::string IconSource(const std::vector<Image>& images, const std::vector<int>& colours, int resource);

}  // namespace artgen
