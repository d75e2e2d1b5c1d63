#pragma once
// Builds TGA files for tests: true-colour or colour-mapped, 24 or 32 bits, stored from
// the bottom row up (the format's default) or from the top, raw or run-length packed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kvrtest {

struct TgaSpec {
  int width = 1, height = 1;
  std::vector<std::uint32_t> pixels = {};  // A8R8G8B8, top row first
  int bits = 24;                           // 24 or 32 per pixel (per palette entry when mapped)
  bool topDown = false;
  bool runLength = false;
  bool mapped = false;  // 8-bit indices into a palette of the image's colours
  // Header fields as written; 0: the width and height above.
  int headerWidth = 0, headerHeight = 0;
};

inline std::string TgaBytes(const TgaSpec& s) {
  auto u16 = [](std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto colour = [&](std::string& out, std::uint32_t argb) {
    for (int shift : {0, 8, 16}) out.push_back(static_cast<char>((argb >> shift) & 0xFF));
    if (s.bits == 32) out.push_back(static_cast<char>(argb >> 24));
  };
  std::vector<std::uint32_t> palette;
  if (s.mapped) {
    for (std::uint32_t p : s.pixels) {
      if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
    }
  }
  std::string out;
  out.push_back(0);                   // no image id
  out.push_back(s.mapped ? 1 : 0);    // colour map present
  const int type = s.mapped ? 1 : 2;  // colour-mapped or true-colour
  out.push_back(static_cast<char>(type + (s.runLength ? 8 : 0)));
  u16(out, 0);  // first palette entry
  u16(out, static_cast<int>(palette.size()));
  out.push_back(static_cast<char>(s.mapped ? s.bits : 0));
  u16(out, 0);  // origin
  u16(out, 0);
  u16(out, s.headerWidth ? s.headerWidth : s.width);
  u16(out, s.headerHeight ? s.headerHeight : s.height);
  out.push_back(static_cast<char>(s.mapped ? 8 : s.bits));
  out.push_back(static_cast<char>((s.bits == 32 ? 8 : 0) | (s.topDown ? 0x20 : 0)));
  for (std::uint32_t p : palette) colour(out, p);

  auto element = [&](std::string& to, std::uint32_t p) {
    if (s.mapped) {
      to.push_back(static_cast<char>(std::find(palette.begin(), palette.end(), p) - palette.begin()));
    } else {
      colour(to, p);
    }
  };
  for (int r = 0; r < s.height; ++r) {
    const int y = s.topDown ? r : s.height - 1 - r;
    const std::uint32_t* row = s.pixels.data() + static_cast<std::size_t>(y) * s.width;
    if (!s.runLength) {
      for (int x = 0; x < s.width; ++x) element(out, row[x]);
      continue;
    }
    // Runs of two or more equal pixels as run packets, the rest as raw packets, per row.
    for (int x = 0; x < s.width;) {
      int run = 1;
      while (x + run < s.width && run < 128 && row[x + run] == row[x]) ++run;
      if (run > 1) {
        out.push_back(static_cast<char>(0x80 | (run - 1)));
        element(out, row[x]);
        x += run;
        continue;
      }
      int raw = 1;
      while (x + raw < s.width && raw < 128 && row[x + raw] != row[x + raw - 1] &&
             (x + raw + 1 >= s.width || row[x + raw + 1] != row[x + raw]))
        ++raw;
      out.push_back(static_cast<char>(raw - 1));
      for (int k = 0; k < raw; ++k) element(out, row[x + k]);
      x += raw;
    }
  }
  return out;
}

}  // namespace kvrtest
