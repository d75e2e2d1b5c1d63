/*
 * Checks plat::FileReader and plat::ReadWholeFile, first on real files in a temporary folder, then
 * on ToldSizes streams. Each case runs over a table of rows, so every read form sees the same
 * offsets, caps and paths. ToldSizes is installed through plat::ScopedFiles, which routes file
 * opens to its Open. That lets a test make the size reported by a seek to the end differ from the
 * bytes that are really there, and count how many bytes were read.
 */
#include "platform/file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

// Turns expected text into the byte vector that the vector form of Read fills, so the two compare
// directly.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(FileReader, ReadsFromAnOffsetUpToTheCap) {
  kvrtest::TempFolder dir;
  kvrtest::WriteFileBytes("a.dat", "abcdef");
  const struct {
    std::int64_t offset;
    std::size_t cap;
    bool read;
    const char* bytes;
  } rows[] = {
      {.offset = 0, .cap = 3, .read = true, .bytes = "abc"},
      {.offset = 2, .cap = 10, .read = true, .bytes = "cdef"},
      {.offset = 0, .cap = 6, .read = true, .bytes = "abcdef"},
      {.offset = 5, .cap = 0, .read = true, .bytes = ""},
      {.offset = 6, .cap = 4, .read = true, .bytes = ""},
      {.offset = 100, .cap = 4, .read = true, .bytes = ""},
      {.offset = -1, .cap = 4, .read = false, .bytes = ""},
  };
  plat::FileReader file("a.dat");
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Size(), 6);
  // Out of order, as readers of records do.
  for (const auto& r : rows) {
    // Starts as the single byte 9, so a read that leaves the vector untouched fails the comparison
    // even for an expected empty result.
    std::vector<std::uint8_t> out{9};
    EXPECT_EQ(file.Read(r.offset, r.cap, out), r.read) << r.offset << "+" << r.cap;
    EXPECT_EQ(out, Bytes(r.bytes)) << r.offset << "+" << r.cap;
    char buf[8] = {};
    // The pointer form returns a count and is capped at the buffer's 8 bytes: for offset 2, cap
    // 10, it asks for 8 and gets 4, "cdef".
    const std::size_t n = file.Read(r.offset, buf, std::min<std::size_t>(r.cap, sizeof buf));
    EXPECT_EQ(std::string(buf, n), r.bytes) << r.offset << "+" << r.cap;
  }
}

TEST(FileReader, WhatCannotBeOpenedHasNoSizeAndNoBytes) {
  kvrtest::TempFolder dir;
  kvrtest::WriteFileBytes("read-only.dat", "abcdefghij");
  ASSERT_EQ(::chmod("read-only.dat", 0444), 0);
  const bool root = ::access("read-only.dat", W_OK) == 0;  // root writes any file
  const struct {
    const char* path;
    const char* mode;
    bool opens;
  } rows[] = {{"missing.dat", "rb", false},
              {"read-only.dat", "rb", true},
              {"read-only.dat", "r+b", root},
              {".", "rb", false}};
  for (const auto& r : rows) {
    plat::FileReader file(r.path, r.mode);
    EXPECT_EQ(file.IsOpen(), r.opens) << r.path << " " << r.mode;
    // Size is -1 for any reader that did not open, and the real 10 bytes otherwise.
    EXPECT_EQ(file.Size(), r.opens ? 10 : -1) << r.path << " " << r.mode;
    std::vector<std::uint8_t> out{9};
    // From a 10-byte file a 4-byte read yields exactly 4 bytes, and a failed read leaves the
    // vector empty rather than holding the 9.
    EXPECT_EQ(file.Read(0, 4, out), r.opens) << r.path << " " << r.mode;
    EXPECT_EQ(out.size(), r.opens ? 4u : 0u) << r.path << " " << r.mode;
  }
  plat::FileReader none = plat::FileReader::OfNativePath("./missing.dat");
  EXPECT_FALSE(none.IsOpen());
  plat::FileReader native = plat::FileReader::OfNativePath("./read-only.dat");
  EXPECT_EQ(native.Size(), 10);
}

