#include "platform/image/image_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace plat {

namespace {

// The extension in capitals, as the image library names its types; empty when there is none.
std::string ExtensionType(std::string_view gamePath) {
  const std::size_t dot = gamePath.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string type(gamePath.substr(dot + 1));
  if (type.find_first_of("\\/") != std::string::npos) return {};
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return type;
}

// A TGA header whose size no texture can take is not decoded as one: a few bytes of
// run-length data could otherwise ask for gigabytes.
bool TgaSizeFits(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 18) return false;
  const int width = bytes[12] | bytes[13] << 8, height = bytes[14] | bytes[15] << 8;
  return width >= 1 && height >= 1 && width <= Texture::kMaxSize && height <= Texture::kMaxSize;
}

}  // namespace

std::shared_ptr<Texture> LoadTextureFile(std::string_view gamePath, std::string* error) {
  auto fail = [&](std::string why) -> std::shared_ptr<Texture> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(gamePath, bytes) || bytes.empty()) return fail("cannot read the file");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail(SDL_GetError());
  // TGA has no signature: only the extension tells it. A signature, where the bytes have
  // one, still wins over the extension.
  std::string type = ExtensionType(gamePath);
  if (type == "TGA" && !TgaSizeFits(bytes)) type.clear();
  SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, type.empty() ? nullptr : type.c_str());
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
