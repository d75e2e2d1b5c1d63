/*
 * Builds fonts from the desktop's faces: CreateFont maps the request's face name to a family, asks
 * fontconfig for the best scalable Japanese face of that weight, opens it with FreeType and scales
 * it so its Windows ascent plus descent fills the requested cell height. FreeTypeFont then renders
 * each glyph as an anti-aliased outline, crops the bitmap to its inked rows and columns and
 * rescales it to 0..kFullCoverage. The FreeType library is created on the first request and shared
 * by every font, so it outlives each of their faces. Errors are reported through
 * ReportNativeFailure and end in a null font or a Missing glyph.
 */
#include "platform/glyph/freetype_glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/glyph/face_names.h"
#include "platform/native_failure.h"
#include "platform/text.h"

namespace plat {
namespace {

// False, having said which call failed and FreeType's reason (once per call).
bool FreeTypeFailed(const char* call, FT_Error error) {
  const char* why = FT_Error_String(error);
  char number[32];
  if (!why) {
    std::snprintf(number, sizeof number, "error 0x%02X", static_cast<unsigned>(error));
    why = number;
  }
  ReportNativeFailure(call, why);
  return false;
}

// False, having said that fontconfig's call failed; fontconfig gives no reason of its own.
bool FontconfigFailed(const char* call, const char* why) {
  ReportNativeFailure(call, why);
  return false;
}

struct FaceDeleter {
  void operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }
};

class FreeTypeFont final : public Font {
 public:
  // Holding a share of the library keeps FreeType alive for as long as this font's face is.
  FreeTypeFont(std::shared_ptr<FT_LibraryRec_> library, FT_Face face, const FontMetrics& metrics,
               bool embolden)
      : library_(std::move(library)), face_(face), metrics_(metrics), embolden_(embolden) {}

  FontMetrics Metrics() const override { return metrics_; }

  void GetGlyph(std::uint32_t code, Glyph& out) override {
    // Starts from Missing, so every early return below leaves a glyph with no bitmap and all sizes
    // zero.
    out = Glyph{};
    const char32_t u = CodeToUnicode(code);
    if (u == 0) return;
    const FT_UInt index = FT_Get_Char_Index(face_.get(), u);
    // Outlines only: grey levels are what a caller builds textures from.
    if (index == 0) return;
    if (const FT_Error e = FT_Load_Glyph(face_.get(), index, FT_LOAD_NO_BITMAP); e != 0) {
      FreeTypeFailed("FT_Load_Glyph", e);
      return;
    }
    FT_GlyphSlot slot = face_->glyph;
    FT_Pos extraAdvance = 0;
    if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Thickened sideways only, by about a pixel, so the glyph keeps to its cell's rows.
      const FT_Pos strength = std::max<FT_Pos>(
          64, (FT_MulFix(face_->units_per_EM, face_->size->metrics.y_scale) / 24 + 32) & ~63);
      // The advance widens only when the thickening succeeded, by the same amount the outline
      // grew.
      if (FT_Outline_EmboldenXY(&slot->outline, strength, 0) == 0) extraAdvance = strength;
    }
    if (const FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL); e != 0) {
      FreeTypeFailed("FT_Render_Glyph", e);
      return;
    }
    const FT_Bitmap& bm = slot->bitmap;
    // A bitmap with pixels in any mode other than grey is not read, and the glyph stays Missing.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0 && bm.width > 0) return;
    const int rows = static_cast<int>(bm.rows), cols = static_cast<int>(bm.width);
    // Maps the bitmap's grey range onto 0..64 with rounding: with 256 greys, 255 becomes (255*64 +
    // 127)/255 = 64 and 128 becomes 32.
    const int greys = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    auto level = [&](int r, int c) {
      // With a negative pitch the rows are stored bottom to top, so top row r is read from the
      // other end.
      const int rowIndex = bm.pitch >= 0 ? r : rows - 1 - r;
      const unsigned v = bm.buffer[static_cast<std::ptrdiff_t>(rowIndex) * std::abs(bm.pitch) + c];
      return static_cast<std::uint8_t>((v * kFullCoverage + greys / 2) / greys);
    };
    // The black box: the rows and columns that hold ink at 65 levels.
    int top = rows, bottom = -1, left = cols, right = -1;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (level(r, c) == 0) continue;
        top = std::min(top, r);
        bottom = std::max(bottom, r);
        left = std::min(left, c);
        right = std::max(right, c);
      }
    }
    // The advance is 26.6 fixed point rounded to whole pixels: 1000 becomes (1000 + 32) >> 6 = 16.
    out.advance = static_cast<int>((slot->advance.x + extraAdvance + 32) >> 6);
    // No pixel had ink (a space, say), so the glyph is Empty with only an advance.
    if (bottom < 0) {
      out.status = GlyphStatus::Empty;
      return;
    }
    out.status = GlyphStatus::Ink;
    out.blackBoxWidth = right - left + 1;
    out.blackBoxHeight = bottom - top + 1;
    // The origins move by the cropped margin so the black box stays where FreeType placed the
    // bitmap.
    out.originX = slot->bitmap_left + left;
    out.originY = slot->bitmap_top - top;
    // Rows are padded to a multiple of four bytes: a 5-pixel-wide box gets a pitch of 8.
    out.pitch = (out.blackBoxWidth + 3) & ~3;
    out.bitmap.assign(static_cast<std::size_t>(out.pitch) * out.blackBoxHeight, 0);
    for (int r = 0; r < out.blackBoxHeight; ++r) {
      for (int c = 0; c < out.blackBoxWidth; ++c) {
        out.bitmap[static_cast<std::size_t>(r) * out.pitch + c] = level(top + r, left + c);
      }
    }
  }

 private:
  std::shared_ptr<FT_LibraryRec_> library_;  // destroyed after the face
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face_;
  FontMetrics metrics_;
  bool embolden_;
};

