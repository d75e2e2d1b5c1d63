#pragma once
// What the font tests run in: the engine's headless desktop with a graphics holder
// of 160 x 80 and the game's font.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/engine/font.h"
#include "game/engine/graphics.h"
#include "tests/engine/engine_env.h"

namespace kvrtest {

using Starts = std::vector<int>;

struct FontTest : kvrtest::EngineEnv {
  std::unique_ptr<kvrCGraphics> g;
  std::unique_ptr<kvrCFont> font;
  void SetUp() override {
    g = MakeGraphics(160, 80);
    ASSERT_NE(g, nullptr);
    font = std::make_unique<kvrCFont>();
  }
  void Clear() { EXPECT_TRUE(g->GetDirectGraphics()->GetDevice()->Clear(plat::kClearTarget, 0xFF000000, 1)); }
  // Columns where ink begins in a row. The built-in glyphs are framed boxes whose top
  // edge lies one row below the text's y and whose left edge one column right of the pen.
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

}  // namespace kvrtest
