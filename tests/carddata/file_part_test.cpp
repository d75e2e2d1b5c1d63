// The look of a player file at the cap: what is read of it, even when it grows
// between the size being taken and the bytes being read.
#include "game/carddata/file_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/files.h"

namespace {

// Every file opened is one whose size was told as `told` and that then grew by `grow`
// bytes, as if another program wrote on while the game looked.
class GrowsWhenOpened : public plat::PosixFileSystem {
 public:
  std::size_t told = 0, grow = 0;
  plat::File Open(std::string_view, const char*) override {
    return plat::StreamFile(std::make_unique<Grown>(told, told + grow));
  }

 private:
  class Grown final : public plat::FileStream {
   public:
    Grown(std::size_t told, std::size_t size) : told_(static_cast<std::int64_t>(told)), bytes_(size, 'a') {}
    std::int64_t Read(std::uint8_t* into, std::size_t size) override {
      const std::size_t at = static_cast<std::size_t>(at_);
      const std::size_t n = at < bytes_.size() ? std::min(size, bytes_.size() - at) : 0;
      std::memcpy(into, bytes_.data() + at, n);
      at_ += static_cast<std::int64_t>(n);
      return static_cast<std::int64_t>(n);
    }
    // The end is where it was when the size was told.
    std::int64_t Seek(std::int64_t offset, int whence) override {
      at_ = offset + (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? at_ : told_);
      return at_;
    }

   private:
    std::int64_t told_, at_ = 0;
    std::vector<std::uint8_t> bytes_;
  };
};

TEST(LookAtFile, ReadsNothingPastTheCapButTheByteThatTellsTheFileGrew) {
  constexpr std::size_t kCap = kPlayerFileCap;
  using Kind = FileLook::Kind;
  const struct Row {
    std::size_t size, grow;
    Kind kind;
    std::int64_t lookSize;  // for a file past the cap, the bytes it was seen to hold
  } rows[] = {
      {kCap - 1, 0, Kind::Bytes, kCap - 1},
      {kCap, 0, Kind::Bytes, kCap},
      {kCap + 1, 0, Kind::TooLarge, kCap + 1},
      // Grown past the cap meanwhile: read up to one byte past it, no more.
      {kCap - 1, 1, Kind::Bytes, kCap},
      {kCap - 1, 2, Kind::TooLarge, kCap + 1},
      {kCap, 1, Kind::TooLarge, kCap + 1},
      {kCap, 8192, Kind::TooLarge, kCap + 1},
      {kCap - 100, 20000, Kind::TooLarge, kCap + 1},
      // Past the cap when opened: told by its size, and none of it read.
      {kCap + 1, 8192, Kind::TooLarge, kCap + 1},
  };
  GrowsWhenOpened disk;
  plat::ScopedFiles use(&disk);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.size) + " bytes growing by " + std::to_string(r.grow));
    disk.told = r.size;
    disk.grow = r.grow;
    const FileLook look = LookAtFile("p.dat");
    EXPECT_EQ(look.kind, r.kind);
    EXPECT_EQ(look.size, r.lookSize);
    if (r.kind == Kind::Bytes) {
      EXPECT_EQ(look, LookOfBytes(std::vector<std::uint8_t>(static_cast<std::size_t>(r.lookSize), 'a')));
    }
  }
}

}  // namespace
