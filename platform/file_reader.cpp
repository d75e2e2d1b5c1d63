#include "platform/file_reader.h"

#include <sys/types.h>

#include <algorithm>
#include <limits>

#include "platform/files.h"

namespace plat {

namespace {
// Past what the size said, a file that grows is read on in pieces of this size.
constexpr std::size_t kPiece = 64u << 10;
}  // namespace

FileReader::FileReader(std::FILE* f) : file_(f) {
  if (!f) return;
  // The size is where the end is; a stream that cannot seek has none.
  if (::fseeko(f, 0, SEEK_END) != 0) return;
  const off_t end = ::ftello(f);
  if (end < 0 || ::fseeko(f, 0, SEEK_SET) != 0) return;
  size_ = end;
  at_ = 0;
}

FileReader::FileReader(std::string_view gamePath, const char* mode)
    : FileReader(GetFiles().Open(gamePath, mode)) {}

FileReader FileReader::OfNativePath(const std::string& nativePath) {
  return FileReader(OpenRegularFile(nativePath, "rb"));
}

bool FileReader::Seek(std::int64_t offset) {
  if (!file_ || offset < 0) return false;
  if (offset == at_) return true;
  at_ = -1;
  if (::fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  at_ = offset;
  return true;
}

std::size_t FileReader::Read(std::int64_t offset, void* into, std::size_t size) {
  if (size == 0 || !Seek(offset)) return 0;
  std::clearerr(file_.get());
  const std::size_t n = std::fread(into, 1, size, file_.get());
  at_ = std::ferror(file_.get()) ? -1 : at_ + static_cast<std::int64_t>(n);
  return n;
}

bool FileReader::Read(std::int64_t offset, std::size_t cap, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!Seek(offset)) return false;
  // What the size says is left and a byte more, to see a file that grew since, at once.
  std::size_t piece = kPiece;
  if (size_ > offset)
    piece = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size_ - offset),
                                                             std::numeric_limits<std::size_t>::max() - 1)) +
            1;
  while (out.size() < cap) {
    const std::size_t have = out.size(), want = std::min(cap - have, piece);
    out.resize(have + want);
    const std::size_t n = Read(offset + static_cast<std::int64_t>(have), out.data() + have, want);
    out.resize(have + n);
    if (n < want) return !std::ferror(file_.get());
    piece = kPiece;
  }
  return true;
}

bool ReadWholeFile(std::string_view gamePath, std::size_t cap, std::vector<std::uint8_t>& out) {
  out.clear();
  FileReader file(gamePath);
  const std::int64_t size = file.Size();
  if (size < 0 || static_cast<std::uint64_t>(size) > cap) return false;
  // One byte more than it said tells a file that grew since.
  const auto whole = static_cast<std::size_t>(size);
  if (!file.Read(0, whole + 1, out) || out.size() != whole) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace plat
