/*
 * Draws one line of text. Each byte of the text, or a lead byte joined with the byte after it,
 * becomes a glyph from the font, advanced along a pen position. The glyph coverage is rasterized
 * into a new texture whose texels are white, with the alpha holding the coverage. That texture is
 * drawn as one screen quad tinted by the caller's colour under the overlay state, and afterwards
 * the device's previous state and texture are put back. An active scene is required.
 */
#include "platform/render/text_font.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/text.h"

namespace plat {

std::unique_ptr<TextFont> TextFont::Create(Device& device, std::unique_ptr<Font> font) {
  if (!font) return nullptr;
  return std::unique_ptr<TextFont>(new (std::nothrow) TextFont(device, std::move(font)));
}

int TextFont::DrawText(std::string_view text, const TextBox& box, unsigned format, std::uint32_t colour) {
  if (!device_.InScene() || box.right <= box.left || box.bottom <= box.top) return 0;
  const FontMetrics metrics = font_->Metrics();
  if (metrics.height <= 0) return 0;

  struct Placed {
    Glyph glyph;
    int pen;
  };
  std::vector<Placed> glyphs;
  int pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = static_cast<std::uint8_t>(text[i]);
    // A lead byte L followed by byte T forms the code L << 8 | T. A lead byte that is the last
    // byte of the text stays a single-byte code.
    if (IsLeadByte(static_cast<std::uint8_t>(code)) && i + 1 < text.size())
      code = code << 8 | static_cast<std::uint8_t>(text[++i]);
    Placed p;
    font_->GetGlyph(code, p.glyph);
    p.pen = pen;
    pen += p.glyph.advance;
    glyphs.push_back(std::move(p));
  }
  // The line is cut to the box: a pen of 300 in a box 200 wide gives a width of 200.
  const int width = std::min(pen, box.right - box.left);
  const int height = std::min(metrics.height, box.bottom - box.top);
  if (width <= 0) return 0;

  // The line becomes one texture of white ink whose alpha is the coverage.
  std::shared_ptr<Texture> line = device_.CreateTexture(width, height);
  LockedRect r;
  if (!line || !line->Lock(r)) return 0;
  for (const Placed& p : glyphs) {
    const Glyph& g = p.glyph;
    // A glyph whose bitmap is smaller than its pitch and rows claim is skipped rather than read
    // out of bounds.
    if (g.pitch < g.blackBoxWidth || g.bitmap.size() < static_cast<std::size_t>(g.pitch) * g.blackBoxHeight)
      continue;
    for (int row = 0; row < g.blackBoxHeight; ++row) {
      // ascent - originY puts the glyph's top row relative to the line's top, so glyphs share one
      // baseline.
      const int y = metrics.ascent - g.originY + row;
      if (y < 0 || y >= height) continue;
      auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(r.bits) + y * r.pitch);
      for (int col = 0; col < g.blackBoxWidth; ++col) {
        const int x = p.pen + g.originX + col;
        if (x < 0 || x >= width) continue;
        const std::uint32_t level = g.bitmap[static_cast<std::size_t>(row) * g.pitch + col];
        // Levels at or above kFullCoverage are opaque, and lower levels are multiplied by 4, so
        // level 32 gives alpha 128.
        const std::uint32_t a = level >= kFullCoverage ? 255 : level * 4;
        // Where glyphs overlap, the larger alpha is kept. RGB stays white so the vertex colour
        // alone sets the ink colour.
        dst[x] = std::max(dst[x] >> 24, a) << 24 | 0x00FFFFFFu;
      }
    }
  }
  line->Unlock();

  const int left = (format & kTextCentre) ? box.left + (box.right - box.left - width) / 2 : box.left;
  const auto fx = static_cast<float>(left), fy = static_cast<float>(box.top);
  const auto fw = static_cast<float>(width), fh = static_cast<float>(height);
  const ScreenVertex quad[4] = {{fx, fy, 0, 1, colour, 0, 0},
                                {fx + fw, fy, 0, 1, colour, 1, 0},
                                {fx, fy + fh, 0, 1, colour, 0, 1},
                                {fx + fw, fy + fh, 0, 1, colour, 1, 1}};
  // The caller's state and bound texture are captured so the draw leaves the device as it found
  // it.
  const PipelineState saved = device_.State();
  const std::shared_ptr<Texture> savedTexture = device_.BoundTexture();
  device_.SetState(OverlayState(saved));
  device_.SetTexture(line);
  const bool drawn = device_.DrawScreenPrimitives(PrimitiveType::TriangleStrip, 2, quad);
  device_.SetState(saved);
  device_.SetTexture(savedTexture);
  // The result is the clipped line height, which lets callers step down to the next line.
  return drawn ? height : 0;
}

}  // namespace plat
