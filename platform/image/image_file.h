#pragma once
// Image files (PNG, BMP, TGA, JPEG and the other formats of the image library) read into
// textures, for the textures that models and X-file materials name.
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/texture.h"

namespace plat {

// A texture of the image's own size in A8R8G8B8; null with the library's reason when the
// file is missing, unreadable or larger than a texture may be. The file's signature tells
// its kind; the extension does where there is none (TGA).
std::shared_ptr<Texture> LoadTextureFile(std::string_view gamePath, std::string* error);

}  // namespace plat
