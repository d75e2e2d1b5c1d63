#pragma once
// What the art folder holds: archives.json lists every archive and its images in
// index order, cards.json the picture parameters of every card, palette.json the
// colours. Images of the cards are listed once per card, in picture-number order.
#include <string>
#include <vector>

#include "tools/artgen/template.h"

namespace artgen {

struct ImageSource {
  std::string svg;  // fragment below the art folder
  int width = 0;
  int height = 0;
  bool additive = false;
  int colours = 0;  // icons: 16 or 256
  Params params;
};

struct ArchiveSource {
  std::string file;  // below resource/
  std::vector<ImageSource> images;
};

struct ArtSources {
  std::string defs;  // fragment put at the start of every picture
  std::vector<ArchiveSource> archives;
  std::vector<ImageSource> icon;
  Params palette;
};

bool LoadArtSources(const std::string& folder, ArtSources& out, std::string& error);

// The whole SVG document of one image.
bool ImageDocument(Expander& expander, const ArtSources& sources, const ImageSource& image, std::string& svg,
                   std::string& error);

}  // namespace artgen
