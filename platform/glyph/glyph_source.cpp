/*
 * Turns code page 932 character codes into Unicode code points by converting their one or two
 * bytes to UTF-8 and decoding the result, which must be exactly one code point. It also names the
 * built-in glyph source as the glyph service's default.
 */
#include "platform/glyph/glyph_source.h"

#include "platform/glyph/builtin_glyphs.h"
#include "platform/text.h"

namespace plat {

template <>
GlyphSource& ServiceSlot<GlyphSource>::Default() {
  // Until an executable installs the desktop fonts, glyphs come from the built-in font.
  return LastingDefault<BuiltinGlyphSource>();
}

namespace {

// The byte ranges accepted as the second byte of a double-byte code.
bool IsTrailByte(std::uint32_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The one code point of a UTF-8 text, or 0 when it holds anything else.
char32_t SingleCodePoint(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  if (n == 0) return 0;
  // The sequence length follows from the first byte; a continuation byte or a byte of 0xF8 and
  // above starts nothing, giving 0.
  std::size_t len = p[0] < 0x80           ? 1
                    : (p[0] >> 5) == 0x6  ? 2
                    : (p[0] >> 4) == 0xE  ? 3
                    : (p[0] >> 3) == 0x1E ? 4
                                          : 0;
  // The text must be exactly one code point long; a code that converts to two characters or a
  // partial sequence gives 0.
  if (len == 0 || len != n) return 0;
  char32_t c = len == 1 ? p[0] : len == 2 ? (p[0] & 0x1F) : len == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // A replacement character counts as no character.
  return c == 0xFFFD ? 0 : c;
}

}  // namespace

char32_t CodeToUnicode(std::uint32_t code) {
  std::string bytes;
  if (code < 0x100) {
    // Zero and a lone lead byte are not characters.
    if (code == 0 || IsLeadByte(static_cast<std::uint8_t>(code))) return 0;
    bytes.push_back(static_cast<char>(code));
  } else {
    // A code above 0xFF splits into its two bytes: 0x1234 into lead 0x12 and trail 0x34.
    const std::uint32_t lead = code >> 8, trail = code & 0xFF;
    if (code > 0xFFFF || !IsLeadByte(static_cast<std::uint8_t>(lead)) || !IsTrailByte(trail)) return 0;
    bytes.push_back(static_cast<char>(lead));
    bytes.push_back(static_cast<char>(trail));
  }
  return SingleCodePoint(Cp932ToUtf8(bytes));
}

}  // namespace plat
