/*
 * Reduces a rendered icon picture to a small palette and writes a set of icon images out as C++
 * source. QuantiseIcon maps each pixel with alpha of at least 128 to the nearest palette colour
 * under a green-weighted distance, makes it opaque, and sets every other pixel to 0. For 16
 * colours or fewer it first builds a palette from the colours the picture uses most once snapped
 * to the 256-entry palette. IconSource then emits one pixel array per image, a table of width,
 * height and colour count, and a registration that runs when the generated file's statics
 * initialise.
 */
#include "tools/artgen/icon.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

namespace artgen {
namespace {

// Up to 16 colours gives the fixed sixteen-entry table. Anything larger gives 216 cube colours
// with channels in steps of 51, plus 40 greys at i * 255 / 39 (i = 1 gives 6, i = 39 gives 255),
// for 256 entries in all.
std::vector<std::uint32_t> Palette(int colours) {
  std::vector<std::uint32_t> p;
  if (colours <= 16) {
    p = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
         0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return p;
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back(static_cast<std::uint32_t>(r * 51) << 16 | static_cast<std::uint32_t>(g * 51) << 8 |
                    static_cast<std::uint32_t>(b * 51));
  for (int i = 0; i < 40; ++i) {
    const auto v = static_cast<std::uint32_t>(i * 255 / 39);
    p.push_back(v << 16 | v << 8 | v);
  }
  return p;
}

}  // namespace

namespace {

// Ties keep the earlier palette entry, since only a strictly smaller distance replaces it. The
// largest distance, 9 * 255 * 255, fits in an int. An empty palette returns 0.
std::uint32_t Nearest(std::uint32_t px, const std::vector<std::uint32_t>& palette) {
  const int r = static_cast<int>((px >> 16) & 0xFF), g = static_cast<int>((px >> 8) & 0xFF),
            b = static_cast<int>(px & 0xFF);
  std::uint32_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::uint32_t c : palette) {
    const int dr = r - static_cast<int>((c >> 16) & 0xFF), dg = g - static_cast<int>((c >> 8) & 0xFF),
              db = b - static_cast<int>(c & 0xFF);
    // Weighted toward green, as the eye is.
    const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

}  // namespace

// The 256-entry palette is built every time, because the small-palette path first snaps pixels to
// it before counting them.
Image QuantiseIcon(const Image& image, int colours) {
  std::vector<std::uint32_t> palette = Palette(256);
  if (colours <= 16) {
    // A palette of its own: the sixteen colours the picture uses most, once reduced
    // to the 256-colour cube, so the small icons keep the picture's own hues.
    std::map<std::uint32_t, int> uses;
    for (std::uint32_t px : image.pixels) {
      if ((px >> 24) >= 128) ++uses[Nearest(px, palette)];
    }
    std::vector<std::pair<int, std::uint32_t>> ranked;
    // Storing the negated count makes the ascending sort put the most used colour first, with
    // equal counts ordered by the smaller colour value.
    for (const auto& [c, n] : uses) ranked.push_back({-n, c});
    std::sort(ranked.begin(), ranked.end());
    palette.clear();
    for (std::size_t i = 0; i < ranked.size() && i < static_cast<std::size_t>(colours); ++i) {
      palette.push_back(ranked[i].second);
    }
    // A picture with no pixel of alpha 128 or more has nothing to rank, so it falls back to the
    // fixed sixteen.
    if (palette.empty()) palette = Palette(16);
  }
  Image out = image;
  for (std::uint32_t& px : out.pixels) {
    if ((px >> 24) < 128) {
      px = 0;
      continue;
    }
    const std::uint32_t best = Nearest(px, palette);
    // Every kept pixel becomes fully opaque, so the output has only alpha 0 or alpha FF.
    px = 0xFF000000u | best;
  }
  return out;
}

// `colours` is indexed in step with `images`, so it needs at least one entry per image.
std::string IconSource(const std::vector<Image>& images, const std::vector<int>& colours, int resource) {
  std::string s =
      "// Made by tools/artgen from the art sources at build time.\n"
      "#include \"platform/window/window_icon.h\"\n\nnamespace {\n\n";
  char buf[64];
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::snprintf(buf, sizeof buf, "const std::uint32_t kPixels%zu[] = {", i);
    s += buf;
    for (std::size_t k = 0; k < images[i].pixels.size(); ++k) {
      // Starts a new indented line every eight values. The 64-byte buffer holds one value with its
      // separator many times over.
      std::snprintf(buf, sizeof buf, "%s0x%08X,", k % 8 == 0 ? "\n    " : " ", images[i].pixels[k]);
      s += buf;
    }
    s += "\n};\n";
  }
  s += "const plat::IconImage kImages[] = {\n";
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::snprintf(buf, sizeof buf, "    {%d, %d, %d, kPixels%zu},\n", images[i].width, images[i].height,
                  colours[i], i);
    s += buf;
  }
  s += "};\nconst plat::IconGroup kGroup{kImages, " + std::to_string(images.size()) + "};\n";
  // Registration happens as this constant is initialised, and the attribute keeps the otherwise
  // unread constant from drawing a warning.
  s += "[[maybe_unused]] const bool kRegistered = plat::RegisterProgramIcon(" + std::to_string(resource) +
       ", &kGroup);\n\n}  // namespace\n";
  return s;
}

}  // namespace artgen
