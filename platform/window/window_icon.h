#pragma once
// Icons of the program itself, by resource number, as a window class names them.
#include <cstdint>

namespace plat {

struct IconImage {
  int width = 0;
  int height = 0;
  int colours = 0;                        // 16 or 256
  const std::uint32_t* pixels = nullptr;  // A8R8G8B8, rows top down; alpha 0 or 255
};

struct IconGroup {
  const IconImage* images = nullptr;
  int count = 0;
};

// Called from the program's own icon data at start; the group must outlive the program.
[[nodiscard]] bool RegisterProgramIcon(int resource, const IconGroup* group);
// Null when the program has no icon of that number.
const IconGroup* FindProgramIcon(int resource);
// The image a window shows: the largest, and of those the one with most colours.
const IconImage* LargestIconImage(const IconGroup* group);

}  // namespace plat
