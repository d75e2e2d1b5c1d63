#pragma once
// The one texture object of the game: an A8R8G8B8 surface of power-of-two size (a bitmap
// past 512 keeps its own) whose top-left holds the image; every texel outside it is transparent black.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/texture.h"

class kvrCDirectGraphics;
class kvrCDib;
class TpkImage;

class kvrCTexture {
 public:
  // The archive and 24-bit builders make surfaces no larger than this.
  static constexpr std::int32_t kMaxSurface = 512;

  kvrCTexture() = default;
  ~kvrCTexture() { Release(); }
  kvrCTexture(const kvrCTexture&) = delete;
  kvrCTexture& operator=(const kvrCTexture&) = delete;

  void Release() { texture_.reset(); }

  const std::shared_ptr<plat::Texture>& GetTexture() const { return texture_; }
  std::int32_t GetImageWidth() const { return imageWidth_; }
  std::int32_t GetImageHeight() const { return imageHeight_; }
  std::int32_t GetTextureWidth() const { return textureWidth_; }
  std::int32_t GetTextureHeight() const { return textureHeight_; }

  // Colour key: red in bits 0-7, green 8-15, blue 16-23; matching pixels become texel 0.
  bool LoadTexture(kvrCDirectGraphics* holder, kvrCDib& bitmap, std::uint32_t key, std::uint8_t alpha);
  bool LoadTextureFromFile(kvrCDirectGraphics* holder, const std::string& path, std::uint32_t key,
                           std::uint8_t alpha);
  bool CreateTextureFromBMP(kvrCDirectGraphics* holder, kvrCDib& bitmap, std::uint32_t key,
                            std::uint8_t alpha);
  bool CreateTextureFromTPK(kvrCDirectGraphics* holder, const TpkImage& image);

  // Releases, stores the four sizes and makes a cleared surface; false when none can be made.
  bool CreateSurface(kvrCDirectGraphics* holder, std::int32_t imageWidth, std::int32_t imageHeight,
                     std::int32_t textureWidth, std::int32_t textureHeight);

  // Surface sizes: from 1 (archives, 24-bit bitmaps; capped at 512) or from 2 (bitmaps;
  // larger sizes kept as they are).
  static std::int32_t SurfaceSizeFrom1(std::int32_t imageSize);
  static std::int32_t SurfaceSizeFrom2(std::int32_t imageSize);

 private:
  enum class KeyRule { AnyBitmap, Only24Bit };
  bool FromBitmap(kvrCDirectGraphics* holder, kvrCDib& bitmap, std::uint32_t key, std::uint8_t alpha,
                  KeyRule rule);

  std::shared_ptr<plat::Texture> texture_;
  std::int32_t imageWidth_ = 0;
  std::int32_t imageHeight_ = 0;
  std::int32_t textureWidth_ = 0;
  std::int32_t textureHeight_ = 0;
};
