#include "platform/glyph/face_names.h"

#include "platform/text.h"

namespace plat {
namespace {

// Lower case, full-width ASCII made narrow, spaces of both widths dropped.
std::string NormalisedName(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b == ' ') continue;
    if (b == 0xE3 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
        static_cast<unsigned char>(utf8[i + 2]) == 0x80) {
      i += 2;  // U+3000
      continue;
    }
    if (b == 0xEF && i + 2 < utf8.size()) {
      // U+FF01..U+FF5E are the full-width forms of '!'..'~'.
      const unsigned c = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      if (c >= 0xFF01 && c <= 0xFF5E) {
        char narrow = static_cast<char>(c - 0xFF01 + '!');
        out.push_back(narrow >= 'A' && narrow <= 'Z' ? static_cast<char>(narrow + 32) : narrow);
        i += 2;
        continue;
      }
    }
    out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : static_cast<char>(b));
  }
  return out;
}

}  // namespace

std::string FamilyForFaceName(const std::string& faceName, FaceSpacing spacing) {
  const std::string utf8 = Cp932ToUtf8(faceName);
  const std::string name = NormalisedName(utf8);
  const bool proportional = spacing == FaceSpacing::kProportional;
  if (name == "ms明朝" || name == "msmincho") return proportional ? "IPAPMincho" : "IPAMincho";
  // The dialogs' face, and the fixed-pitch face asked for without a name.
  if (name.empty() || name == "msゴシック" || name == "msgothic" || name == "msuigothic")
    return proportional ? "IPAPGothic" : "IPAGothic";
  return utf8;
}

}  // namespace plat
