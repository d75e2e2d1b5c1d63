/*
 * Fills a platform texture surface with 32-bit texels from an archive image or from a 24- or 8-bit
 * bitmap. Each builder releases the old surface, sizes a new one through SurfaceSizeFrom1 or
 * SurfaceSizeFrom2, locks it through SurfaceLock and copies rows with Row, so the surface pitch
 * rather than the image width steps between rows. On any failure the builder releases the surface,
 * so a texture holds either a complete image or none.
 */
#include "game/engine/texture.h"

#include <cstring>

#include "game/engine/dib.h"
#include "game/engine/direct_graphics.h"
#include "game/engine/log_file.h"
#include "game/engine/tpk_archive.h"

namespace {

// The pitch is in bytes and may exceed the width times four, hence the byte arithmetic before the
// cast.
std::uint32_t* Row(const plat::LockedRect& r, std::int32_t y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(r.bits) +
                                          static_cast<std::ptrdiff_t>(y) * r.pitch);
}

// Unlocks the surface on every way out of a builder.
struct SurfaceLock {
  plat::Texture* texture = nullptr;
  plat::LockedRect rect;
  bool Lock(const std::shared_ptr<plat::Texture>& t) {
    if (!t || !t->Lock(rect)) return false;
    texture = t.get();
    return true;
  }
  ~SurfaceLock() {
    if (texture) texture->Unlock();
  }
};

}  // namespace

std::int32_t kvrCTexture::SurfaceSizeFrom1(std::int32_t imageSize) {
  // Smallest power of two not below imageSize, stopped at kMaxSurface: 300 gives 512, 600 also
  // gives 512, and 0 or 1 gives 1.
  std::int32_t s = 1;
  while (s < imageSize && s < kMaxSurface) s *= 2;
  return s;
}

std::int32_t kvrCTexture::SurfaceSizeFrom2(std::int32_t imageSize) {
  // Sizes past kMaxSurface come back unchanged (700 stays 700); others round up to a power of two
  // of at least 2, so 1 gives 2 and 100 gives 128.
  if (imageSize > kMaxSurface) return imageSize;
  std::int32_t s = 2;
  while (s < imageSize) s *= 2;
  return s;
}

bool kvrCTexture::CreateSurface(kvrCDirectGraphics* holder, std::int32_t imageWidth, std::int32_t imageHeight,
                                std::int32_t textureWidth, std::int32_t textureHeight) {
  Release();
  // The sizes are stored even when no surface can be made.
  imageWidth_ = imageWidth;
  imageHeight_ = imageHeight;
  textureWidth_ = textureWidth;
  textureHeight_ = textureHeight;
  plat::Device* device = holder ? holder->GetDevice() : nullptr;
  if (!device) return false;
  texture_ = device->CreateTexture(textureWidth, textureHeight);
  return texture_ != nullptr;
}

bool kvrCTexture::CreateTextureFromTPK(kvrCDirectGraphics* holder, const TpkImage& image) {
  const std::int32_t w = image.width, h = image.height;
  bool ok = false;
  if (!CreateSurface(holder, w, h, SurfaceSizeFrom1(w), SurfaceSizeFrom1(h))) {
    LogEntry("テクスチャの作成に失敗!");
  } else if (w < 0 || h < 0 || w > kMaxSurface || h > kMaxSurface) {
    // Larger images would not fit the surface: refused rather than cut.
  } else {
    // An image of no pixels leaves its surface clear.
    SurfaceLock lock;
    if (!lock.Lock(texture_)) {
      LogEntry("サーフェイスの取得に失敗!");
    } else if (w * h > 0 && (!image.pixels || image.count < w * h)) {
      LogEntry("ERROR!! -kvrCTexture::CreateTextureFromTPK [data][bit]の値がNULLです。");
    } else {
      // Image rows are packed w words apart; each one is copied into the surface row of the same
      // y.
      for (std::int32_t y = 0; y < h && w > 0; ++y)
        std::memcpy(Row(lock.rect, y), image.pixels.get() + static_cast<std::ptrdiff_t>(y) * w,
                    static_cast<std::size_t>(w) * 4);
      ok = true;
    }
  }
  if (!ok) {
    Release();
    LogEntry("!-ERROR-! CreateTextureFromTPK.");
  }
  return ok;
}

