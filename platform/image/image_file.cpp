#include "platform/image/image_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_reader.h"
#include "platform/native_failure.h"
#include "platform/text.h"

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

bool SizeFits(long width, long height) {
  return width >= 1 && height >= 1 && width <= Texture::kMaxSize && height <= Texture::kMaxSize;
}

long Little(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
  unsigned long v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return n == 4 ? static_cast<long>(static_cast<std::int32_t>(v)) : static_cast<long>(v);
}

long Big(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
  unsigned long v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return static_cast<long>(v);
}

enum class Kind { None, Png, Jpeg, Bmp, Tga };

// The first frame header's size; the markers before it are stepped over by their lengths,
// so a thumbnail inside one is never taken for the picture.
bool JpegSize(const std::vector<std::uint8_t>& b, long& width, long& height) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return false;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // pixels, or the end, before any frame
    const auto length = static_cast<std::size_t>(Big(b, at + 2, 2));
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > b.size()) return false;
      height = Big(b, at + 5, 2);
      width = Big(b, at + 7, 2);
      return true;
    }
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

// The kind the image library will take the bytes for, and the size their header gives.
Kind DeclaredSize(const std::vector<std::uint8_t>& b, std::string_view gamePath, long& width, long& height) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0 && std::memcmp(&b[12], "IHDR", 4) == 0) {
    width = Big(b, 16, 4);
    height = Big(b, 20, 4);
    return Kind::Png;
  }
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
    return JpegSize(b, width, height) ? Kind::Jpeg : Kind::None;
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    if (Little(b, 14, 4) == 12) {
      width = Little(b, 18, 2);
      height = Little(b, 20, 2);
    } else {
      width = Little(b, 18, 4);
      height = std::labs(Little(b, 22, 4));  // negative: rows from the top
    }
    return Kind::Bmp;
  }
  if (ExtensionType(gamePath) == "TGA" && b.size() >= 18) {
    width = Little(b, 12, 2);
    height = Little(b, 14, 2);
    return Kind::Tga;
  }
  return Kind::None;
}

std::shared_ptr<Texture> Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return nullptr;
}

// The library's reason, also told on standard error once for each file, since the one
// who sees a material drawn plain needs to know which texture and why.
std::string Told(const char* call, std::string_view gamePath, const char* why) {
  ReportNativeFailure(std::string(call) + "(\"" + Cp932ToUtf8(gamePath) + "\")", why);
  return why;
}

// The decoded picture as a texture of its own size.
std::shared_ptr<Texture> ToTexture(SDL_Surface* loaded, std::string_view gamePath, std::string* error) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) return Fail(error, Told("SDL_ConvertSurfaceFormat", gamePath, SDL_GetError()));
  std::shared_ptr<Texture> texture = Texture::Make(argb->w, argb->h);
  LockedRect rect{};
  if (!texture || !texture->Lock(rect)) {
    SDL_FreeSurface(argb);
    return Fail(error, "image larger than a texture may be");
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

}  // namespace

bool ImageFile::Read(std::string_view gamePath, std::uint64_t maxBytes, std::string* error) {
  auto refuse = [&](const char* why) {
    Fail(error, why);
    return false;
  };
  path_.assign(gamePath);
  width_ = height_ = 0;
  bytes_.clear();
  const auto cap = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, SIZE_MAX));
  if (!ReadWholeFile(gamePath, cap, bytes_) || bytes_.empty())
    return refuse("cannot read the file, or not all of it");
  long width = 0, height = 0;
  if (DeclaredSize(bytes_, gamePath, width, height) == Kind::None)
    return refuse("an image whose size is not told before its pixels");
  if (!SizeFits(width, height)) return refuse("image larger than a texture may be");
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  return true;
}

std::shared_ptr<Texture> ImageFile::Decode(std::string* error) const {
  long width = 0, height = 0;
  const Kind kind = DeclaredSize(bytes_, path_, width, height);
  if (kind == Kind::None || width != width_ || height != height_) return Fail(error, "no image read");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()));
  if (!rw) return Fail(error, Told("SDL_RWFromConstMem", path_, SDL_GetError()));
  // The decoder of the kind whose header was read, so the picture is the size it gave.
  struct Decoder {
    const char* call;
    SDL_Surface* (*load)(SDL_RWops*);
  };
  const Decoder decoder = kind == Kind::Png    ? Decoder{"IMG_LoadPNG_RW", IMG_LoadPNG_RW}
                          : kind == Kind::Jpeg ? Decoder{"IMG_LoadJPG_RW", IMG_LoadJPG_RW}
                          : kind == Kind::Bmp  ? Decoder{"IMG_LoadBMP_RW", IMG_LoadBMP_RW}
                                               : Decoder{"IMG_LoadTGA_RW", IMG_LoadTGA_RW};
  SDL_Surface* loaded = decoder.load(rw);
  SDL_RWclose(rw);
  if (!loaded) return Fail(error, Told(decoder.call, path_, IMG_GetError()));
  if (loaded->w != width_ || loaded->h != height_) {
    SDL_FreeSurface(loaded);
    return Fail(error, "an image of another size than its header gave");
  }
  return ToTexture(loaded, path_, error);
}

}  // namespace plat
