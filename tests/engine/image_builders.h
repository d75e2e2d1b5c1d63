#pragma once
// Builders of the image files the engine reads: .tpk archives and .bmp bitmaps,
// valid or broken on purpose.
#include <cstdint>
#include <string>
#include <vector>

namespace kvrtest {

inline void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
inline void SetU32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct TpkImageSpec {
  std::uint32_t width = 1, height = 1;
  std::vector<std::uint32_t> pixels;  // empty: a pattern from the position
  std::uint8_t tag = 0x88;
  std::int64_t count = -1;  // the pixel count field; negative: width x height
};

// The pattern the builder fills an image with when no pixels are given.
inline std::uint32_t PatternPixel(std::uint32_t image, std::uint32_t x, std::uint32_t y) {
  return 0xFF000000u | (image & 0xFF) << 16 | (x & 0xFF) << 8 | (y & 0xFF);
}

struct TpkBuilder {
  std::uint8_t version = 1;
  std::int64_t imageCount = -1;  // negative: the number of images added
  std::vector<TpkImageSpec> images;

  TpkBuilder& Add(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> pixels = {}) {
    TpkImageSpec s;
    s.width = w;
    s.height = h;
    s.pixels = std::move(pixels);
    images.push_back(std::move(s));
    return *this;
  }

  std::string Bytes() const {
    std::string out;
    out.push_back(static_cast<char>(version));
    out.append("\x01\x02\x03", 3);
    PutU32(out, imageCount < 0 ? static_cast<std::uint32_t>(images.size())
                               : static_cast<std::uint32_t>(imageCount));
    PutU32(out, 0xDEADBEEF);
    for (std::size_t n = 0; n < images.size(); ++n) {
      const TpkImageSpec& s = images[n];
      out.push_back(static_cast<char>(s.tag));
      out.append(3, '\0');
      PutU32(out, s.width);
      PutU32(out, s.height);
      const std::uint64_t count =
          s.count < 0 ? std::uint64_t{s.width} * s.height : static_cast<std::uint64_t>(s.count);
      PutU32(out, static_cast<std::uint32_t>(count));
      if (!s.pixels.empty()) {
        // Written in place: a call per byte makes large images slow in a sanitized build.
        const std::size_t at = out.size();
        out.resize(at + 4 * s.pixels.size());
        char* to = out.data() + at;
        for (std::uint32_t p : s.pixels)
          for (int i = 0; i < 4; ++i) *to++ = static_cast<char>((p >> (8 * i)) & 0xFF);
      } else {
        for (std::uint32_t y = 0; y < s.height; ++y)
          for (std::uint32_t x = 0; x < s.width; ++x)
            PutU32(out, PatternPixel(static_cast<std::uint32_t>(n), x, y));
      }
    }
    return out;
  }
};

// A bottom-up .bmp file; `pixel(x, y)` gives the blue, green, red bytes (24 bits)
// or the palette index (8 bits, in the low byte) of the pixel counted from the top.
struct BmpBuilder {
  std::int32_t width = 2, height = 2;
  std::uint16_t bitCount = 24;
  std::uint32_t headerSize = 40;
  std::uint32_t compression = 0;
  std::uint32_t colours = 0;
  std::vector<std::uint32_t> palette;  // 8 bits: 0x00RRGGBB entries, padded to 256
  std::uint32_t (*pixel)(int x, int y) = [](int x, int y) { return static_cast<std::uint32_t>(x * 16 + y); };

  std::string Bytes() const {
    std::string out = "BM";
    PutU32(out, 0);  // file size: not read
    PutU32(out, 0);
    PutU32(out, 0);  // pixel offset: not read
    PutU32(out, headerSize);
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    PutU16(out, 1);
    PutU16(out, bitCount);
    PutU32(out, compression);
    for (int i = 0; i < 3; ++i) PutU32(out, 0);
    PutU32(out, colours);
    PutU32(out, 0);
    while (out.size() < 14 + headerSize) out.push_back('\x77');
    if (bitCount == 8) {
      for (int i = 0; i < 256; ++i) PutU32(out, i < static_cast<int>(palette.size()) ? palette[i] : 0);
    }
    const int bytesPerPixel = (bitCount + 7) / 8;
    const int stride = ((width * bitCount + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
      std::string row;
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixel(x, y);
        for (int b = 0; b < bytesPerPixel; ++b) row.push_back(static_cast<char>((p >> (8 * b)) & 0xFF));
      }
      row.resize(static_cast<std::size_t>(stride), '\0');
      out += row;
    }
    return out;
  }
};

}  // namespace kvrtest