TEST(FileReader, WholeFileOnlyWithinTheCap) {
  kvrtest::TempFolder dir;
  kvrtest::WriteFileBytes("empty.dat", "");
  kvrtest::WriteFileBytes("six.dat", "abcdef");
  const struct {
    const char* path;
    std::size_t cap;
    bool read;
  } rows[] = {
      {"empty.dat", 0, true}, {"six.dat", 6, true},  {"six.dat", 1000, true},
      {"six.dat", 5, false},  {"six.dat", 0, false}, {"missing.dat", 10, false},
  };
  for (const auto& r : rows) {
    std::vector<std::uint8_t> out{9};
    // Succeeds only when the whole file fits the cap: six.dat passes with 6 or 1000, fails with 5
    // or 0, while empty.dat passes even with cap 0.
    EXPECT_EQ(plat::ReadWholeFile(r.path, r.cap, out), r.read) << r.path << " " << r.cap;
    EXPECT_EQ(out, r.read ? Bytes(kvrtest::ReadFileBytes(r.path)) : std::vector<std::uint8_t>{})
        << r.path << " " << r.cap;
  }
}

// Streams whose end is told by a seek as the test wants, and whose reads are counted: a
// file that grew since its size was told, and one far past any cap.
class ToldSizes : public plat::FileSystem {
 public:
  std::string bytes;
  long long toldSize = 0;
  std::size_t bytesRead = 0;

  // Path and mode are ignored. The stream reads from bytes, and the position at_ is reset on each
  // open and shared by every stream this object gives out.
  std::FILE* Open(std::string_view, const char*) override {
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buf, std::size_t size) -> ssize_t {
      auto* self = static_cast<ToldSizes*>(c);
      // Reads end at the real end of bytes, whatever toldSize claims.
      const std::size_t n =
          self->at_ < self->bytes.size() ? std::min(size, self->bytes.size() - self->at_) : 0;
      self->bytes.copy(buf, n, self->at_);
      self->at_ += n;
      self->bytesRead += n;
      return static_cast<ssize_t>(n);
    };
    io.seek = [](void* c, off64_t* offset, int whence) -> int {
      auto* self = static_cast<ToldSizes*>(c);
      // A seek from the end counts from toldSize, not bytes.size(), so the size a reader learns
      // this way is toldSize.
      const long long base = whence == SEEK_SET ? 0 : whence == SEEK_END ? self->toldSize : self->at_;
      // Refuses a position before the start, as a real stream would.
      if (base + *offset < 0) return -1;
      self->at_ = static_cast<std::size_t>(base + *offset);
      *offset = static_cast<off64_t>(self->at_);
      return 0;
    };
    at_ = 0;
    return ::fopencookie(this, "rb", io);
  }
  bool MakeFolder(std::string_view) override { return false; }
  bool Rename(std::string_view, std::string_view) override { return false; }
  bool Remove(std::string_view) override { return false; }
  bool Exists(std::string_view) override { return true; }
  std::string CurrentFolder() override { return "/"; }
  bool SetCurrentFolder(std::string_view) override { return false; }

 private:
  std::size_t at_ = 0;
};

TEST(FileReader, AFileThatGrewSinceItsSizeWasToldIsNotWhole) {
  ToldSizes files;
  plat::ScopedFiles use(&files);
  files.bytes = "abcdefgh";
  files.toldSize = 5;
  std::vector<std::uint8_t> out;
  // Told 5 bytes but 8 are there, so reading the whole file sees more than the size promised and
  // fails, leaving out empty.
  EXPECT_FALSE(plat::ReadWholeFile("a.dat", 100, out));
  EXPECT_TRUE(out.empty());
  // A part is read up to its cap, past what the size said.
  plat::FileReader file("a.dat");
  EXPECT_EQ(file.Size(), 5);
  // The read goes on until the stream itself ends: 7 bytes from offset 1, two past the told size
  // of 5.
  ASSERT_TRUE(file.Read(1, 100, out));
  EXPECT_EQ(out, Bytes("bcdefgh"));
}

TEST(FileReader, AFilePastTheCapIsRefusedUnread) {
  ToldSizes files;
  plat::ScopedFiles use(&files);
  files.bytes = std::string(1000, 'x');
  // A told size of 2^40 is far over the 2^20 cap, so the refusal comes from the size alone and
  // bytesRead stays 0.
  files.toldSize = 1ll << 40;
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(plat::ReadWholeFile("a.dat", 1u << 20, out));
  EXPECT_EQ(files.bytesRead, 0u);
  // A part of it is read without the rest.
  plat::FileReader file("a.dat");
  ASSERT_TRUE(file.Read(0, 4, out));
  EXPECT_EQ(out, Bytes("xxxx"));
}

}  // namespace
