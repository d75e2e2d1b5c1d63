#pragma once
// The game names files with '\' separators, relative to the current folder.
#include <string>
#include <string_view>

namespace plat {

// Maps '\' to '/', leaving the 0x5C trail byte of a double-byte character alone.
std::string NativePath(std::string_view gamePath);

}  // namespace plat
