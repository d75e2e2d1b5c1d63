#pragma once
// Glyphs of the desktop's fonts: the face is found with fontconfig and drawn
// with FreeType. The Japanese face names the game asks for are mapped to the
// IPA faces (face_names.h).
#include <memory>
#include <string>

#include "platform/glyph/glyph_source.h"

struct FT_LibraryRec_;

namespace plat {

class FreeTypeGlyphSource final : public GlyphSource {
 public:
  std::unique_ptr<Font> CreateFont(const FontRequest& request) override;

 private:
  // Shared with every font made, so a font may outlive this source.
  std::shared_ptr<FT_LibraryRec_> library_;
};

}  // namespace plat
