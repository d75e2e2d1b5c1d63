/*
 * Wraps stdio streams in File handles. Close releases the handle first, so it is empty whatever
 * fclose returns. StreamFile turns a FileStream into a glibc cookie stream whose callbacks forward
 * to it. MemoryFile reads the caller's bytes in place.
 */
#include "platform/file.h"

#include <sys/types.h>

namespace plat {

bool File::Close() {
  std::FILE* f = stream_.release();
  // An empty handle returns false without calling fclose.
  return f && std::fclose(f) == 0;
}

File StreamFile(std::unique_ptr<FileStream> stream) {
  cookie_io_functions_t io{};
  io.read = [](void* c, char* buf, std::size_t size) -> ssize_t {
    return static_cast<ssize_t>(
        static_cast<FileStream*>(c)->Read(reinterpret_cast<std::uint8_t*>(buf), size));
  };
  io.seek = [](void* c, off64_t* offset, int whence) -> int {
    const std::int64_t at = static_cast<FileStream*>(c)->Seek(*offset, whence);
    // A negative position from the FileStream is reported to stdio as a failed seek; otherwise the
    // new position is written back through `offset`.
    if (at < 0) return -1;
    *offset = at;
    return 0;
  };
  io.close = [](void* c) -> int {
    // The stream closes by deleting the FileStream, so the FILE owns it once fopencookie succeeds.
    delete static_cast<FileStream*>(c);
    return 0;
  };
  FileStream* raw = stream.get();
  std::FILE* f = ::fopencookie(raw, "rb", io);
  // Released only on success; if fopencookie fails, the unique_ptr still deletes the stream.
  if (f) static_cast<void>(stream.release());
  return File(f);
}

File MemoryFile(const std::vector<std::uint8_t>& bytes) {
  // A stream of no bytes cannot be made in memory.
  if (bytes.empty()) return File(std::fopen("/dev/null", "rb"));
  // The "rb" mode only reads the buffer, so the const_cast'd bytes are not written.
  return File(::fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb"));
}

}  // namespace plat