struct Match {
  std::string file;
  int index = 0;
  int weight = 400;
};

// Fills `out` with the file, face index and weight of fontconfig's best match; false, having
// reported why, when nothing matches.
bool FindFace(const std::string& family, int weight, Match& out) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return FontconfigFailed("FcPatternCreate", "out of memory");
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // An unknown name still falls back to a face that has the game's characters.
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // Weights are on the OpenType 100..900 scale on both sides and converted to and from
  // fontconfig's own scale.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  // The request pattern is no longer needed once FcFontMatch has returned, matched or not.
  FcPatternDestroy(pattern);
  if (!match)
    return FontconfigFailed("FcFontMatch", result == FcResultNoMatch ? "no face matches" : "no fonts");
  FcChar8* file = nullptr;
  int fcWeight = 0;
  // FontconfigFailed always returns false, so a missing file both reports and leaves ok false.
  bool ok = (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) ||
            FontconfigFailed("FcPatternGetString(FC_FILE)", "the face matched has no file");
  if (ok) {
    out.file = reinterpret_cast<const char*>(file);
    // A match without an index is taken as the file's first face.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &fcWeight) == FcResultMatch) {
      out.weight = FcWeightToOpenType(fcWeight);
    }
  }
  // `file` points into the match, which is why it was copied into out.file above.
  FcPatternDestroy(match);
  return ok;
}

}  // namespace

std::unique_ptr<Font> FreeTypeGlyphSource::CreateFont(const FontRequest& request) {
  // A height of zero asks for no size, so no font is made.
  if (request.height == 0) return nullptr;
  // The library is made once; when its start fails library_ stays null and the next request tries
  // again.
  if (!library_) {
    FT_Library lib = nullptr;
    if (const FT_Error e = FT_Init_FreeType(&lib); e != 0) {
      FreeTypeFailed("FT_Init_FreeType", e);
      return nullptr;
    }
    library_.reset(lib, [](FT_Library l) { FT_Done_FreeType(l); });
  }
  Match match;
  if (!FindFace(FamilyForFaceName(request.faceName), request.weight, match)) return nullptr;
  FT_Face face = nullptr;
  if (const FT_Error e = FT_New_Face(library_.get(), match.file.c_str(), match.index, &face); e != 0) {
    FreeTypeFailed("FT_New_Face", e);
    return nullptr;
  }
  // From here the face is freed on every early return, until the font takes it over.
  std::unique_ptr<FT_FaceRec_, FaceDeleter> owned(face);
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;

  // The cell is the face's Windows ascent plus descent, as a cell height asks.
  double up = face->ascender, down = -face->descender;
  // The OS/2 table's Windows ascent and descent are used when they add up to more than zero;
  // otherwise FreeType's ascender and its negated descender.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    up = os2->usWinAscent;
    down = os2->usWinDescent;
  }
  if (up + down <= 0) return nullptr;
  FontMetrics metrics;
  double emPixels = 0;
  if (request.height > 0) {
    // A cell height is scaled to an em: height 16 with up 1900, down 500 and 2048 units per em
    // gives 16*2048/2400 ≈ 13.65 pixels, ascent ceil(12.67) = 13 and descent 3.
    emPixels = request.height * face->units_per_EM / (up + down);
    metrics.height = request.height;
    // Rounded up: hinting may lift the tallest glyphs to the next row.
    metrics.ascent = static_cast<int>(std::ceil(request.height * up / (up + down)));
    metrics.descent = metrics.height - metrics.ascent;
  } else {
    // A negative height is the em size itself; the cell height follows from the ascent and
    // descent, each scaled separately.
    emPixels = -request.height;
    metrics.ascent = static_cast<int>(std::ceil(emPixels * up / face->units_per_EM));
    metrics.descent = static_cast<int>(std::lround(emPixels * down / face->units_per_EM));
    metrics.height = metrics.ascent + metrics.descent;
  }
  // The size is in 26.6 points at 72 dots per inch, so one point is one pixel.
  if (const FT_Error e =
          FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(emPixels * 64)), 72, 72);
      e != 0) {
    FreeTypeFailed("FT_Set_Char_Size", e);
    return nullptr;
  }
  // A face without a heavier weight of its own is thickened when a heavy one is asked for.
  const bool embolden = request.weight >= 600 && match.weight < 600;
  return std::make_unique<FreeTypeFont>(library_, owned.release(), metrics, embolden);
}

}  // namespace plat
