#include "game/carddata/file_part.h"

#include <algorithm>
#include <string_view>

#include "platform/file_reader.h"
#include "platform/files.h"

bool ReadFilePart(const std::string& path, std::int64_t offset, std::size_t maxBytes,
                  std::vector<std::uint8_t>& out, std::int64_t* fileSize) {
  out.clear();
  plat::FileReader file(path);
  if (!file.IsOpen()) return false;
  const std::int64_t size = file.Size();
  if (fileSize) *fileSize = size < 0 ? 0 : size;
  // A read that fails part way keeps the bytes before it, as a short file would.
  if (offset >= 0 && offset < size) static_cast<void>(file.Read(offset, maxBytes, out));
  return true;
}

namespace {

// FNV-1a: cheap, and a copy of the game has no adversary among its own files.
constexpr std::uint64_t kDigestStart = 0xcbf29ce484222325u;
std::uint64_t Digest(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3u;
  return h;
}

// The look of an open file. Nothing past the cap is read, even of a file that
// grows meanwhile, but the one byte that tells it grew past the cap.
FileLook LookOfOpen(plat::FileReader& file) {
  const std::int64_t size = file.Size();
  FileLook look;
  if (size < 0) {
    look.kind = FileLook::Kind::Unreadable;
    return look;
  }
  look.kind = FileLook::Kind::TooLarge;
  look.size = size;
  if (size > static_cast<std::int64_t>(kPlayerFileCap)) return look;
  look.kind = FileLook::Kind::Bytes;
  look.size = 0;
  look.digest = kDigestStart;
  std::vector<std::uint8_t> piece;
  while (look.size <= static_cast<std::int64_t>(kPlayerFileCap)) {
    const std::size_t want =
        std::min<std::size_t>(8192, kPlayerFileCap + 1 - static_cast<std::size_t>(look.size));
    if (!file.Read(look.size, want, piece)) return FileLook{FileLook::Kind::Unreadable};
    if (piece.empty()) break;
    look.digest = Digest(look.digest, piece.data(), piece.size());
    look.size += static_cast<std::int64_t>(piece.size());
  }
  if (look.size > static_cast<std::int64_t>(kPlayerFileCap))
    look = FileLook{FileLook::Kind::TooLarge, look.size};
  return look;
}

}  // namespace

FileLook LookAtFile(const std::string& path) {
  plat::FileSystem& fs = plat::GetFiles();
  // A FIFO, folder or device is not opened for reading, and so is unreadable.
  plat::FileReader file(path);
  if (!file.IsOpen()) {
    FileLook look;
    look.kind = fs.Exists(path) ? FileLook::Kind::Unreadable : FileLook::Kind::Absent;
    return look;
  }
  return LookOfOpen(file);
}

FileLook LookOfBytes(const std::vector<std::uint8_t>& bytes) {
  FileLook look;
  look.kind = FileLook::Kind::Bytes;
  look.size = static_cast<std::int64_t>(bytes.size());
  look.digest = Digest(kDigestStart, bytes.data(), bytes.size());
  return look;
}

namespace {
std::string AsideName(const std::string& path, int n) {
  return path + kAsideMark + (n == 1 ? std::string() : std::to_string(n));
}
}  // namespace

std::string AsideNameFor(const std::string& path) {
  plat::FileSystem& fs = plat::GetFiles();
  for (int n = 1; n <= kKeptNames; ++n)
    if (std::string aside = AsideName(path, n); !fs.Exists(aside)) return aside;
  return {};
}

std::string KeptFileOf(const std::string& aside) {
  const std::size_t mark = aside.rfind(kAsideMark);
  if (mark == std::string::npos || mark == 0) return {};
  const std::string_view number = std::string_view(aside).substr(mark + sizeof kAsideMark - 1);
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  return aside.substr(0, mark);
}

std::vector<std::string> TakenAsideNames(const std::string& path) {
  plat::FileSystem& fs = plat::GetFiles();
  std::vector<std::string> taken;
  for (int n = 1; n <= kKeptNames; ++n) {
    std::string aside = AsideName(path, n);
    if (!fs.Exists(aside)) break;
    taken.push_back(std::move(aside));
  }
  return taken;
}
