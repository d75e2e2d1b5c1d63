#include "platform/render/texture.h"

#include <new>

namespace plat {

std::shared_ptr<Texture> Texture::Make(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) return nullptr;
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::unique_ptr<std::uint32_t[]> texels(new (std::nothrow) std::uint32_t[count]());
  if (!texels) return nullptr;
  Texture* t = new (std::nothrow) Texture(width, height, std::move(texels));
  if (!t) return nullptr;
  return std::shared_ptr<Texture>(t);
}

bool Texture::Lock(LockedRect& out) {
  if (locked_) return false;
  if (reader_) reader_->FinishReading();
  locked_ = true;
  out.bits = texels_.get();
  out.pitch = Pitch();
  return true;
}

bool Texture::Unlock() {
  if (!locked_) return false;
  locked_ = false;
  return true;
}

}  // namespace plat
