/*
 * Checks that glyph codes are read as code page 932 characters, and that the built-in glyph source
 * installed through ScopedGlyphs records each font request and draws glyphs whose pixels come from
 * BuiltinGlyphLevel. Glyphs with ink are checked by ExpectWellFormed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/glyph/builtin_glyphs.h"
#include "platform/text.h"
#include "tests/platform/glyph_checks.h"

namespace {

using namespace kvrtest;

TEST(Glyphs, CodesAreCodePage932Characters) {
  const struct {
    std::uint32_t code;
    char32_t unicode;
  } rows[] = {
      {kA, U'A'},
      {kKatakanaA, U'\uFF71'},
      {kHiraganaA, U'\u3042'},
      {kIdeoSpace, U'\u3000'},
      {kAkira, U'\u660E'},
      {0x81, 0},    // a lead byte alone
      {0x8100, 0},  // not a trail byte
      {0x4142, 0},  // two single-byte characters
      {0x10041, 0},
      {0, 0},
  };
  // Any code that is not exactly one whole character maps to 0.
  for (const auto& r : rows) EXPECT_EQ(plat::CodeToUnicode(r.code), r.unicode) << std::hex << r.code;
}

TEST(Glyphs, BuiltinFontSpellsTheCodeInItsGlyphs) {
  plat::BuiltinGlyphSource source;
  plat::ScopedGlyphs use(&source);
  auto font = plat::GetGlyphs().CreateFont({plat::Utf8ToCp932("ＭＳ　明朝"), 14, 600});
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(source.requests.size(), 1u);
  EXPECT_EQ(source.requests[0].height, 14);
  EXPECT_EQ(source.requests[0].weight, 600);
  EXPECT_EQ(source.requests[0].faceName, plat::Utf8ToCp932("ＭＳ　明朝"));
  // Ascent 11 of a 14-pixel height leaves 3 pixels below the baseline.
  EXPECT_EQ(font->Metrics().ascent, 11);
  EXPECT_EQ(font->Metrics().height, 14);

  Glyph narrow, wide, other;
  font->GetGlyph(kA, narrow);
  font->GetGlyph(kAkira, wide);
  font->GetGlyph(0x42, other);
  ExpectWellFormed(narrow, kA);
  ExpectWellFormed(wide, kAkira);
  EXPECT_EQ(narrow.originY, narrow.blackBoxHeight);
  // A double-byte character advances twice as far as a single-byte one.
  EXPECT_EQ(wide.advance, 2 * narrow.advance);
  EXPECT_GT(wide.blackBoxWidth, narrow.blackBoxWidth);
  EXPECT_NE(narrow.bitmap, other.bitmap);
  for (int r = 0; r < wide.blackBoxHeight; ++r) {
    for (int c = 0; c < wide.blackBoxWidth; ++c) {
      // Only columns inside the black box are compared; the pitch padding is left to
      // ExpectWellFormed.
      EXPECT_EQ(wide.bitmap[static_cast<std::size_t>(r) * wide.pitch + c],
                plat::BuiltinGlyphLevel(kAkira, c, r, wide.blackBoxWidth, wide.blackBoxHeight));
    }
  }

  Glyph g;
  font->GetGlyph(kIdeoSpace, g);
  // The ideographic space has no ink, so it is Empty, while a lone lead byte is no character and
  // is Missing.
  EXPECT_EQ(g.status, GlyphStatus::Empty);
  font->GetGlyph(0x81, g);
  EXPECT_EQ(g.status, GlyphStatus::Missing);
  // A request with an empty face name and height 0 gives no font.
  EXPECT_EQ(source.CreateFont({"", 0, 400}), nullptr);
}

}  // namespace
