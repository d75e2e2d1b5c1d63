// The game's font over the desktop's own face.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/font.h"
#include "platform/glyph/freetype_glyphs.h"
#include "platform/image/png_writer.h"
#include "platform/text.h"
#include "tests/engine/font_env.h"

namespace {

using kvrtest::FontTest;

// The game's font over the desktop's face, against the same face set by FreeType alone.
struct DesktopFontTest : FontTest {
  plat::FreeTypeGlyphSource desktop;
  std::optional<plat::ScopedGlyphs> useDesktop;
  void SetUp() override {
    useDesktop.emplace(&desktop);
    g = MakeGraphics(kWidth, kHeight);
    ASSERT_NE(g, nullptr);
    font = std::make_unique<kvrCFont>();
    ASSERT_NE(font->GetFont(), nullptr);
  }
  static constexpr int kWidth = 340, kHeight = 140;
  // Words from the card set whose kana used to stand apart from their neighbours.
  static constexpr const char* kLines[] = {"守りの構え", "暁の騎士王レオニス",
                                           "聖なる刃は守りを通し、攻撃力に2を加えて斬る。"};
  static int LineY(int i) { return 6 + 46 * i; }

  // The first and last column with ink between x0 and x1 in rows y to y + 13.
  std::pair<int, int> InkSpan(int x0, int x1, int y) {
    int first = -1, last = -1;
    for (int x = x0; x < x1; ++x)
      for (int row = y; row < y + 14; ++row)
        if (Pixel(*g, x, row) != 0) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }
};

TEST_F(DesktopFontTest, EachGlyphSitsInItsCellWhereTheFaceSetsIt) {
  Clear();
  plat::Font& face = *font->GetFont();
  for (int i = 0; i < 3; ++i) font->DrawTextLine(*g, kLines[i], 10, static_cast<float>(LineY(i)), 255);
  for (int i = 0; i < 3; ++i) {
    const std::string text = kLines[i];
    for (std::size_t p = 0; p < text.size(); ++p) {
      std::uint32_t code = static_cast<std::uint8_t>(text[p]);
      const bool wide = plat::IsLeadByte(text[p]);
      if (wide) code = code << 8 | static_cast<std::uint8_t>(text[p + 1]);
      SCOPED_TRACE(plat::Cp932ToUtf8(text.substr(p, wide ? 2 : 1)));
      plat::Glyph glyph;
      face.GetGlyph(code, glyph);
      ASSERT_EQ(glyph.status, plat::GlyphStatus::Ink);
      const int cell = 10 + 7 * static_cast<int>(p), cellWidth = wide ? 14 : 7;
      // Each glyph's ink stays inside its own cell ...
      ASSERT_GE(glyph.originX, 0);
      ASSERT_LE(glyph.originX + glyph.blackBoxWidth, cellWidth);
      // ... at the columns FreeType itself would set it.
      const auto [first, last] = InkSpan(cell, cell + cellWidth, LineY(i));
      EXPECT_EQ(first, cell + glyph.originX);
      EXPECT_EQ(last, cell + glyph.originX + glyph.blackBoxWidth - 1);
      if (wide) ++p;
    }
  }
}

// A picture to look at: each line as the game draws it, and below it the same line
// set by FreeType alone, pen moved by the face's own advances.
TEST_F(DesktopFontTest, PictureOfTheGameTextBesideFreeType) {
  Clear();
  for (int i = 0; i < 3; ++i) font->DrawTextLine(*g, kLines[i], 10, static_cast<float>(LineY(i)), 255);
  const plat::PixelView frame = g->GetDirectGraphics()->GetDevice()->BackBuffer();
  std::vector<std::uint32_t> image(kWidth * kHeight, 0xFF000000u);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) image[y * kWidth + x] = frame.At(x, y) | 0xFF000000u;
  plat::Font& face = *font->GetFont();
  const int ascent = face.Metrics().ascent;
  for (int i = 0; i < 3; ++i) {
    const std::string text = kLines[i];
    int pen = 10;
    const int top = LineY(i) + 20;
    for (std::size_t p = 0; p < text.size(); ++p) {
      std::uint32_t code = static_cast<std::uint8_t>(text[p]);
      if (plat::IsLeadByte(text[p])) code = code << 8 | static_cast<std::uint8_t>(text[++p]);
      plat::Glyph glyph;
      face.GetGlyph(code, glyph);
      for (int r = 0; r < glyph.blackBoxHeight; ++r)
        for (int c = 0; c < glyph.blackBoxWidth; ++c) {
          const int x = pen + glyph.originX + c, y = top + ascent - glyph.originY + r;
          if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
          const std::uint32_t level = glyph.bitmap[static_cast<std::size_t>(r) * glyph.pitch + c];
          const std::uint32_t v = level >= 64 ? 255 : level * 4;
          image[y * kWidth + x] = 0xFF000000u | v << 16 | v << 8 | (v * 3 / 4);  // a warmer white
        }
      pen += glyph.advance;
    }
  }
  // Three times as large, so single pixels of blank can be seen.
  constexpr int kZoom = 3;
  std::vector<std::uint32_t> zoomed(kWidth * kZoom * kHeight * kZoom);
  for (int y = 0; y < kHeight * kZoom; ++y)
    for (int x = 0; x < kWidth * kZoom; ++x)
      zoomed[y * kWidth * kZoom + x] = image[(y / kZoom) * kWidth + x / kZoom];
  const plat::PixelView view{zoomed.data(), kWidth * kZoom, kHeight * kZoom, kWidth * kZoom * 4};
  std::filesystem::create_directories(KVR_ENGINE_SHOTS);
  EXPECT_TRUE(plat::WritePng(std::string(KVR_ENGINE_SHOTS) + "/font_beside_freetype.png", view));
}

}  // namespace
