#include "game/engine/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/engine/font_face.h"
#include "game/engine/graphics.h"
#include "game/engine/log_file.h"
#include "platform/text.h"

kvrCFont::kvrCFont() : slots_(new CResItem[kSlots]), inkRight_(new std::uint8_t[kSlots]()) {
  font_ = plat::GetGlyphs().CreateFont(GameFontRequest(14));
}

kvrCFont::~kvrCFont() {
  font_.reset();
  ReleaseGlyphs();
}

void kvrCFont::ReleaseGlyphs() {
  for (int i = 0; i < kSlots; ++i) slots_[i].Release();
}

void kvrCFont::DrawTextLine(kvrCGraphics& graphics, const char* text, float x, float y, std::uint8_t alpha) {
  if (!text) return;
  DrawText(graphics, text, x, y, static_cast<std::uint32_t>(std::strlen(text)), 0, alpha);
}

std::uint32_t kvrCFont::GlyphAt(kvrCGraphics& graphics, const char* text, std::size_t n, std::size_t& i) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  std::uint32_t code = bytes[i];
  char character[3] = {text[i], 0, 0};
  if (plat::IsLeadByte(bytes[i])) {
    // A lone lead byte at the end pairs with the zero byte after it.
    code = code * 256 + bytes[i + 1];
    character[1] = text[i + 1];
    if (i + 1 < n) ++i;
  }
  CResItem& slot = slots_[code];
  if (!slot.GetTexture()) CreateGlyph(slot, graphics.GetDirectGraphics(), font_.get(), character);
  return code;
}

void kvrCFont::DrawText(kvrCGraphics& graphics, const char* text, float x, float y, std::uint32_t wrap,
                        std::uint32_t lineHeight, std::uint8_t alpha) {
  if (!text) return;
  const std::size_t n = std::strlen(text);
  std::size_t p = 0;
  for (std::size_t i = 0; i < n; ++i) {
    CResItem& slot = slots_[GlyphAt(graphics, text, n, i)];
    const std::size_t column = wrap ? p % wrap : p;
    const std::size_t line = wrap ? p / wrap : 0;
    graphics.DrawTexture(&slot, x + static_cast<float>(column * kByteAdvance),
                         y + static_cast<float>(line * lineHeight), alpha);
    p = i + 1;
  }
}

std::size_t kvrCFont::DrawTextFitted(kvrCGraphics& graphics, const char* text, float x, float y, float right,
                                     std::uint8_t alpha) {
  if (!text) return 0;
  const float field = right - x;
  const std::size_t n = std::strlen(text);
  // The head of whole characters that fits at the narrowest scale, and its ink width.
  // The ink only grows along the text, so the head ends at the first character that
  // does not fit.
  std::size_t shown = 0;
  int shownInk = 0;
  int ink = 0;
  std::size_t p = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t code = GlyphAt(graphics, text, n, i);
    if (inkRight_[code]) ink = std::max(ink, static_cast<int>(p) * kByteAdvance + inkRight_[code]);
    if (static_cast<float>(ink) * kMinFitScale > field) break;
    shown = i + 1;
    shownInk = ink;
    p = i + 1;
  }
  if (shown == 0) return 0;
  const float scale = static_cast<float>(shownInk) <= field ? 1.0f : field / static_cast<float>(shownInk);
  DrawLine(graphics, text, shown, x, y, scale, alpha);
  return shown;
}

void kvrCFont::DrawLine(kvrCGraphics& graphics, const char* text, std::size_t n, float x, float y,
                        float scale, std::uint8_t alpha) {
  std::size_t p = 0;
  for (std::size_t i = 0; i < n; ++i) {
    CResItem& slot = slots_[GlyphAt(graphics, text, n, i)];
    // Whole pixels keep the point-sampled glyphs even.
    const float dx = std::round(static_cast<float>(p * kByteAdvance) * scale);
    graphics.DrawTextureScaled(&slot, x + dx, y, alpha, scale, 1);
    p = i + 1;
  }
}

void kvrCFont::DrawTextRimmed(kvrCGraphics& graphics, const char* text, float x, float y,
                              std::uint8_t alpha) {
  if (!text) return;
  const std::size_t n = std::strlen(text);
  const std::uint32_t rim = static_cast<std::uint32_t>(alpha) << 24 | kRimColour;
  // Every rim goes down before any ink, so no rim lies over a neighbour's stroke.
  std::size_t p = 0;
  for (std::size_t i = 0; i < n; ++i) {
    CResItem& slot = slots_[GlyphAt(graphics, text, n, i)];
    const float gx = x + static_cast<float>(p * kByteAdvance);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx || dy)
          graphics.DrawTextureTinted(&slot, gx + static_cast<float>(dx), y + static_cast<float>(dy), rim, 1,
                                     1);
      }
    }
    p = i + 1;
  }
  DrawLine(graphics, text, n, x, y, 1, alpha);
}

std::uint32_t kvrCFont::GetGlyphBitmap(std::uint32_t code, plat::Glyph& glyph, plat::Font* font) {
  glyph = plat::Glyph{};
  if (font) font->GetGlyph(code, glyph);
  return static_cast<std::uint32_t>(glyph.bitmap.size());
}

bool kvrCFont::CreateGlyph(CResItem& slot, kvrCDirectGraphics* holder, plat::Font* font,
                           const char* character) {
  slot.Release();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(character);
  std::uint32_t code = bytes[0];
  if (plat::IsLeadByte(bytes[0])) code = code * 256 + bytes[1];
  inkRight_[code & 0xFFFF] = 0;

  // A code the font lacks (or a lone lead byte) gets an empty glyph that stays cached.
  plat::Glyph glyph;
  const std::uint32_t size = GetGlyphBitmap(code, glyph, font);
  const plat::FontMetrics metrics = font ? font->Metrics() : plat::FontMetrics{};
  const int height = glyph.blackBoxHeight;
  const int width = glyph.blackBoxWidth;
  const std::uint32_t pitch = height > 0 ? (size / static_cast<std::uint32_t>(height)) & ~3u : 0;
  const int top = metrics.ascent - glyph.originY;
  // The face's left bearing is kept, so a narrow kana sits where the face puts it in its
  // cell rather than against its left neighbour with all of its blank after it. Ink left
  // of the pen would fall outside the texture: such a glyph starts at the pen.
  const int left = std::max(glyph.originX, 0);

  plat::LockedRect locked;
  if (!slot.CreateSurface(holder, kGlyphSize, kGlyphSize, kGlyphSize, kGlyphSize) ||
      !slot.GetTexture()->Lock(locked)) {
    slot.Release();
    LogEntry("!-ERROR-! CreateTextureFromBMP.");
    return false;
  }
  if (size > 0 && pitch >= static_cast<std::uint32_t>(width)) {
    inkRight_[code & 0xFFFF] = static_cast<std::uint8_t>(std::clamp(left + width, 0, kGlyphSize));
    for (int r = 0; r < height; ++r) {
      const int ty = top + r;
      if (ty < 0 || ty >= kGlyphSize) continue;
      auto* row =
          reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) + ty * locked.pitch);
      for (int c = 0; c < width && left + c < kGlyphSize; ++c) {
        const std::uint32_t level =
            glyph.bitmap[static_cast<std::size_t>(r) * pitch + static_cast<std::size_t>(c)];
        const std::uint32_t a = level >= plat::kFullCoverage ? 255u : level * 4;
        row[left + c] = a << 24 | 0x00FFFFFFu;
      }
    }
  }
  slot.GetTexture()->Unlock();
  return true;
}