bool kvrCTexture::FromBitmap(kvrCDirectGraphics* holder, kvrCDib& bitmap, std::uint32_t key,
                             std::uint8_t alpha, KeyRule rule) {
  const bool only24 = rule == KeyRule::Only24Bit;
  const char* rowError = only24 ? "ERROR!! -kvrCTexture::CreateTextureFromBMP [data][bit]の値がNULLです。"
                                : "ERROR!! -kvrCTexture::LoadTexture [data][bit]の値がNULLです。";
  const char* failure = only24 ? "!-ERROR-! CreateTextureFromBMP." : "!-ERROR-! LoadTexture.";
  const std::int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight(), bits = bitmap.GetBitCount();
  bool ok = false;
  // Only the 24-bit rule refuses other depths, and it does so before any surface is made.
  if (only24 && bits != 24) {
    Release();
  } else if (CreateSurface(holder, w, h, only24 ? SurfaceSizeFrom1(w) : SurfaceSizeFrom2(w),
                           only24 ? SurfaceSizeFrom1(h) : SurfaceSizeFrom2(h)) &&
             !(only24 && (w > kMaxSurface || h > kMaxSurface))) {
    SurfaceLock lock;
    if (lock.Lock(texture_)) {
      const RgbQuad* palette = bitmap.GetPalette();
      const bool readable = bitmap.GetBits() && (bits == 24 || (bits == 8 && palette));
      if (!readable) {
        LogEntry(rowError);
      } else {
        // The key's low byte is red: a key of 0x00FF00FF matches red 255, green 0, blue 255.
        const std::uint32_t kr = key & 0xFF, kg = (key >> 8) & 0xFF, kb = (key >> 16) & 0xFF;
        for (std::int32_t y = 0; y < h; ++y) {
          const std::uint8_t* src = bitmap.PixelAddress(0, y);
          std::uint32_t* dst = Row(lock.rect, y);
          for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t b, g, r;
            if (bits == 24) {
              // 24-bit pixels store blue, green, red in that order; 8-bit pixels index the
              // palette.
              b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
            } else {
              const RgbQuad& q = palette[src[x]];
              b = q.blue, g = q.green, r = q.red;
            }
            // A key match becomes texel 0 whatever alpha is given; other pixels are packed as
            // alpha, red, green, blue from the top byte down.
            dst[x] = (r == kr && g == kg && b == kb)
                         ? 0u
                         : static_cast<std::uint32_t>(alpha) << 24 | r << 16 | g << 8 | b;
          }
        }
        ok = true;
      }
    }
  }
  if (!ok) {
    Release();
    LogEntry(failure);
  }
  return ok;
}

bool kvrCTexture::LoadTexture(kvrCDirectGraphics* holder, kvrCDib& bitmap, std::uint32_t key,
                              std::uint8_t alpha) {
  return FromBitmap(holder, bitmap, key, alpha, KeyRule::AnyBitmap);
}

bool kvrCTexture::CreateTextureFromBMP(kvrCDirectGraphics* holder, kvrCDib& bitmap, std::uint32_t key,
                                       std::uint8_t alpha) {
  return FromBitmap(holder, bitmap, key, alpha, KeyRule::Only24Bit);
}

bool kvrCTexture::LoadTextureFromFile(kvrCDirectGraphics* holder, const std::string& path, std::uint32_t key,
                                      std::uint8_t alpha) {
  // Released first, so a file that cannot be read leaves no texture behind.
  Release();
  kvrCDib bitmap;
  if (!bitmap.LoadBmp(path)) {
    LogEntry("!-ERROR-! LoadTexture(DIB)", path);
    return false;
  }
  LogEntry(">Complete LoadTexture(DIB)", path);
  return LoadTexture(holder, bitmap, key, alpha);
}
