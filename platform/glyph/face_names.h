#pragma once
// The installed faces standing in for the Windows faces the game and its dialogs name:
// IPA Mincho and IPA Gothic, the same rule for the glyphs and for the dialogs.
#include <string>

namespace plat {

// The glyphs are laid out cell by cell, the dialogs' texts by the widths of their letters.
enum class FaceSpacing { kFixed, kProportional };

// The fontconfig family for a face name (code page 932): "ＭＳ 明朝" or "MS Mincho" is IPA
// Mincho, the Gothic faces and no name are IPA Gothic, each of the spacing asked for; any
// other name is itself.
std::string FamilyForFaceName(const std::string& faceName, FaceSpacing spacing = FaceSpacing::kFixed);

}  // namespace plat
