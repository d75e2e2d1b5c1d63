// The desktop's fonts, found with fontconfig and drawn with FreeType.
#include "platform/glyph/freetype_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/glyph/face_names.h"
#include "platform/text.h"
#include "tests/platform/glyph_checks.h"

namespace {

using namespace kvrtest;

// The glyphs ask for the fixed faces, the dialogs for the proportional ones, by one rule.
TEST(Glyphs, FaceNamesMapToTheIpaFaces) {
  const struct {
    const char* utf8Name;
    const char* family;
    const char* proportional;
  } rows[] = {
      {"ＭＳ　明朝", "IPAMincho", "IPAPMincho"},     {"ＭＳ 明朝", "IPAMincho", "IPAPMincho"},
      {"MS Mincho", "IPAMincho", "IPAPMincho"},      {"MS UI Gothic", "IPAGothic", "IPAPGothic"},
      {"ＭＳ ゴシック", "IPAGothic", "IPAPGothic"},  {"", "IPAGothic", "IPAPGothic"},
      {"DejaVu Sans", "DejaVu Sans", "DejaVu Sans"},
  };
  for (const auto& r : rows) {
    const std::string name = plat::Utf8ToCp932(r.utf8Name);
    EXPECT_EQ(plat::FamilyForFaceName(name), r.family) << r.utf8Name;
    EXPECT_EQ(plat::FamilyForFaceName(name, plat::FaceSpacing::kProportional), r.proportional) << r.utf8Name;
  }
}

class RealFont : public ::testing::Test {
 protected:
  std::unique_ptr<plat::Font> Make(const char* utf8Face, int height, int weight) {
    return source_.CreateFont({plat::Utf8ToCp932(utf8Face), height, weight});
  }
  Glyph Get(plat::Font& f, std::uint32_t code) {
    Glyph g;
    f.GetGlyph(code, g);
    return g;
  }
  plat::FreeTypeGlyphSource source_;
};

TEST_F(RealFont, GlyphsStandOnTheBaselineAtTheAscent) {
  auto font = Make("ＭＳ　明朝", 14, 600);
  ASSERT_NE(font, nullptr);
  const plat::FontMetrics m = font->Metrics();
  EXPECT_EQ(m.height, 14);
  EXPECT_EQ(m.ascent + m.descent, 14);
  EXPECT_GE(m.ascent, 10);
  EXPECT_LE(m.ascent, 13);

  // ASCII, the half-width katakana, the hiragana and a row of ideographs.
  std::vector<std::uint32_t> codes;
  for (std::uint32_t c = 0x21; c <= 0x7E; ++c) codes.push_back(c);
  for (std::uint32_t c = 0xA1; c <= 0xDF; ++c) codes.push_back(c);
  for (std::uint32_t c = 0x829F; c <= 0x82F1; ++c) codes.push_back(c);
  for (std::uint32_t c = 0x96A0; c <= 0x96FC; ++c) codes.push_back(c);
  for (std::uint32_t code : codes) {
    const Glyph g = Get(*font, code);
    ExpectWellFormed(g, code);
    // Placed as the glyph font places it, the glyph fits its 32 x 32 texture.
    const int topRow = m.ascent - g.originY;
    EXPECT_GE(topRow, 0) << code;
    EXPECT_LE(topRow + g.blackBoxHeight, 32) << code;
    EXPECT_LE(g.blackBoxWidth, 32) << code;
  }
  // Capitals stand on the baseline (this face sets its Latin letters a little
  // above it); a descender and an ideograph's foot go below it.
  const Glyph a = Get(*font, kA), h = Get(*font, 0x48), p = Get(*font, kP), akira = Get(*font, kAkira);
  EXPECT_GE(a.originY - a.blackBoxHeight, 0);
  EXPECT_LE(a.originY - a.blackBoxHeight, 1);
  EXPECT_EQ(a.originY - a.blackBoxHeight, h.originY - h.blackBoxHeight);
  EXPECT_EQ(a.originY, h.originY);
  EXPECT_GT(p.blackBoxHeight, p.originY);
  EXPECT_GT(akira.blackBoxHeight, akira.originY);
  EXPECT_GT(akira.blackBoxWidth, a.blackBoxWidth);
  // Full coverage is level 64, and the strokes of a heavy glyph reach it.
  EXPECT_NE(std::find(akira.bitmap.begin(), akira.bitmap.end(), plat::kFullCoverage), akira.bitmap.end());
  // A fixed-pitch face: a double-byte character is as wide as two single-byte ones.
  auto regular = Make("ＭＳ　明朝", 14, 400);
  ASSERT_NE(regular, nullptr);
  EXPECT_NEAR(2 * Get(*regular, kA).advance, Get(*regular, kAkira).advance, 1);
}

TEST_F(RealFont, EmptyAndMissingGlyphsAreTold) {
  auto font = Make("ＭＳ　明朝", 14, 600);
  ASSERT_NE(font, nullptr);
  for (std::uint32_t code : {0x20u, kIdeoSpace}) {
    const Glyph g = Get(*font, code);
    EXPECT_EQ(g.status, GlyphStatus::Empty) << code;
    EXPECT_TRUE(g.bitmap.empty());
    EXPECT_EQ(g.blackBoxWidth, 0);
    EXPECT_GT(g.advance, 0);
  }
  // Invalid codes, and a valid code of the user-defined area that no face has.
  for (std::uint32_t code : {0x81u, 0x8100u, 0x10041u, 0x0Au, 0xF040u}) {
    const Glyph g = Get(*font, code);
    EXPECT_EQ(g.status, GlyphStatus::Missing) << std::hex << code;
    EXPECT_TRUE(g.bitmap.empty());
    EXPECT_EQ(g.blackBoxHeight, 0);
    EXPECT_EQ(g.advance, 0);
  }
  // Asking again after a missing glyph gives the same good glyph as before.
  ExpectWellFormed(Get(*font, kA), kA);
}

TEST_F(RealFont, WeightAndFaceChangeTheGlyphs) {
  auto regular = Make("ＭＳ　明朝", 14, 400);
  auto heavy = Make("ＭＳ　明朝", 14, 600);
  auto gothic = Make("MS UI Gothic", 14, 400);
  ASSERT_TRUE(regular && heavy && gothic);
  const Glyph r = Get(*regular, kAkira), h = Get(*heavy, kAkira), g = Get(*gothic, kAkira);
  ExpectWellFormed(g, kAkira);
  EXPECT_GT(Ink(h), Ink(r));
  EXPECT_NE(r.bitmap, g.bitmap);
}

TEST_F(RealFont, SizesFollowTheHeight) {
  EXPECT_EQ(Make("ＭＳ　明朝", 0, 400), nullptr);
  auto small = Make("ＭＳ　明朝", 14, 400);
  auto large = Make("ＭＳ　明朝", 28, 400);
  auto byCharacter = Make("ＭＳ　明朝", -14, 400);  // 14 pixels to the em: a taller cell
  ASSERT_TRUE(small && large && byCharacter);
  EXPECT_EQ(large->Metrics().height, 28);
  EXPECT_GE(byCharacter->Metrics().height, 14);
  EXPECT_GT(Get(*large, kAkira).blackBoxHeight, Get(*small, kAkira).blackBoxHeight);
}

TEST(Glyphs, FontsOutliveTheirSource) {
  std::unique_ptr<plat::Font> font;
  {
    plat::FreeTypeGlyphSource source;
    font = source.CreateFont({"", 16, 400});
  }
  ASSERT_NE(font, nullptr);
  Glyph g;
  font->GetGlyph(kA, g);
  ExpectWellFormed(g, kA);
}

}  // namespace
