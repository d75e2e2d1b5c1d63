#pragma once
// A tiny font drawn by code, for layout tests: every character is a framed
// block whose inside spells the character's code, so a test can tell from a
// glyph texture which character it was built for. Narrow characters are half
// as wide as double-byte ones; spaces have no ink; invalid codes are missing.
#include <vector>

#include "platform/glyph/glyph_source.h"

namespace plat {

class BuiltinGlyphSource final : public GlyphSource {
 public:
  std::unique_ptr<Font> CreateFont(const FontRequest& request) override;
  // Every request made, in order.
  std::vector<FontRequest> requests;
};

// The level of the built-in glyph's pixel (column, row) inside its black box,
// for tests that check a drawn glyph.
std::uint8_t BuiltinGlyphLevel(std::uint32_t code, int column, int row, int width, int height);

}  // namespace plat
