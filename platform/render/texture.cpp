/*
 * Holds a texture's CPU-side texels. It gives the texture a fresh version from a process-wide
 * counter at creation, at each Lock and at each Unlock. After creation and after each Unlock it
 * recomputes the per-row spans of non-transparent texels. Lock first makes any pending reader
 * finish, so queued drawing reads the texels as they were before the lock.
 */
#include "platform/render/texture.h"

#include <atomic>
#include <new>

namespace plat {
namespace {

std::uint64_t NextVersion() {
  static std::atomic<std::uint64_t> last{0};
  // The relaxed atomic increment keeps values unique across threads, and the first value is 1, so
  // 0 never names a texel state.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

std::shared_ptr<Texture> Texture::Make(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) return nullptr;
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The () value-initialises every texel to 0, which is transparent black.
  std::unique_ptr<std::uint32_t[]> texels(new (std::nothrow) std::uint32_t[count]());
  if (!texels) return nullptr;
  Texture* t = new (std::nothrow) Texture(width, height, std::move(texels));
  if (!t) return nullptr;
  // The texture is owned by the shared_ptr before FindInk, so it is freed if resizing the ink
  // spans throws.
  std::shared_ptr<Texture> made(t);
  t->FindInk();
  t->version_ = NextVersion();
  return made;
}

bool Texture::Lock(LockedRect& out) {
  if (locked_) return false;
  if (reader_) reader_->FinishReading();
  locked_ = true;
  version_ = NextVersion();
  out.bits = texels_.get();
  out.pitch = Pitch();
  return true;
}

bool Texture::Unlock() {
  if (!locked_) return false;
  locked_ = false;
  version_ = NextVersion();
  FindInk();
  return true;
}

void Texture::FindInk() {
  ink_.resize(static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* row = texels_.get() + static_cast<std::size_t>(y) * width_;
    // Example row alphas 0, 0, 9, 9, 0 give first 2 and end 4. An all-transparent row gives first
    // = end = width. Edges up to kMaxSize fit in uint16.
    int first = 0, end = width_;
    while (first < end && (row[first] >> 24) == 0) ++first;
    while (end > first && (row[end - 1] >> 24) == 0) --end;
    ink_[y] = {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(end)};
  }
}

}  // namespace plat
