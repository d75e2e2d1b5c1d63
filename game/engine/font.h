#pragma once
// The glyph-texture font that draws the game's Shift-JIS text: one 32 x 32 texture per
// character code, built on its first draw, laid out at 7 pixels per byte of text.
#include <cstdint>
#include <memory>

#include "game/engine/res_list.h"
#include "platform/glyph/glyph_source.h"

class kvrCGraphics;
class kvrCDirectGraphics;

class kvrCFont {
 public:
  static constexpr int kSlots = 65536;
  static constexpr int kGlyphSize = 32;
  static constexpr int kByteAdvance = 7;

  kvrCFont();
  ~kvrCFont();
  kvrCFont(const kvrCFont&) = delete;
  kvrCFont& operator=(const kvrCFont&) = delete;

  void ReleaseGlyphs();
  void DrawTextLine(kvrCGraphics& graphics, const char* text, float x, float y, std::uint8_t alpha);
  // Lines break where a character's byte offset reaches a multiple of `wrap`; 0 never breaks.
  void DrawText(kvrCGraphics& graphics, const char* text, float x, float y, std::uint32_t wrap,
                std::uint32_t lineHeight, std::uint8_t alpha);
  // `character` is the character's one or two bytes and a zero byte.
  bool CreateGlyph(CResItem& slot, kvrCDirectGraphics* holder, plat::Font* font, const char* character);
  // The glyph of a code in 65 grey levels; returns the size of its bitmap.
  static std::uint32_t GetGlyphBitmap(std::uint32_t code, plat::Glyph& glyph, plat::Font* font);

  const CResItem& Slot(std::uint32_t code) const { return slots_[code & 0xFFFF]; }
  plat::Font* GetFont() const { return font_.get(); }

 private:
  std::unique_ptr<CResItem[]> slots_;
  std::unique_ptr<plat::Font> font_;
};
