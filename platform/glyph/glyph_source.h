#pragma once
// Glyphs of a font in 65 grey levels, for building glyph textures and for
// laying out text by hand. Character codes are code page 932: a single byte's
// value, or lead byte * 256 + trail byte.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/service.h"

namespace plat {

struct FontRequest {
  std::string faceName;  // code page 932; empty for the default fixed-pitch face
  int height = 0;        // > 0: cell height (ascent + descent); < 0: character height
  int weight = 400;      // 100 to 900; 700 is bold
};

struct FontMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;  // rows from the top of the cell to the baseline
  int descent = 0;
};

enum class GlyphStatus {
  Ink,      // a bitmap with at least one covered pixel
  Empty,    // a character without ink, such as a space: no bitmap, zero black box
  Missing,  // no such character (invalid code or not in the font): everything zero
};

struct Glyph {
  GlyphStatus status = GlyphStatus::Missing;
  int blackBoxWidth = 0, blackBoxHeight = 0;
  int originX = 0;  // left edge of the black box, right of the pen position
  int originY = 0;  // top of the black box, above the baseline
  int advance = 0;  // pen movement to the next character
  int pitch = 0;    // bytes per bitmap row: the width padded to a multiple of 4
  // blackBoxHeight rows of `pitch` bytes, each 0 (no coverage) to 64 (full).
  std::vector<std::uint8_t> bitmap;
};

constexpr std::uint8_t kFullCoverage = 64;

class Font {
 public:
  virtual ~Font() = default;
  virtual FontMetrics Metrics() const = 0;
  // Fills `out`; its status tells a missing character from one without ink.
  virtual void GetGlyph(std::uint32_t code, Glyph& out) = 0;
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Null when no face can be had for the request.
  virtual std::unique_ptr<Font> CreateFont(const FontRequest& request) = 0;
};

// The Unicode character of a code page 932 code; 0 for a code that is not one.
char32_t CodeToUnicode(std::uint32_t code);

template <>
GlyphSource& ServiceSlot<GlyphSource>::Default();

inline GlyphSource& GetGlyphs() { return ServiceSlot<GlyphSource>::Get(); }
using ScopedGlyphs = ScopedService<GlyphSource>;

}  // namespace plat
