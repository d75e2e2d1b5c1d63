/*
 * Reads a .tpk archive into an array of TpkImage records, and builds TpkImage pixels from copies
 * or from 24-bit bitmaps. ReadTpkFile checks the header, then reads each record header and its
 * pixel words through one scratch buffer and copies them into the image with SetPixels. The
 * archive commits the image array, the header and loaded_ only after every record has been read,
 * so a failed read leaves it cleared.
 */
#include "game/engine/tpk_archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "config/error_caption.h"
#include "game/engine/dib.h"
#include "platform/dialog/message_box.h"
#include "platform/file_reader.h"

// Pixel words are read straight from the file into the scratch buffer, so only a little-endian
// host gets them in file order.
static_assert(std::endian::native == std::endian::little, "archive pixels are read as little-endian words");

namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool TpkImage::SetPixels(const std::uint32_t* source, std::int32_t w, std::int32_t h, std::int32_t n) {
  // The sizes are kept even when the pixels cannot be set.
  width = w;
  height = h;
  count = n;
  FreePixels();
  if (n < 0 || (n > 0 && !source)) return false;
  if (n == 0) return true;  // an empty image holds no pixel array
  pixels.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)]);
  if (!pixels) return false;
  std::memcpy(pixels.get(), source, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
  return true;
}

void TpkImage::FreePixels() { pixels.reset(); }

bool TpkImage::CopyFrom(const TpkImage& other) {
  return SetPixels(other.pixels.get(), other.width, other.height, other.count);
}

bool TpkImage::FromDib(kvrCDib& dib, std::uint32_t key, std::uint8_t alpha) {
  FreePixels();
  width = dib.GetWidth();
  height = dib.GetHeight();
  // count is set before the depth check, so a refused bitmap still reports its size.
  count = width * height;
  // Only a 24-bit bitmap has the three bytes per pixel read below.
  if (dib.GetBitCount() != 24 || !dib.GetBits()) return false;
  pixels.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(count)]);
  if (!pixels) {
    plat::ShowMessageBox("!ERROR! メモリの確保に失敗しました！", kErrorCaption);
    return false;
  }
  const std::uint32_t k0 = key & 0xFF, k1 = (key >> 8) & 0xFF, k2 = (key >> 16) & 0xFF;
  std::uint32_t* out = pixels.get();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = dib.PixelAddress(0, y);
    // Each pixel is three bytes; PixelAddress gives each row's start, so any row padding is
    // skipped.
    for (std::int32_t x = 0; x < width; ++x, src += 3) {
      // The three bytes are matched against the key's bytes from low to high and are packed in
      // that same order, from bits 16-23 down to bits 0-7.
      const std::uint32_t b0 = src[0], b1 = src[1], b2 = src[2];
      *out++ = (b0 == k0 && b1 == k1 && b2 == k2)
                   ? 0u
                   : static_cast<std::uint32_t>(alpha) << 24 | b0 << 16 | b1 << 8 | b2;
    }
  }
  return true;
}

void TpkArchive::Clear() {
  images_.reset();
  header_ = TpkHeader{};
  loaded_ = false;
}

TpkImage* TpkArchive::GetImage(std::uint32_t i) {
  return images_ && i < header_.imageCount ? &images_[i] : nullptr;
}

bool TpkArchive::ReadTpkFile(const std::string& path) {
  Clear();
  plat::FileReader file(path);
  const std::int64_t fileSize = file.Size();
  if (fileSize < 0) return false;

  std::uint8_t head[kHeaderSize];
  // Header bytes: 0 version, 1-3 reserved, 4-7 image count, 8-11 reserved, little-endian.
  if (file.Read(0, head, kHeaderSize) != kHeaderSize) return false;
  TpkHeader header;
  header.version = head[0];
  std::memcpy(header.reserved, head + 1, 3);
  header.imageCount = ReadU32(head + 4);
  header.reserved2 = ReadU32(head + 8);
  if (header.imageCount == 0 || header.version != kVersion) return false;
  // The smallest record is its header alone (an image of no pixels): a count
  // the file cannot hold is refused before anything is allocated for it.
  const auto rest = static_cast<std::uint64_t>(fileSize) - kHeaderSize;
  // A file with 160 bytes after the header can hold at most 10 records of 16 bytes.
  if (header.imageCount > rest / kRecordHeaderSize) return false;

  // No record can hold more pixels than the file has bytes after the header.
  const std::size_t scratchWords = static_cast<std::size_t>(std::min<std::uint64_t>(kScratchBytes, rest) / 4);
  std::unique_ptr<std::uint32_t[]> scratch(new (std::nothrow) std::uint32_t[scratchWords + 1]);
  std::unique_ptr<TpkImage[]> images(new (std::nothrow) TpkImage[header.imageCount]);
  if (!scratch || !images) return false;

  std::int64_t at = kHeaderSize;
  for (std::uint32_t i = 0; i < header.imageCount; ++i) {
    std::uint8_t rec[kRecordHeaderSize];
    if (file.Read(at, rec, kRecordHeaderSize) != kRecordHeaderSize) return false;
    at += kRecordHeaderSize;
    // Record header: byte 0 tag, 4-7 width, 8-11 height, 12-15 pixel count; the pixel words follow
    // it.
    const std::uint32_t width = ReadU32(rec + 4), height = ReadU32(rec + 8), count = ReadU32(rec + 12);
    if (rec[0] != kImageTag) return false;
    // With both sides at most 512 the product cannot wrap, and the largest image, 512 by 512
    // words, is exactly the 1 MiB of kScratchBytes.
    if (width > kMaxSide || height > kMaxSide || count != width * height) return false;
    const std::size_t bytes = static_cast<std::size_t>(count) * 4;
    if (count > scratchWords) return false;  // more pixels than the file holds
    if (file.Read(at, scratch.get(), bytes) != bytes) return false;
    at += static_cast<std::int64_t>(bytes);
    if (!images[i].SetPixels(scratch.get(), static_cast<std::int32_t>(width),
                             static_cast<std::int32_t>(height), static_cast<std::int32_t>(count)))
      return false;
  }
  header_ = header;
  images_ = std::move(images);
  loaded_ = true;
  return true;
}
