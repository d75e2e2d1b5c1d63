/*
 * Renders text into a 24-bit in-memory bitmap by blending glyph coverage levels straight into its
 * BGR pixels. Create must come first: without the bitmap and a font from CreateFont, the drawing
 * calls return without drawing anything. DrawOutlinedText draws the text several times at shifted
 * positions in the outline colour, then once in the text colour. DrawWrapped splits lines using
 * the glyph advances, and DrawRun places the pixels. FillColourKey, CopyPixels and Smooth work on
 * the same pixels. Smooth leaves key-green pixels alone, so the background stays exactly the key
 * colour.
 */
#include "game/engine/gdi_canvas.h"

#include <algorithm>
#include <vector>

#include "game/engine/font_face.h"
#include "platform/text.h"

namespace {

// The code of the character at text[i], and how many bytes it takes.
std::uint32_t CodeAt(std::string_view text, std::size_t i, std::size_t& length) {
  // A lead byte that is the last byte of the text counts as a one-byte code.
  const auto lead = static_cast<std::uint8_t>(text[i]);
  if (plat::IsLeadByte(lead) && i + 1 < text.size()) {
    length = 2;
    return static_cast<std::uint32_t>(lead) << 8 | static_cast<std::uint8_t>(text[i + 1]);
  }
  length = 1;
  return lead;
}

}  // namespace

// Destroy runs first, so a second Create releases the earlier bitmap before it allocates the new
// one.
bool kvrCGdiCanvas::Create(std::int32_t width, std::int32_t height) {
  Destroy();
  if (!bitmap_.Create(width, height, 24)) return false;
  section_ = true;
  dc_ = true;
  return true;
}

// Returns false when nothing has been created. It also drops the font, so CreateFont must follow
// any new Create.
bool kvrCGdiCanvas::Destroy() {
  if (!dc_) return false;
  font_.reset();
  // The section's pixels go with it: the bitmap must not keep pointing at them.
  bitmap_.Release();
  section_ = false;
  dc_ = false;
  return true;
}

void kvrCGdiCanvas::CreateFont(std::int32_t height, std::uint32_t colour) {
  font_ = plat::GetGlyphs().CreateFont(GameFontRequest(height));
  textColour_ = colour;
}

int kvrCGdiCanvas::Advance(std::uint32_t code) {
  plat::Glyph g;
  font_->GetGlyph(code, g);
  return g.advance;
}

int kvrCGdiCanvas::DrawRun(std::string_view text, int x, int y, std::uint32_t colour, const Box& clip) {
  // Draws nothing and returns the pen unchanged while there is no font or no pixels.
  if (!font_ || !section_ || !bitmap_.GetBits()) return x;
  const plat::FontMetrics metrics = font_->Metrics();
  // Intersecting the clip box with the bitmap keeps every PixelAddress call inside the bitmap.
  const Box area{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, bitmap_.GetWidth()),
                 std::min(clip.bottom, bitmap_.GetHeight())};
  const std::uint32_t ink[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};  // b, g, r
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
    plat::Glyph g;
    font_->GetGlyph(CodeAt(text, i, n), g);
    // A glyph whose bitmap is too small for its box is skipped, but its advance still moves the
    // pen.
    if (g.pitch >= g.blackBoxWidth &&
        g.bitmap.size() >= static_cast<std::size_t>(g.pitch) * g.blackBoxHeight) {
      for (int r = 0; r < g.blackBoxHeight; ++r) {
        // The baseline lies `ascent` below the line top. A glyph row starts originY above the
        // baseline.
        const int py = y + metrics.ascent - g.originY + r;
        if (py < area.top || py >= area.bottom) continue;
        for (int c = 0; c < g.blackBoxWidth; ++c) {
          const int px = x + g.originX + c;
          if (px < area.left || px >= area.right) continue;
          const std::uint32_t level = std::min<std::uint32_t>(
              g.bitmap[static_cast<std::size_t>(r) * g.pitch + c], plat::kFullCoverage);
          std::uint8_t* p = bitmap_.PixelAddress(px, py);
          // Linear blend by coverage: full coverage writes the ink, zero keeps the pixel, and half
          // coverage gives their average.
          for (int k = 0; k < 3; ++k)
            p[k] = static_cast<std::uint8_t>((ink[k] * level + p[k] * (plat::kFullCoverage - level)) /
                                             plat::kFullCoverage);
        }
      }
    }
    x += g.advance;
  }
  return x;
}

void kvrCGdiCanvas::DrawText(const char* text, std::int32_t x, std::int32_t y) {
  if (!text) return;
  DrawRun(text, x, y, textColour_, Box{0, 0, bitmap_.GetWidth(), bitmap_.GetHeight()});
}

