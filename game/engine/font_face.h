#pragma once
// The face the game writes its text in, as the glyph font and the text canvas both ask
// for it: Mincho at weight 600.
#include <cstdint>

#include "platform/glyph/glyph_source.h"

inline plat::FontRequest GameFontRequest(std::int32_t height) {
  return {.faceName = "ＭＳ　明朝", .height = height, .weight = 600};
}
