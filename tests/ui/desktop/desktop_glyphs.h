#pragma once
// The desktop's own face for pictures in the game's art. A fixture takes it as its
// first base, so the face is there before the screen and gone after it.
#include "platform/glyph/freetype_glyphs.h"

namespace kvrtest {

struct DesktopGlyphs {
  plat::FreeTypeGlyphSource desktopGlyphs;
};

}  // namespace kvrtest
