/*
 * Provides a fallback font that needs no font files. Each character becomes a box whose inside
 * shows the low bits of its code. BuiltinGlyphSource records every request it gets and makes a
 * BuiltinFont sized by the request's height. GetGlyph fills the glyph's metrics and a coverage
 * bitmap from BuiltinGlyphLevel.
 */
#include "platform/glyph/builtin_glyphs.h"

#include <cstdlib>

namespace plat {

std::uint8_t BuiltinGlyphLevel(std::uint32_t code, int column, int row, int width, int height) {
  // The outer ring of the black box is always full coverage.
  if (column == 0 || row == 0 || column == width - 1 || row == height - 1) return kFullCoverage;
  // Inside cells are numbered row by row over the inner area and take bits 0 to 15 in turn. E.g.
  // width 5, height 4: the inner area is 3 by 2, and cell (2,2) is index 1*3+1 = 4, bit 4.
  const int bit = ((row - 1) * (width - 2) + (column - 1)) % 16;
  return ((code >> bit) & 1) ? kFullCoverage : 16;
}

namespace {

class BuiltinFont final : public Font {
 public:
  explicit BuiltinFont(int cell) : cell_(cell) {
    metrics_.height = cell;
    // Cell 16 gives ascent (48+2)/4 = 12 and descent 4; cell 15 gives 11 and 4.
    metrics_.ascent = (cell * 3 + 2) / 4;
    metrics_.descent = cell - metrics_.ascent;
  }

  FontMetrics Metrics() const override { return metrics_; }

  void GetGlyph(std::uint32_t code, Glyph& out) override {
    out = Glyph{};
    const char32_t u = CodeToUnicode(code);
    // Codes that map to nothing, control characters and DEL get the default, empty Glyph.
    if (u == 0 || u < 0x20 || u == 0x7F) return;
    // Width comes from the code, not from the character it maps to.
    const bool wide = code > 0xFF;
    out.advance = wide ? cell_ : cell_ / 2;
    if (u == U' ' || u == U'\u3000') {
      out.status = GlyphStatus::Empty;
      return;
    }
    out.status = GlyphStatus::Ink;
    // Cell 16 gives a box 14 wide for a wide glyph or 7 for a narrow one, and ascent 12 gives a
    // height of 11.
    out.blackBoxWidth = wide ? cell_ - 2 : cell_ / 2 - 1;
    out.blackBoxHeight = metrics_.ascent - 1;
    out.originX = 1;
    out.originY = out.blackBoxHeight;  // standing on the baseline
    if (out.blackBoxWidth < 1) out.blackBoxWidth = 1;
    // A too-small cell still gets a one-pixel box whose origin stands on the baseline.
    if (out.blackBoxHeight < 1) out.blackBoxHeight = out.originY = 1;
    // Rows are padded to a multiple of 4 bytes: width 7 gives pitch 8, and 14 gives 16.
    out.pitch = (out.blackBoxWidth + 3) & ~3;
    out.bitmap.assign(static_cast<std::size_t>(out.pitch) * out.blackBoxHeight, 0);
    for (int r = 0; r < out.blackBoxHeight; ++r) {
      for (int c = 0; c < out.blackBoxWidth; ++c) {
        out.bitmap[static_cast<std::size_t>(r) * out.pitch + c] =
            BuiltinGlyphLevel(code, c, r, out.blackBoxWidth, out.blackBoxHeight);
      }
    }
  }

 private:
  int cell_;
  FontMetrics metrics_;
};

}  // namespace

std::unique_ptr<Font> BuiltinGlyphSource::CreateFont(const FontRequest& request) {
  requests.push_back(request);
  // Every request is recorded, even a height of 0, which gets no font; a negative height uses its
  // magnitude.
  if (request.height == 0) return nullptr;
  return std::make_unique<BuiltinFont>(std::abs(request.height));
}

}  // namespace plat
