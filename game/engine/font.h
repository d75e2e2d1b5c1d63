#pragma once
// The glyph-texture font that draws the game's Shift-JIS text: one 32 x 32 texture per
// character code, built on its first draw, laid out at 7 pixels per byte of text.
#include <cstddef>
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
  // The narrowest a text is squeezed to stay in its field; past that it is cut.
  static constexpr float kMinFitScale = 0.65f;
  // The rim round text drawn over bright art.
  static constexpr std::uint32_t kRimColour = 0x000000;

  kvrCFont();
  ~kvrCFont();
  kvrCFont(const kvrCFont&) = delete;
  kvrCFont& operator=(const kvrCFont&) = delete;

  void ReleaseGlyphs();
  void DrawTextLine(kvrCGraphics& graphics, const char* text, float x, float y, std::uint8_t alpha);
  // Lines break where a character's byte offset reaches a multiple of `wrap`; 0 never breaks.
  void DrawText(kvrCGraphics& graphics, const char* text, float x, float y, std::uint32_t wrap,
                std::uint32_t lineHeight, std::uint8_t alpha);
  // One line whose ink stays left of `right`: a text that fits is laid out as by
  // DrawTextLine; a longer one has its advance and its glyphs narrowed alike, down to
  // kMinFitScale, and past that it is cut after its last whole character that fits.
  // Returns the bytes drawn.
  std::size_t DrawTextFitted(kvrCGraphics& graphics, const char* text, float x, float y, float right,
                             std::uint8_t alpha);
  // One line as DrawTextLine, every glyph first drawn dark one pixel round itself, so
  // that the text reads over bright bars.
  void DrawTextRimmed(kvrCGraphics& graphics, const char* text, float x, float y, std::uint8_t alpha);
  // `character` is the character's one or two bytes and a zero byte.
  bool CreateGlyph(CResItem& slot, kvrCDirectGraphics* holder, plat::Font* font, const char* character);
  // The glyph of a code in 65 grey levels; returns the size of its bitmap.
  static std::uint32_t GetGlyphBitmap(std::uint32_t code, plat::Glyph& glyph, plat::Font* font);

  const CResItem& Slot(std::uint32_t code) const { return slots_[code & 0xFFFF]; }
  plat::Font* GetFont() const { return font_.get(); }

 private:
  // The code of the character starting at text[i], its glyph built if need be; `i` moves
  // to the character's last byte.
  std::uint32_t GlyphAt(kvrCGraphics& graphics, const char* text, std::size_t n, std::size_t& i);
  // The first `n` bytes on one line with the advance and the glyphs scaled by `scale`.
  void DrawLine(kvrCGraphics& graphics, const char* text, std::size_t n, float x, float y, float scale,
                std::uint8_t alpha);

  std::unique_ptr<CResItem[]> slots_;
  // Per slot: the texel column after the glyph's ink (0 for none), set when it is built.
  std::unique_ptr<std::uint8_t[]> inkRight_;
  std::unique_ptr<plat::Font> font_;
};
