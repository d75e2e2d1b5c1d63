#include "game/carddata/file_part.h"

#include <cstdio>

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

}  // namespace

FileLook LookAtFile(const std::string& path) {
  plat::FileSystem& fs = plat::GetFiles();
  FileLook look;
  // A FIFO, folder or device is not opened for reading, and so is unreadable.
  std::FILE* f = fs.Open(path, "rb");
  if (!f) {
    look.kind = fs.Exists(path) ? FileLook::Kind::Unreadable : FileLook::Kind::Absent;
    return look;
  }
  look.kind = FileLook::Kind::Bytes;
  look.digest = kDigestStart;
  std::uint8_t buf[8192];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    look.digest = Digest(look.digest, buf, n);
    look.size += static_cast<std::int64_t>(n);
  }
  if (std::ferror(f)) look = FileLook{FileLook::Kind::Unreadable};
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

std::string AsideNameFor(const std::string& path, bool& held) {
  plat::FileSystem& fs = plat::GetFiles();
  const FileLook look = LookAtFile(path);
  held = false;
  for (int n = 1; n < 1000; ++n) {
    std::string aside = path + ".unread" + (n == 1 ? std::string() : std::to_string(n));
    if (!fs.Exists(aside)) return aside;
    // A file kept once (by a start that was stopped before its save) is not kept twice.
    if (look.kind == FileLook::Kind::Bytes && LookAtFile(aside) == look) {
      held = true;
      return aside;
    }
  }
  return {};
}

bool KeepAside(const std::string& path, const std::string& aside) {
  plat::FileSystem& fs = plat::GetFiles();
  if (fs.Link(path, aside)) return true;
  std::vector<std::uint8_t> bytes;
  if (fs.Exists(aside) || !plat::ReadWholeFile(path, bytes)) return false;
  return plat::WriteFileAtomically(aside, bytes);
}
