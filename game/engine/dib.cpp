/*
 * Builds 8- or 24-bit device-independent bitmaps in one block: the info header, a 256-entry
 * palette for 8 bits, then bottom-up rows padded to four bytes. LoadBmp checks a BMP file's
 * headers, calls Create for the block, then reads the palette and each row into it. Create and
 * LoadBmp both begin with Release, which drops the block and clears the pointers into it.
 */
#include "game/engine/dib.h"

#include <cstring>
#include <new>

#include "platform/file_reader.h"

namespace {

// Little-endian reads from the file's header bytes.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool kvrCDib::Create(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
  Release();
  width_ = width;
  height_ = height;
  bitCount_ = bitCount;
  stride_ = 0;
  // The sizes are kept even when a check below fails; the block then stays released.
  bytesPerPixel_ = (bitCount + 7) / 8;
  if (bitCount != 8 && bitCount != 24) return false;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  // Rows are padded to a multiple of 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16
  // bytes.
  stride_ = ((width * bitCount + 31) / 32) * 4;
  const std::size_t headerBytes = kInfoHeaderSize + (bitCount == 8 ? kPaletteSize : 0);
  const std::size_t pixelBytes = static_cast<std::size_t>(height) * static_cast<std::size_t>(stride_);
  // Value-initialised, so palette and pixels start as zero; nothrow turns a failed allocation into
  // a false return.
  memory_.reset(new (std::nothrow) std::uint8_t[headerBytes + pixelBytes]());
  if (!memory_) return false;
  header_ = reinterpret_cast<BitmapInfoHeader*>(memory_.get());
  bits_ = memory_.get() + headerBytes;
  *header_ = BitmapInfoHeader{};
  header_->size = kInfoHeaderSize;
  header_->width = width;
  header_->height = height;
  header_->planes = 1;
  header_->bitCount = static_cast<std::uint16_t>(bitCount);
  header_->compression = kRgb;
  header_->sizeImage = static_cast<std::uint32_t>(pixelBytes);
  return true;
}

void kvrCDib::Release() {
  memory_.reset();
  header_ = nullptr;
  bits_ = nullptr;
}

bool kvrCDib::LoadBmp(const std::string& path) {
  Release();
  plat::FileReader file(path);
  const std::int64_t fileSize = file.Size();
  if (fileSize < 0) return false;

  std::uint8_t fileHeader[14];
  std::uint8_t info[kInfoHeaderSize];
  if (file.Read(0, fileHeader, sizeof fileHeader) != sizeof fileHeader) return false;
  // The file must begin with the bytes "BM".
  if (U16(fileHeader) != 0x4D42) return false;
  if (file.Read(sizeof fileHeader, info, sizeof info) != sizeof info) return false;
  const std::uint32_t headerSize = U32(info);
  const auto width = static_cast<std::int32_t>(U32(info + 4));
  const auto height = static_cast<std::int32_t>(U32(info + 8));
  const std::uint16_t bitCount = U16(info + 14);
  const std::uint32_t compression = U32(info + 16);
  const std::uint32_t colours = U32(info + 32);

  // Only what the rows below are read as: an uncompressed bottom-up bitmap with
  // at least the 40-byte header and, for 8 bits, a whole 256-entry palette.
  if (headerSize < static_cast<std::uint32_t>(kInfoHeaderSize) ||
      headerSize > static_cast<std::uint32_t>(fileSize))
    return false;
  if (compression != kRgb) return false;
  if (bitCount == 8 ? (colours != 0 && colours != 256) : colours != 0) return false;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  if (bitCount != 8 && bitCount != 24) return false;

  // The palette follows the info header at its declared size, so any header bytes past 40 are
  // skipped.
  const std::int64_t paletteOffset = 14 + static_cast<std::int64_t>(headerSize);
  const std::int64_t pixelOffset = paletteOffset + (bitCount == 8 ? kPaletteSize : 0);
  const std::int64_t stride = ((static_cast<std::int64_t>(width) * bitCount + 31) / 32) * 4;
  const std::int64_t rowBytes = static_cast<std::int64_t>(width) * ((bitCount + 7) / 8);
  // The last row needs only its pixel bytes, not its padding: width 3 at 8 bits and height 2 give
  // stride 4, so pixelOffset + 4 + 3 bytes.
  if (pixelOffset + (height - 1) * stride + rowBytes > fileSize) return false;

  if (!Create(width, height, bitCount)) return false;
  bool ok = true;
  if (bitCount == 8)
    ok = file.Read(paletteOffset, GetPalette(), kPaletteSize) == static_cast<std::size_t>(kPaletteSize);
  std::int64_t at = pixelOffset;
  // File rows run bottom-up, so the first row read is y = height - 1.
  for (std::int32_t y = height - 1; ok && y >= 0; --y, at += stride) {
    ok = file.Read(at, PixelAddress(0, y), static_cast<std::size_t>(rowBytes)) ==
         static_cast<std::size_t>(rowBytes);
  }
  // A short read leaves no half-loaded bitmap.
  if (!ok) Release();
  return ok;
}
