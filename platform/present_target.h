#pragma once
// Where a finished frame goes: the window shows it, a headless target keeps it.
// Pixels are 32-bit A8R8G8B8 words (blue in the low byte), rows `pitchBytes` apart.
#include <cstdint>
#include <vector>

namespace plat {

class PresentTarget {
 public:
  virtual ~PresentTarget() = default;
  [[nodiscard]] virtual bool Present(const std::uint32_t* pixels, int width, int height, int pitchBytes) = 0;
  // True when the target no longer shows the last frame handed to it (its surface was made
  // anew): a device then hands it the frame again even when nothing in it changed.
  virtual bool LostFrame() const { return false; }
};

// Keeps a copy of the last frame presented, for tests and screenshots.
class FrameKeeper final : public PresentTarget {
 public:
  [[nodiscard]] bool Present(const std::uint32_t* pixels, int width, int height, int pitchBytes) override {
    width_ = width;
    height_ = height;
    frame_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                               static_cast<std::ptrdiff_t>(y) * pitchBytes);
      for (int x = 0; x < width; ++x) frame_[static_cast<std::size_t>(y) * width + x] = row[x];
    }
    ++count_;
    return true;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return count_; }
  const std::vector<std::uint32_t>& Frame() const { return frame_; }
  std::uint32_t Pixel(int x, int y) const { return frame_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  std::vector<std::uint32_t> frame_;
  int width_ = 0, height_ = 0, count_ = 0;
};

}  // namespace plat
