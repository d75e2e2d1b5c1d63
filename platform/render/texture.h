#pragma once
// An A8R8G8B8 texture of one level, written by the CPU through Lock and read by the
// rasterizer. Made by Device::CreateTexture, or by Make for a decoded image file; shared so
// that a bound texture outlives its owner's release.
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

// Drawing that still has to read a texture, such as a device's queued frame: it is finished
// before the texture's texels can change.
class TextureReader {
 public:
  virtual void FinishReading() = 0;

 protected:
  ~TextureReader() = default;
};

struct LockedRect {
  void* bits = nullptr;  // first texel of the top row
  int pitch = 0;         // bytes from one row to the next
};

class Texture {
 public:
  // Largest edge accepted; creation fails above it.
  static constexpr int kMaxSize = 4096;

  // Texels start at 0 (transparent black). Null when the size is outside 1..kMaxSize or memory is short.
  static std::shared_ptr<Texture> Make(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return width_ * 4; }

  // Fails while the texture is already locked.
  [[nodiscard]] bool Lock(LockedRect& out);
  bool Unlock();
  bool Locked() const { return locked_; }

  const std::uint32_t* Texels() const { return texels_.get(); }
  // Tells one state of the texels from every other of any texture: it changes at creation,
  // Lock and Unlock, and no two textures share one. Texels written while locked have none.
  std::uint64_t Version() const { return version_; }

  // Per row, columns first..end-1 hold every texel whose alpha is not 0, so that blending can
  // pass over transparent margins; worked out on Unlock, unknown (null) while locked.
  struct InkSpan {
    std::uint16_t first = 0, end = 0;
  };
  const InkSpan* InkRows() const { return locked_ || ink_.empty() ? nullptr : ink_.data(); }

  // Set by a device that queued drawing from this texture; null once that drawing is done.
  void SetPendingReader(TextureReader* reader) { reader_ = reader; }
  TextureReader* PendingReader() const { return reader_; }

  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

 private:
  Texture(int width, int height, std::unique_ptr<std::uint32_t[]> texels)
      : width_(width), height_(height), texels_(std::move(texels)) {}

  int width_;
  int height_;
  std::unique_ptr<std::uint32_t[]> texels_;
  void FindInk();

  bool locked_ = false;
  std::uint64_t version_ = 0;
  TextureReader* reader_ = nullptr;
  std::vector<InkSpan> ink_;
};

}  // namespace plat
