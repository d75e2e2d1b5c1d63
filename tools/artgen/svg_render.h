#pragma once
// Renders an SVG document with librsvg and cairo into an archive image.
#include <string>

#include "tools/artgen/image.h"

namespace artgen {

// Straight alpha for images drawn with alpha blending. An additive image keeps
// its colour multiplied by its coverage, so whatever it does not cover is black.
bool RenderSvg(const std::string& svg, int width, int height, bool additive, Image& out, std::string& error);

// A sheet of every image of an archive on a grey checkerboard, each with its index.
bool WriteContactSheet(const std::vector<Image>& images, const std::string& title,
                       const std::string& pngPath);

}  // namespace artgen
