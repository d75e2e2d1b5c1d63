#pragma once
// What glyph tests of every source check: codes of a few characters and the shape of a glyph.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/glyph/glyph_source.h"

namespace kvrtest {

using plat::Glyph;
using plat::GlyphStatus;

// Code page 932 codes of a few characters, as the glyph font forms them.
constexpr std::uint32_t kA = 0x41, kP = 0x70, kKatakanaA = 0xB1, kAkira = 0x96BE /* 明 */,
                        kHiraganaA = 0x82A0, kIdeoSpace = 0x8140;

inline int Ink(const Glyph& g) { return std::accumulate(g.bitmap.begin(), g.bitmap.end(), 0); }

// What every glyph with ink must hold for the glyph font to copy it safely.
inline void ExpectWellFormed(const Glyph& g, std::uint32_t code) {
  SCOPED_TRACE(code);
  ASSERT_EQ(g.status, GlyphStatus::Ink);
  ASSERT_GT(g.blackBoxWidth, 0);
  ASSERT_GT(g.blackBoxHeight, 0);
  EXPECT_EQ(g.pitch % 4, 0);
  EXPECT_GE(g.pitch, g.blackBoxWidth);
  EXPECT_LT(g.pitch, g.blackBoxWidth + 4);
  ASSERT_EQ(g.bitmap.size(), static_cast<std::size_t>(g.pitch) * g.blackBoxHeight);
  bool top = false, bottom = false, left = false, right = false;
  for (int r = 0; r < g.blackBoxHeight; ++r) {
    for (int c = 0; c < g.pitch; ++c) {
      const std::uint8_t v = g.bitmap[static_cast<std::size_t>(r) * g.pitch + c];
      EXPECT_LE(v, plat::kFullCoverage);
      if (c >= g.blackBoxWidth) {
        EXPECT_EQ(v, 0) << "padding";
      }
      if (v == 0 || c >= g.blackBoxWidth) continue;
      top |= r == 0;
      bottom |= r == g.blackBoxHeight - 1;
      left |= c == 0;
      right |= c == g.blackBoxWidth - 1;
    }
  }
  // The black box is tight: ink touches all four of its edges.
  EXPECT_TRUE(top && bottom && left && right);
}

}  // namespace kvrtest