// Every line takes at least one character, even one wider than the box, so the loop always moves
// forward.
void kvrCGdiCanvas::DrawWrapped(std::string_view text, const Box& box, std::uint32_t colour) {
  if (!font_) return;
  const int lineHeight = font_->Metrics().height;
  const int width = box.right - box.left;
  int y = box.top;
  std::size_t start = 0;
  while (start < text.size() && y < box.bottom) {
    // Take characters while they fit; a line breaks after its last space if it has
    // one, else between characters, and always at a line end.
    std::size_t end = start, lastSpace = std::string_view::npos, n = 0;
    int pen = 0;
    bool newline = false;
    while (end < text.size()) {
      if (text[end] == '\r' || text[end] == '\n') {
        newline = true;
        break;
      }
      const int advance = Advance(CodeAt(text, end, n));
      if (pen + advance > width && end > start) break;
      if (text[end] == ' ') lastSpace = end;
      pen += advance;
      end += n;
    }
    // When a line overflows, it is cut just after its last space. For example, with a 40-pixel box
    // and 10-pixel characters, "aa bb" overflows at the second 'b', so the line becomes "aa " and
    // the next one "bb".
    if (!newline && end < text.size() && lastSpace != std::string_view::npos) end = lastSpace + 1;
    DrawRun(text.substr(start, end - start), box.left, y, colour, box);
    start = end;
    // A CR, LF or CR-LF ends the line and is consumed. After a wrapped break, the spaces that
    // would start the next line are dropped.
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
    while (!newline && start < text.size() && text[start] == ' ') ++start;
    y += lineHeight;
  }
}

void kvrCGdiCanvas::DrawOutlinedText(const char* text, std::int32_t x, std::int32_t y,
                                     std::uint32_t outlineColour) {
  if (!text) return;
  const int w = bitmap_.GetWidth(), h = bitmap_.GetHeight();
  // The outline copies go at the four diagonals and straight below.
  const int shifts[5][2] = {{-1, -1}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}};
  for (const auto& s : shifts)
    DrawWrapped(text, Box{x + s[0], y + s[1], w - x + s[0], h - y - s[1]}, outlineColour);
  DrawWrapped(text, Box{x, y, w - x, h - y}, textColour_);
}

// Writes only the three colour bytes of each pixel; the row padding is left as it is.
void kvrCGdiCanvas::FillColourKey() {
  if (!bitmap_.GetBits()) return;
  for (int y = 0; y < bitmap_.GetHeight(); ++y)
    for (int x = 0; x < bitmap_.GetWidth(); ++x) {
      std::uint8_t* p = bitmap_.PixelAddress(x, y);
      p[0] = kKeyBlue, p[1] = kKeyGreen, p[2] = kKeyRed;
    }
}

// Copies the overlapping top-left region, pixel by pixel, through PixelAddress.
void kvrCGdiCanvas::CopyPixels(kvrCDib& source) {
  // Only what both bitmaps hold, and only from three bytes a pixel.
  if (!bitmap_.GetBits() || !source.GetBits() || source.GetBitCount() != 24) return;
  const int w = std::min(bitmap_.GetWidth(), source.GetWidth());
  const int h = std::min(bitmap_.GetHeight(), source.GetHeight());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* s = source.PixelAddress(x, y);
      std::uint8_t* d = bitmap_.PixelAddress(x, y);
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
}

// Works in place, from top to bottom and left to right, so the pixels above and above-left have
// already been smoothed. A key neighbour is replaced by the pixel itself, so no green seeps into
// the text. For example, p = 70 with both neighbours at 140 gives (350 + 140 + 140) / 7 = 90. The
// top row, which has no neighbours, comes out unchanged.
void kvrCGdiCanvas::Smooth() {
  if (!bitmap_.GetBits()) return;
  for (int y = 0; y < bitmap_.GetHeight(); ++y)
    for (int x = 0; x < bitmap_.GetWidth(); ++x) {
      std::uint8_t* p = bitmap_.PixelAddress(x, y);
      if (IsKey(p)) continue;
      const std::uint8_t* u = y > 0 ? bitmap_.PixelAddress(x, y - 1) : nullptr;
      const std::uint8_t* l = y > 0 && x > 0 ? bitmap_.PixelAddress(x - 1, y - 1) : nullptr;
      if (!u || IsKey(u)) u = p;
      if (!l || IsKey(l)) l = p;
      std::uint8_t out[3];
      for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((5 * p[k] + u[k] + l[k]) / 7);
      p[0] = out[0], p[1] = out[1], p[2] = out[2];
    }
}
