#include "game/engine/font.h"

#include <gtest/gtest.h>

#include "game/engine/graphics.h"
#include "tests/engine/engine_env.h"

namespace {

using Starts = std::vector<int>;

struct FontTest : kvrtest::EngineEnv {
  std::unique_ptr<kvrCGraphics> g;
  std::unique_ptr<kvrCFont> font;
  void SetUp() override {
    g = MakeGraphics(160, 80);
    ASSERT_NE(g, nullptr);
    font = std::make_unique<kvrCFont>();
  }
  void Clear() { g->GetDirectGraphics()->GetDevice()->Clear(plat::kClearTarget, 0xFF000000, 1); }
  // Columns where ink begins in a row. The built-in glyphs are framed boxes whose top
  // edge lies one row below the text's y.
  Starts InkStarts(int y) {
    Starts s;
    for (int x = 0; x < 160; ++x)
      if (Pixel(*g, x, y) != 0 && (x == 0 || Pixel(*g, x - 1, y) == 0)) s.push_back(x);
    return s;
  }
  static bool AllClear(const CResItem& slot) {
    if (!slot.GetTexture()) return false;
    for (int i = 0; i < 32 * 32; ++i)
      if (slot.GetTexture()->Texels()[i] != 0) return false;
    return true;
  }
};

TEST_F(FontTest, FontIsAskedForByFaceHeightAndWeight) {
  ASSERT_FALSE(glyphs.requests.empty());
  EXPECT_EQ(glyphs.requests.back().faceName, "ＭＳ　明朝");
  EXPECT_EQ(glyphs.requests.back().height, 14);
  EXPECT_EQ(glyphs.requests.back().weight, 600);
}

TEST_F(FontTest, CharactersArePlacedBySevenPixelsPerByte) {
  struct Row {
    const char* name;
    const char* text;
    std::uint32_t wrap, lineHeight;  // wrap 99: one line through DrawTextLine
    Starts first, second;            // ink starts on the first and the second line
  } rows[] = {
      {"two letters", "AB", 99, 0, {10, 17}, {}},
      {"double-byte then a digit", "あ1", 99, 0, {10, 24}, {}},
      {"seven letters wrapped at 4", "ABCDEFG", 4, 16, {10, 17, 24, 31}, {10, 17, 24}},
      {"double-byte at the last column", "ABCあD", 4, 16, {10, 17, 24, 31}, {17}},
      {"wrap 0 never breaks", "ABCDE", 0, 16, {10, 17, 24, 31, 38}, {}},
      {"half-width katakana is one byte",
       "\xB1"
       "A",
       99,
       0,
       {10, 17},
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Clear();
    if (r.wrap == 99) {
      font->DrawTextLine(*g, r.text, 10, 20, 255);
    } else {
      font->DrawText(*g, r.text, 10, 20, r.wrap, r.lineHeight, 255);
    }
    EXPECT_EQ(InkStarts(21), r.first);
    EXPECT_EQ(InkStarts(37), r.second);
    EXPECT_EQ(InkStarts(20), Starts{});
  }
}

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
  // Built-in glyph: 6 x 10 black box standing on the baseline at row 11.
  const std::uint32_t* t = slot.GetTexture()->Texels();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      std::uint32_t want = 0;
      if (x < 6 && y >= 1 && y < 11) {
        const std::uint32_t level = plat::BuiltinGlyphLevel(0xB1, x, y - 1, 6, 10);
        want = (level == 64 ? 0xFFu : level * 4) << 24 | 0xFFFFFF;
      }
      ASSERT_EQ(t[y * 32 + x], want) << x << "," << y;
    }
  EXPECT_TRUE(AllClear(font->Slot(' ')));  // a space has no ink
}

TEST_F(FontTest, MissingCharactersBecomeEmptyCachedGlyphs) {
  font->DrawTextLine(*g, "A\x82", 0, 0, 255);  // a lone lead byte at the end
  EXPECT_TRUE(AllClear(font->Slot(0x8200)));
  font->DrawTextLine(*g, "\x7F", 0, 0, 255);
  const auto empty = font->Slot(0x7F).GetTexture();
  EXPECT_TRUE(AllClear(font->Slot(0x7F)));
  font->DrawTextLine(*g, "\x7F", 0, 0, 255);
  EXPECT_EQ(font->Slot(0x7F).GetTexture(), empty);
  font->DrawTextLine(*g, "", 0, 0, 255);
  font->DrawTextLine(*g, nullptr, 0, 0, 255);
}

TEST_F(FontTest, FailedGlyphTextureIsLoggedAndTriedAgain) {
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
  plat::FontMetrics Metrics() const override { return {14, 11, 3}; }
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

}  // namespace
