#include "platform/image/image_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <vector>

#include "platform/files.h"

namespace plat {

std::shared_ptr<Texture> LoadTextureFile(std::string_view gamePath, std::string* error) {
  auto fail = [&](std::string why) -> std::shared_ptr<Texture> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(gamePath, bytes) || bytes.empty()) return fail("cannot read the file");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail(SDL_GetError());
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) return fail(IMG_GetError());
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) return fail(SDL_GetError());
  std::shared_ptr<Texture> texture = Texture::Make(argb->w, argb->h);
  LockedRect rect{};
  if (!texture || !texture->Lock(rect)) {
    SDL_FreeSurface(argb);
    return fail("image larger than a texture may be");
  }
  for (int y = 0; y < argb->h; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(rect.bits) + static_cast<std::ptrdiff_t>(y) * rect.pitch,
                static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch,
                static_cast<std::size_t>(argb->w) * 4);
  }
  texture->Unlock();
  SDL_FreeSurface(argb);
  return texture;
}

}  // namespace plat
