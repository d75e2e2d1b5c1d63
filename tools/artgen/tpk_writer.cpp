/*
 * Serialises Images into one byte string. It writes a header of byte 0x01, three zero bytes, the
 * image count and a zero word. Each image then gets byte 0x88, three zeros, width, height, pixel
 * count and every pixel, each 32-bit value little-endian.
 */
#include "tools/artgen/tpk_writer.h"

#include <cstdint>

namespace artgen {
namespace {

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string TpkBytes(const std::vector<Image>& images) {
  std::string out;
  out.push_back('\x01');
  out.append(3, '\0');
  Put32(out, static_cast<std::uint32_t>(images.size()));
  Put32(out, 0);
  for (const Image& image : images) {
    out.push_back('\x88');
    out.append(3, '\0');
    Put32(out, static_cast<std::uint32_t>(image.width));
    Put32(out, static_cast<std::uint32_t>(image.height));
    Put32(out, static_cast<std::uint32_t>(image.pixels.size()));
    for (std::uint32_t p : image.pixels) Put32(out, p);
  }
  return out;
}

}  // namespace artgen
