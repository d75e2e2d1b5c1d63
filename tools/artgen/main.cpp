// Writes the game's 13 image archives into <run folder>/resource from the SVG
// sources of the art folder; an archive whose bytes would not change is left alone.
//   artgen <art folder> <run folder> [--sheets <folder>] [--icon-source <file>]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/artgen/icon.h"
#include "tools/artgen/manifest.h"
#include "tools/artgen/svg_render.h"
#include "tools/artgen/tpk_writer.h"
#include "tools/tool_files/tool_files.h"

namespace {

// The program icon is registered under this resource number.
constexpr int kIconResource = 5;

// Builds the image's SVG text, then rasterises it at the source's size and blending mode. When the
// document step fails, the short circuit skips rendering and returns false with `error` set.
bool Render(artgen::Expander& expander, const artgen::ArtSources& sources, const artgen::ImageSource& source,
            artgen::Image& image, std::string& error) {
  std::string svg;
  return artgen::ImageDocument(expander, sources, source, svg, error) &&
         artgen::RenderSvg(svg, source.width, source.height, source.additive, image, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: artgen <art folder> <run folder> [--sheets <folder>] [--icon-source <file>]\n");
    return 2;
  }
  const std::string art = argv[1], run = argv[2];
  std::string sheets, iconSource;
  // Options are read in pairs. An unknown name stops the run, and a last argument with no value
  // after it is ignored.
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--sheets") == 0)
      sheets = argv[i + 1];
    else if (std::strcmp(argv[i], "--icon-source") == 0)
      iconSource = argv[i + 1];
    else {
      std::fprintf(stderr, "artgen: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  artgen::ArtSources sources;
  std::string error;
  if (!artgen::LoadArtSources(art, sources, error)) {
    std::fprintf(stderr, "artgen: %s\n", error.c_str());
    return 1;
  }
  artgen::Expander expander(art, sources.palette);
  // Everything is drawn before anything is written, so a broken source leaves the
  // run folder as it was.
  std::vector<std::vector<artgen::Image>> drawn;
  for (const artgen::ArchiveSource& archive : sources.archives) {
    // `drawn` grows in step with `sources.archives`, so the writing loop can index both with the
    // same `a`. Sizing it up front lets each image render into its own slot.
    std::vector<artgen::Image>& images = drawn.emplace_back(archive.images.size());
    for (std::size_t i = 0; i < archive.images.size(); ++i) {
      if (!Render(expander, sources, archive.images[i], images[i], error)) {
        std::fprintf(stderr, "artgen: %s image %zu (%s): %s\n", archive.file.c_str(), i,
                     archive.images[i].svg.c_str(), error.c_str());
        return 1;
      }
    }
  }
  std::vector<artgen::Image> icons;
  std::vector<int> colours;
  for (const artgen::ImageSource& source : sources.icon) {
    artgen::Image image;
    if (!Render(expander, sources, source, image, error)) {
      std::fprintf(stderr, "artgen: icon (%s): %s\n", source.svg.c_str(), error.c_str());
      return 1;
    }
    // The colour count is kept alongside each quantised icon, since IconSource writes it into the
    // table next to that image.
    icons.push_back(artgen::QuantiseIcon(image, source.colours));
    colours.push_back(source.colours);
  }
  const std::string resource = run + "/resource";
  // Folders are made only after every image and icon has rendered, so a failure above creates
  // nothing.
  if (!toolfiles::MakeFolders(resource) || (!sheets.empty() && !toolfiles::MakeFolders(sheets))) {
    std::fprintf(stderr, "artgen: cannot make the folders under %s\n", run.c_str());
    return 1;
  }
  for (std::size_t a = 0; a < sources.archives.size(); ++a) {
    const artgen::ArchiveSource& archive = sources.archives[a];
    const std::vector<artgen::Image>& images = drawn[a];
    bool written = false;
    // The archive file is rewritten only when its bytes differ. `written` reports whether that
    // happened, so only real changes are printed.
    if (!toolfiles::WriteIfChanged(resource + "/" + archive.file, artgen::TpkBytes(images), &written)) {
      std::fprintf(stderr, "artgen: cannot write %s/%s\n", resource.c_str(), archive.file.c_str());
      return 1;
    }
    if (written) std::printf("artgen: wrote resource/%s (%zu images)\n", archive.file.c_str(), images.size());
    if (!sheets.empty()) {
      // Takes the name up to its last dot. With no dot, rfind returns npos and the whole name is
      // kept.
      const std::string stem = archive.file.substr(0, archive.file.rfind('.'));
      if (!artgen::WriteContactSheet(images, "resource/" + archive.file, sheets + "/" + stem + ".png")) {
        std::fprintf(stderr, "artgen: cannot write the contact sheet of %s\n", archive.file.c_str());
        return 1;
      }
    }
  }
  if (!iconSource.empty()) {
    // The icon source also goes through WriteIfChanged, so an unchanged icon leaves the file as it
    // was.
    if (!toolfiles::WriteIfChanged(iconSource, artgen::IconSource(icons, colours, kIconResource))) {
      std::fprintf(stderr, "artgen: cannot write %s\n", iconSource.c_str());
      return 1;
    }
    // This failure returns 1 without printing a message.
    if (!sheets.empty() && !artgen::WriteContactSheet(icons, "program icon", sheets + "/icon.png")) return 1;
  }
  return 0;
}
