/*
 * Tests kvrCFont on FontTest's 160 x 80 headless graphics. It covers the font request, a pen that
 * moves 7 pixels per byte, wrapping, fitted text that is narrowed and then cut, rimmed text, and
 * 32 x 32 glyph textures cached per character. It also covers white texels with alpha from the
 * glyph level, empty cached glyphs for missing characters, and a retry after a failed texture.
 * Substitute glyph sources, installed with ScopedGlyphs, check clipping and left bearing; most
 * layout checks read ink starts one row below the text's y.
 */
#include "game/engine/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/engine/graphics.h"
#include "platform/image/png_writer.h"
#include "platform/text.h"
#include "tests/engine/font_env.h"

namespace {

using kvrtest::FontTest;
using kvrtest::Starts;

// The request sent to the glyph source names the face, a height of 14 and a weight of 600.
TEST_F(FontTest, FontIsAskedForByFaceHeightAndWeight) {
  ASSERT_FALSE(glyphs.requests.empty());
  EXPECT_EQ(glyphs.requests.back().faceName, "ＭＳ　明朝");
  EXPECT_EQ(glyphs.requests.back().height, 14);
  EXPECT_EQ(glyphs.requests.back().weight, 600);
}

// The pen starts at x = 10 and ink one column right, at 11. Each byte adds 7, so あ (2 bytes) puts
// 1 at 11 + 14 = 25. Half-width katakana 0xB1 is one byte. In the wrap-4 row, あ starting at the
// fourth column stays whole on the first line and D starts the second line at 18.
TEST_F(FontTest, CharactersArePlacedBySevenPixelsPerByte) {
  struct Row {
    const char* name;
    const char* text;
    std::uint32_t wrap, lineHeight;  // wrap 99: one line through DrawTextLine
    Starts first, second;            // ink starts on the first and the second line
  } rows[] = {
      {"two letters", "AB", 99, 0, {11, 18}, {}},
      {"double-byte then a digit", "あ1", 99, 0, {11, 25}, {}},
      {"seven letters wrapped at 4", "ABCDEFG", 4, 16, {11, 18, 25, 32}, {11, 18, 25}},
      {"double-byte at the last column", "ABCあD", 4, 16, {11, 18, 25, 32}, {18}},
      {"wrap 0 never breaks", "ABCDE", 0, 16, {11, 18, 25, 32, 39}, {}},
      {"half-width katakana is one byte",
       "\xB1"
       "A",
       99,
       0,
       {11, 18},
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Clear();
    // Wrap 99 means one line drawn through DrawTextLine instead of DrawText.
    if (r.wrap == 99) {
      font->DrawTextLine(*g, r.text, 10, 20, 255);
    } else {
      font->DrawText(*g, r.text, 10, 20, r.wrap, r.lineHeight, 255);
    }
    // Row 21 is one below the first line's y, and row 37 one below the second line's y of 20 + 16.
    EXPECT_EQ(InkStarts(21), r.first);
    EXPECT_EQ(InkStarts(37), r.second);
    EXPECT_EQ(InkStarts(20), Starts{});
  }
}

// Built-in glyphs: a double-byte one's ink ends 13 px right of its pen, a letter's 7.
TEST_F(FontTest, FittedTextIsNarrowedThenCutAtACharacterBoundary) {
  struct Row {
    const char* name;
    const char* text;
    int field;          // from x = 10
    std::size_t drawn;  // bytes
    int inkEnd;         // the column after the last ink; 0 for none
  } rows[] = {
      // Ink 6 * 7 + 13 = 55 wide.
      {"fits: as a plain line", "あいうえ", 60, 8, 10 + 55},
      {"just fits", "あいうえ", 55, 8, 10 + 55},
      {"narrowed to the field", "あいうえ", 45, 8, 10 + 45},
      // 55 * 0.65 > 30: cut after う (ink 41), which is narrowed to 30.
      {"cut, then narrowed", "あいうえ", 30, 6, 10 + 30},
      // A letter's ink is 7; あ after it ends at 20, B at 28: only "Aあ" fits in 15.
      {"a cut never splits a double-byte character", "AあBい", 15, 3, 10 + 15},
      {"nothing fits", "あい", 8, 0, 0},
      {"no field", "A", 0, 0, 0},
      {"a field left of the text", "A", -20, 0, 0},
      {"empty text", "", 40, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Clear();
    // The field's right edge is 10 + field; the return value is the number of bytes drawn.
    EXPECT_EQ(font->DrawTextFitted(*g, r.text, 10, 20, 10.0f + static_cast<float>(r.field), 255), r.drawn);
    int inkEnd = 0;
    for (int y = 20; y < 32; ++y)
      for (int x = 0; x < 160; ++x)
        if (Pixel(*g, x, y) != 0) inkEnd = std::max(inkEnd, x + 1);
    EXPECT_NEAR(inkEnd, r.inkEnd, 1);
    // Ink never passes the field's right edge, or x = 0 when that edge lies left of it.
    EXPECT_LE(inkEnd, std::max(10 + r.field, 0));
  }
  Clear();
  font->DrawTextLine(*g, "あいうえ", 10, 20, 255);
  const Starts plain = InkStarts(21);
  Clear();
  font->DrawTextFitted(*g, "あいうえ", 10, 20, 70, 255);
  // Text that fits must keep the same starts as DrawTextLine.
  EXPECT_EQ(InkStarts(21), plain) << "a text that fits is laid out as before";
  EXPECT_EQ(font->DrawTextFitted(*g, nullptr, 10, 20, 70, 255), 0u);
  // A's ink ends at 17 and the field at 27; the spaces advance the pen but add no ink, so all 3
  // bytes count.
  EXPECT_EQ(font->DrawTextFitted(*g, "A  ", 10, 20, 17, 255), 3u) << "spaces have no ink to fit";
}

// Over bright art the glyph stands in a dark rim one pixel wide.
TEST_F(FontTest, RimmedTextIsInkInADarkRim) {
  constexpr std::uint32_t kGrey = 0x808080;
  // The same "1" is drawn plain and rimmed over grey.
  for (bool rimmed : {false, true}) {
    SCOPED_TRACE(rimmed);
    EXPECT_TRUE(g->GetDirectGraphics()->GetDevice()->Clear(plat::kClearTarget, 0xFF000000 | kGrey, 1));
    if (rimmed) {
      font->DrawTextRimmed(*g, "1", 10, 20, 255);
    } else {
      font->DrawTextLine(*g, "1", 10, 20, 255);
    }
    EXPECT_EQ(Pixel(*g, 11, 21), 0xFFFFFFu) << "the ink's frame";
    // Column 10 is just left of the ink, which starts at 11.
    EXPECT_EQ(Pixel(*g, 10, 25), rimmed ? 0u : kGrey) << "left of the ink";
    // The box covers rows 21 to 30, so row 31 is the rim below it.
    EXPECT_EQ(Pixel(*g, 14, 31), rimmed ? 0u : kGrey) << "under the ink";
    // The rim is one pixel wide, so column 9 stays grey.
    EXPECT_EQ(Pixel(*g, 9, 25), kGrey) << "two pixels off";
  }
}

// A second draw reuses the cached texture. ReleaseGlyphs empties the slot, and the next draw
// builds a new 32 x 32 texture.
TEST_F(FontTest, GlyphsAreBuiltOnceAndAgainAfterRelease) {
  font->DrawTextLine(*g, "AA", 0, 0, 255);
  const auto first = font->Slot('A').GetTexture();
  ASSERT_NE(first, nullptr);
  font->DrawTextLine(*g, "A", 0, 0, 255);
  EXPECT_EQ(font->Slot('A').GetTexture(), first);
  font->ReleaseGlyphs();
  EXPECT_EQ(font->Slot('A').GetTexture(), nullptr);
  font->DrawTextLine(*g, "A", 0, 0, 255);
  EXPECT_NE(font->Slot('A').GetTexture(), nullptr);
  EXPECT_NE(font->Slot('A').GetTexture(), first);
  EXPECT_EQ(font->Slot('A').GetImageWidth(), 32);
  EXPECT_EQ(font->Slot('A').GetTextureHeight(), 32);
}

TEST_F(FontTest, GlyphTexelsAreWhiteInkOnTheBaseline) {
  font->DrawTextLine(*g, "\xB1 ", 0, 0, 255);
  const CResItem& slot = font->Slot(0xB1);
  ASSERT_NE(slot.GetTexture(), nullptr);
  // Built-in glyph: 6 x 10 black box one column right of the pen, standing on the
  // baseline at row 11.
  const std::uint32_t* t = slot.GetTexture()->Texels();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      std::uint32_t want = 0;
      // The box fills columns 1 to 6 and rows 1 to 10 of the texture.
      if (x >= 1 && x < 7 && y >= 1 && y < 11) {
        const std::uint32_t level = plat::BuiltinGlyphLevel(0xB1, x - 1, y - 1, 6, 10);
        // Level 64 becomes full alpha 0xFF and lower levels are multiplied by 4 (32 gives 0x80);
        // the colour bits are always white.
        want = (level == 64 ? 0xFFu : level * 4) << 24 | 0xFFFFFF;
      }
      ASSERT_EQ(t[y * 32 + x], want) << x << "," << y;
    }
  EXPECT_TRUE(AllClear(font->Slot(' ')));  // a space has no ink
}

TEST_F(FontTest, MissingCharactersBecomeEmptyCachedGlyphs) {
  // A lead byte with no trail byte is keyed as lead << 8, here 0x8200.
  font->DrawTextLine(*g, "A\x82", 0, 0, 255);  // a lone lead byte at the end
  EXPECT_TRUE(AllClear(font->Slot(0x8200)));
  font->DrawTextLine(*g, "\x7F", 0, 0, 255);
  const auto empty = font->Slot(0x7F).GetTexture();
  EXPECT_TRUE(AllClear(font->Slot(0x7F)));
  // The empty glyph is cached: a redraw returns the same texture.
  font->DrawTextLine(*g, "\x7F", 0, 0, 255);
  EXPECT_EQ(font->Slot(0x7F).GetTexture(), empty);
  // Empty and null text must return without drawing.
  font->DrawTextLine(*g, "", 0, 0, 255);
  font->DrawTextLine(*g, nullptr, 0, 0, 255);
}

TEST_F(FontTest, FailedGlyphTextureIsLoggedAndTriedAgain) {
  // With no textures left, creation fails once and is logged. Setting -1 lets the redraw build the
  // glyph, so a failure is not cached.
  faults.texturesLeft = 0;
  log.reset();
  log.emplace();
  font->DrawTextLine(*g, "Z", 0, 0, 255);
  EXPECT_EQ(font->Slot('Z').GetTexture(), nullptr);
  EXPECT_EQ(kvrtest::LogLines(), std::vector<std::string>{"!-ERROR-! CreateTextureFromBMP."});
  faults.texturesLeft = -1;
  font->DrawTextLine(*g, "Z", 0, 0, 255);
  EXPECT_NE(font->Slot('Z').GetTexture(), nullptr);
}

// A font whose glyphs are far larger than the texture and stand far off the baseline.
class HugeFont final : public plat::Font {
 public:
  explicit HugeFont(int originY) : originY_(originY) {}
  // The test takes the second value, 11, as the baseline row: top = 11 - originY.
  plat::FontMetrics Metrics() const override { return {14, 11, 3}; }
  // Every glyph is a 60 x 70 full-ink block, wider and taller than the 32 x 32 texture.
  void GetGlyph(std::uint32_t, plat::Glyph& out) override {
    out = plat::Glyph{};
    out.status = plat::GlyphStatus::Ink;
    out.blackBoxWidth = 60;
    out.blackBoxHeight = 70;
    out.originY = originY_;
    out.pitch = 60;
    out.advance = 60;
    out.bitmap.assign(60 * 70, 64);
  }

 private:
  int originY_;
};
class HugeGlyphs final : public plat::GlyphSource {
 public:
  explicit HugeGlyphs(int originY) : originY_(originY) {}
  std::unique_ptr<plat::Font> CreateFont(const plat::FontRequest&) override {
    return std::make_unique<HugeFont>(originY_);
  }

 private:
  int originY_;
};

TEST_F(FontTest, GlyphBitmapsAreClippedToTheTexture) {
  // originY 50 gives top -39, so rows 0 to 30 are inked. originY 11 gives top 0, so all 32 rows
  // are inked. originY -40 gives top 51, so no row is inked.
  for (int originY : {50, 11, -40}) {
    HugeGlyphs huge(originY);
    plat::ScopedGlyphs use(&huge);
    kvrCFont big;
    big.DrawTextLine(*g, "W", 0, 0, 255);
    const CResItem& slot = big.Slot('W');
    ASSERT_NE(slot.GetTexture(), nullptr);
    const int top = 11 - originY;
    for (int y = 0; y < 32; ++y)
      EXPECT_EQ(slot.GetTexture()->Texels()[y * 32 + 31], y >= top && y < top + 70 ? 0xFFFFFFFFu : 0u) << y;
  }
}

// A font whose every glyph is a solid block at a given place inside its cell.
class BlockFont final : public plat::Font {
 public:
  BlockFont(int originX, int width) : originX_(originX), width_(width) {}
  plat::FontMetrics Metrics() const override { return {14, 12, 2}; }
  void GetGlyph(std::uint32_t, plat::Glyph& out) override {
    out = plat::Glyph{};
    out.status = plat::GlyphStatus::Ink;
    out.blackBoxWidth = width_;
    out.blackBoxHeight = 4;
    out.originX = originX_;
    // With the baseline at 12, the 4-row block fills texture rows 8 to 11, so row 8 is checked.
    out.originY = 4;
    // The pitch is rounded up to a multiple of 4; width 14 gives 16.
    out.pitch = (width_ + 3) & ~3;
    out.advance = 14;
    out.bitmap.assign(static_cast<std::size_t>(out.pitch) * 4, 0);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < width_; ++c) out.bitmap[static_cast<std::size_t>(r) * out.pitch + c] = 64;
  }

 private:
  int originX_, width_;
};
class BlockGlyphs final : public plat::GlyphSource {
 public:
  BlockGlyphs(int originX, int width) : originX_(originX), width_(width) {}
  std::unique_ptr<plat::Font> CreateFont(const plat::FontRequest&) override {
    return std::make_unique<BlockFont>(originX_, width_);
  }

