/*
 * Converts game paths to native '/' form, stepping over double-byte trail bytes, and converts
 * native UTF-8 paths to code page 932 text.
 */
#include "platform/paths.h"

#include "platform/text.h"

namespace plat {

std::string NativePath(std::string_view gamePath) {
  std::string out(gamePath);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(out[i])) {
      ++i;  // the trail byte may be 0x5C
    } else if (out[i] == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

std::string NativePathText(std::string_view nativePath) { return Utf8ToCp932(nativePath); }

}  // namespace plat
