#pragma once
// A read-only look at 32-bit A8R8G8B8 pixels owned by someone else.
#include <cstddef>
#include <cstdint>

namespace plat {

struct PixelView {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitchBytes = 0;

  const std::uint32_t* Row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * pitchBytes);
  }
  std::uint32_t At(int x, int y) const { return Row(y)[x]; }
};

}  // namespace plat
