#pragma once
// Image files read into textures through the image library, for the textures X-file
// materials name: ImageFile takes PNG, JPEG, BMP and TGA. The game's own models load
// theirs as bitmaps, not through here.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/texture.h"

namespace plat {

// What a texture file may be worth for each of its bytes, as a packed file is worth what
// its reader may unpack. Textures as models ship them decode to 1 to 4 bytes a byte
// (BMP, raw TGA), about 3 to 20 (photographic JPEG, painted PNG) and up to 60 (flat-colour
// PNG and run-length TGA art, this project's own sample cloth at 25); decoders can make a
// thousand times more of a file built for it, which no texture needs.
constexpr std::uint64_t kTextureWorthPerByte = 64;

// One image file read whole, with the size its header gives, before any of it is decoded.
class ImageFile {
 public:
  // False with the reason when the file cannot be read, is longer than `maxBytes` (then
  // no more of it is held), or when its header gives no size a texture can take: the
  // formats that tell their size up front are PNG, JPEG, BMP and TGA.
  [[nodiscard]] bool Read(std::string_view gamePath, std::uint64_t maxBytes, std::string* error);
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint64_t FileBytes() const { return bytes_.size(); }
  // The texels the texture will hold.
  std::uint64_t TextureBytes() const { return 4ull * static_cast<std::uint64_t>(width_) * height_; }
  // Held while decoding on top of the file and the texture: the library's own picture.
  std::uint64_t DecodingBytes() const { return TextureBytes(); }
  // Its texels, but no more than its size may be worth.
  std::uint64_t Worth() const { return std::min(TextureBytes(), kTextureWorthPerByte * FileBytes()); }
  // The texture, or null with the reason; never larger than the header said. Where the
  // image library refuses it, its reason also goes to standard error, once for each file.
  std::shared_ptr<Texture> Decode(std::string* error) const;

 private:
  std::string path_;
  std::vector<std::uint8_t> bytes_;
  int width_ = 0, height_ = 0;
};

}  // namespace plat