 private:
  int originX_, width_;
};

// A narrow kana keeps the blank the font gives it on its left, so it sits in the middle
// of its cell instead of leaving all of its blank after it.
TEST_F(FontTest, GlyphInkKeepsTheFontsLeftBearing) {
  struct Row {
    const char* name;
    int originX, width;
    int firstColumn, lastColumn;  // ink columns of the texture's row 8
  } rows[] = {
      {"wide glyph filling its cell", 0, 14, 0, 13},
      {"narrow kana in the middle", 3, 8, 3, 10},
      {"left bearing of one", 1, 12, 1, 12},
      {"ink left of the pen starts at the pen", -2, 6, 0, 5},
      {"ink past the texture is cut off", 20, 20, 20, 31},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BlockGlyphs blocks(r.originX, r.width);
    plat::ScopedGlyphs use(&blocks);
    kvrCFont f;
    // The two bytes form one double-byte character, cached under the key 0x82E8.
    f.DrawTextLine(*g, "\x82\xE8", 0, 0, 255);
    const CResItem& slot = f.Slot(0x82E8);
    ASSERT_NE(slot.GetTexture(), nullptr);
    const std::uint32_t* row = slot.GetTexture()->Texels() + 8 * 32;
    // Ink left of the pen is moved to start at column 0 rather than cut, while ink past column 31
    // is cut off.
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(row[x], x >= r.firstColumn && x <= r.lastColumn ? 0xFFFFFFFFu : 0u) << x;
  }
}

}  // namespace
