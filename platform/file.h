#pragma once
// An open file, closed with its handle: what the file system hands out, so no caller
// holds or closes a stream of its own. Stand-ins for tests build theirs here too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace plat {

class File {
 public:
  File() = default;
  // Takes the stream, which it closes.
  explicit File(std::FILE* stream) : stream_(stream) {}
  File(File&&) noexcept = default;
  File& operator=(File&&) noexcept = default;

  explicit operator bool() const { return stream_ != nullptr; }
  std::FILE* Stream() const { return stream_.get(); }
  // False when what was written could not be flushed; the handle is empty after.
  [[nodiscard]] bool Close();

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> stream_;
};

// What a stand-in's file does when it is read: its bytes and its seeks.
class FileStream {
 public:
  virtual ~FileStream() = default;
  // Up to `size` bytes into `into`: the count, 0 at the end, -1 on an error.
  virtual std::int64_t Read(std::uint8_t* into, std::size_t size) = 0;
  // Moves to `offset` from the start, the position or the end (SEEK_SET, SEEK_CUR,
  // SEEK_END): the new position, or -1.
  virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
};

// A file read through `stream`, which it owns.
File StreamFile(std::unique_ptr<FileStream> stream);
// A file that reads the caller's bytes, which must outlive it.
File MemoryFile(const std::vector<std::uint8_t>& bytes);

}  // namespace plat
