#pragma once
// 8-bit colour arithmetic shared by the texture stage and the blender. Colours are
// A8R8G8B8 words: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
#include <cstdint>

namespace plat {

// round(a * b / 255) for a, b in 0..255, exactly (no ties can occur). 255 is the identity.
constexpr std::uint32_t Mul8(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

constexpr std::uint32_t AlphaOf(std::uint32_t c) { return c >> 24; }
constexpr std::uint32_t RedOf(std::uint32_t c) { return (c >> 16) & 0xFF; }
constexpr std::uint32_t GreenOf(std::uint32_t c) { return (c >> 8) & 0xFF; }
constexpr std::uint32_t BlueOf(std::uint32_t c) { return c & 0xFF; }
constexpr std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Each colour channel of `c` times the factor `f` (0..255), rounded as Mul8, with red and
// blue worked out side by side in one word; the alpha byte of the result is 0.
constexpr std::uint32_t MulRgb(std::uint32_t c, std::uint32_t f) {
  std::uint32_t rb = (c & 0x00FF00FFu) * f + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t g = ((c >> 8) & 0xFFu) * f + 0x80u;
  g = ((g + (g >> 8)) >> 8) & 0xFFu;
  return rb | (g << 8);
}

// Channel-wise sum of the colour channels, each limited to 255; the alpha byte of the result is 0.
constexpr std::uint32_t AddRgbSaturate(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t rb = (a & 0x00FF00FFu) + (b & 0x00FF00FFu);
  const std::uint32_t g = (a & 0x0000FF00u) + (b & 0x0000FF00u);
  const std::uint32_t over = ((rb & 0x01000100u) | (g & 0x00010000u)) >> 8;
  return ((rb & 0x00FF00FFu) | (g & 0x0000FF00u)) | (over * 0xFFu);
}

// Channel-wise products of the colour channels; the alpha byte of the result is 0.
constexpr std::uint32_t ModulateRgb(std::uint32_t a, std::uint32_t b) {
  return Argb(0, Mul8(RedOf(a), RedOf(b)), Mul8(GreenOf(a), GreenOf(b)), Mul8(BlueOf(a), BlueOf(b)));
}

}  // namespace plat
