#pragma once
// The one reader of files: a file's size, and its bytes from an offset up to a cap, over a
// handle it closes. Every reader of the game's files goes through it, so none reads more
// than its caller allows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class FileReader {
 public:
  FileReader() = default;
  // Opens through GetFiles(): for "rb", a regular file only, as OpenRegularFile does;
  // "r+b" opens only a file that may be written too.
  explicit FileReader(std::string_view gamePath, const char* mode = "rb");
  // A regular file at a native path, outside the game's paths.
  static FileReader OfNativePath(const std::string& nativePath);
  FileReader(FileReader&&) noexcept = default;
  FileReader& operator=(FileReader&&) noexcept = default;

  bool IsOpen() const { return file_ != nullptr; }
  // The size when it was opened; -1 when it cannot be told.
  std::int64_t Size() const { return size_; }
  // Up to `cap` bytes from `offset`, fewer at the end of the file. False on a read error,
  // with the bytes read before it; false and none when the offset cannot be reached.
  [[nodiscard]] bool Read(std::int64_t offset, std::size_t cap, std::vector<std::uint8_t>& out);
  // Up to `size` bytes from `offset` into `into`: the count read, short only at the end of
  // the file or on an error.
  [[nodiscard]] std::size_t Read(std::int64_t offset, void* into, std::size_t size);

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  explicit FileReader(std::FILE* f);
  bool Seek(std::int64_t offset);

  std::unique_ptr<std::FILE, Close> file_;
  std::int64_t size_ = -1;
  std::int64_t at_ = -1;  // where the stream stands; -1 when not known
};

// The whole file, when its size is told and it holds no more than `cap` bytes; false,
// without reading it, for a larger one, and for one whose size changed while it was read.
[[nodiscard]] bool ReadWholeFile(std::string_view gamePath, std::size_t cap, std::vector<std::uint8_t>& out);

}  // namespace plat
