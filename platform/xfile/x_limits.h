#pragma once
// The sizes an X file may not pass, shared by its encodings and its parser.
#include <cstddef>

namespace plat::xfile {

constexpr std::size_t kHeaderSize = 16;
// Nesting of objects and of templates within templates.
constexpr int kMaxDepth = 64;
// A compressed file never unpacks to more than this.
constexpr std::size_t kMaxUnpacked = 256u << 20;

}  // namespace plat::xfile
