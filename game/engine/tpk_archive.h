#pragma once
// The .tpk image archives: a 12-byte header, then numbered 32-bit images.
#include <cstdint>
#include <memory>
#include <string>

class kvrCDib;

// One decoded image: pixels in A8R8G8B8, rows top to bottom.
class TpkImage {
 public:
  TpkImage() = default;
  TpkImage(const TpkImage&) = delete;
  TpkImage& operator=(const TpkImage&) = delete;

  bool SetPixels(const std::uint32_t* source, std::int32_t width, std::int32_t height, std::int32_t count);
  void FreePixels();
  bool CopyFrom(const TpkImage& other);
  // From a 24-bit bitmap; pixels of the key colour become transparent black.
  bool FromDib(kvrCDib& dib, std::uint32_t key, std::uint8_t alpha);

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t count = 0;
  std::unique_ptr<std::uint32_t[]> pixels;
};

struct TpkHeader {
  std::uint8_t version = 0;
  std::uint8_t reserved[3] = {};
  std::uint32_t imageCount = 0;
  std::uint32_t reserved2 = 0;
};

class TpkArchive {
 public:
  static constexpr std::uint8_t kVersion = 1;
  static constexpr std::uint8_t kImageTag = 0x88;
  static constexpr std::int32_t kMaxSide = 512;
  static constexpr std::size_t kHeaderSize = 12;
  static constexpr std::size_t kRecordHeaderSize = 16;
  // Every image goes through one scratch buffer of this many bytes.
  static constexpr std::size_t kScratchBytes = 1 << 20;

  TpkArchive() = default;
  ~TpkArchive() { Clear(); }
  TpkArchive(const TpkArchive&) = delete;
  TpkArchive& operator=(const TpkArchive&) = delete;

  bool ReadTpkFile(const std::string& path);
  void Clear();
  // Null for an index at or beyond the image count.
  TpkImage* GetImage(std::uint32_t i);
  std::uint32_t GetImageCount() const { return header_.imageCount; }
  bool IsLoaded() const { return loaded_; }

 private:
  TpkHeader header_;
  std::unique_ptr<TpkImage[]> images_;
  bool loaded_ = false;
};
