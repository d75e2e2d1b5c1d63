#include "game/carddata/file_part.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/files.h"

bool ReadFilePart(const std::string& path, std::int64_t offset, std::size_t maxBytes,
                  std::vector<std::uint8_t>& out, std::int64_t* fileSize) {
  out.clear();
  std::FILE* f = plat::GetFiles().Open(path, "rb");
  if (!f) return false;
  std::int64_t size = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (fileSize) *fileSize = size < 0 ? 0 : size;
  if (offset >= 0 && offset < size && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0) {
    out.resize(maxBytes);
    out.resize(std::fread(out.data(), 1, maxBytes, f));
  }
  std::fclose(f);
  return true;
}

namespace {

// FNV-1a: cheap, and a copy of the game has no adversary among its own files.
constexpr std::uint64_t kDigestStart = 0xcbf29ce484222325u;
std::uint64_t Digest(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3u;
  return h;
}

// Opens a regular file for reading at its start, with its size (-1 when it
// cannot be told).
std::FILE* OpenSized(const std::string& path, std::int64_t& size) {
  std::FILE* f = plat::GetFiles().Open(path, "rb");
  if (!f) return nullptr;
  size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size >= 0 && std::fseek(f, 0, SEEK_SET) != 0) size = -1;
  return f;
}

// The look of a file opened by OpenSized. Nothing past the cap is read, even of
// a file that grows meanwhile.
FileLook LookOfOpen(std::FILE* f, std::int64_t size) {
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
  std::uint8_t buf[8192];
  for (std::size_t n; look.size <= static_cast<std::int64_t>(kPlayerFileCap) &&
                      (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    look.digest = Digest(look.digest, buf, n);
    look.size += static_cast<std::int64_t>(n);
  }
  if (look.size > static_cast<std::int64_t>(kPlayerFileCap))
    look = FileLook{FileLook::Kind::TooLarge, look.size};
  if (std::ferror(f)) look = FileLook{FileLook::Kind::Unreadable};
  return look;
}

}  // namespace

FileLook LookAtFile(const std::string& path) {
  plat::FileSystem& fs = plat::GetFiles();
  // A FIFO, folder or device is not opened for reading, and so is unreadable.
  std::int64_t size = -1;
  std::FILE* f = OpenSized(path, size);
  if (!f) {
    FileLook look;
    look.kind = fs.Exists(path) ? FileLook::Kind::Unreadable : FileLook::Kind::Absent;
    return look;
  }
  const FileLook look = LookOfOpen(f, size);
  std::fclose(f);
  return look;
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
