#pragma once
// A device-independent bitmap in one block: the info header, for 8 bits a
// 256-entry palette, then the pixel rows bottom-up, each padded to 4 bytes.
#include <cstdint>
#include <memory>
#include <string>

struct BitmapInfoHeader {
  std::uint32_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
  std::uint8_t blue, green, red, reserved;
};

class kvrCDib {
 public:
  static constexpr std::int32_t kInfoHeaderSize = 40;
  static constexpr std::int32_t kPaletteSize = 256 * 4;
  static constexpr std::uint32_t kRgb = 0;  // no compression
  // Larger sides are refused: no texture or canvas of the game comes near them.
  static constexpr std::int32_t kMaxSide = 16384;

  kvrCDib() = default;
  ~kvrCDib() { Release(); }
  kvrCDib(const kvrCDib&) = delete;
  kvrCDib& operator=(const kvrCDib&) = delete;

  bool Create(std::int32_t width, std::int32_t height, std::int32_t bitCount);
  bool LoadBmp(const std::string& path);
  void Release();
  // Pixel (x, y) counted from the top-left; callers stay inside the bitmap.
  std::uint8_t* PixelAddress(std::int32_t x, std::int32_t y) {
    return bits_ + static_cast<std::ptrdiff_t>(height_ - y - 1) * stride_ +
           static_cast<std::ptrdiff_t>(x) * bytesPerPixel_;
  }

  BitmapInfoHeader* GetHeader() { return header_; }
  RgbQuad* GetPalette() {
    return header_ && bitCount_ == 8
               ? reinterpret_cast<RgbQuad*>(reinterpret_cast<std::uint8_t*>(header_) + kInfoHeaderSize)
               : nullptr;
  }
  std::uint8_t* GetBits() { return bits_; }
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  std::int32_t GetBitCount() const { return bitCount_; }
  std::int32_t GetStride() const { return stride_; }
  std::int32_t GetBytesPerPixel() const { return bytesPerPixel_; }

 private:
  BitmapInfoHeader* header_ = nullptr;
  std::uint8_t* bits_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t bitCount_ = 0;
  std::int32_t stride_ = 0;
  std::int32_t bytesPerPixel_ = 0;
  std::unique_ptr<std::uint8_t[]> memory_;
};
