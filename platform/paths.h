#pragma once
// The game names files with '\' separators, relative to the current folder.
#include <string>
#include <string_view>

namespace plat {

// Maps '\' to '/', leaving the 0x5C trail byte of a double-byte character alone.
std::string NativePath(std::string_view gamePath);

// A path in the file system's own bytes (UTF-8), as a dialog hands it back, turned
// into code page 932 text to show the user.
std::string NativePathText(std::string_view nativePath);

}  // namespace plat
