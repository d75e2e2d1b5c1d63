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

const char kAsideMark[] = ".unread";
// What a copy holds in memory at a time.
constexpr std::size_t kCopyPiece = 1u << 16;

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

std::string AsideNameFor(const std::string& path, bool& held) {
  plat::FileSystem& fs = plat::GetFiles();
  const FileLook look = LookAtFile(path);
  held = false;
  for (int n = 1; n < 1000; ++n) {
    std::string aside = path + kAsideMark + (n == 1 ? std::string() : std::to_string(n));
    if (!fs.Exists(aside)) return aside;
    // A file kept once (by a start that was stopped before its save) is not kept
    // twice. Only a file of the same size is read to tell.
    if (look.kind != FileLook::Kind::Bytes) continue;
    std::int64_t size = -1;
    std::FILE* f = OpenSized(aside, size);
    if (!f) continue;
    const bool same = size == look.size && LookOfOpen(f, size) == look;
    std::fclose(f);
    if (same) {
      held = true;
      return aside;
    }
  }
  return {};
}

bool KeepAside(const std::string& path, const std::string& aside, bool mayLink) {
  plat::FileSystem& fs = plat::GetFiles();
  if (mayLink && fs.Link(path, aside)) return true;
  std::FILE* from = fs.Open(path, "rb");
  // A FIFO, or a file this user may not read, holds nothing to copy.
  if (!from) return !mayLink && fs.Link(path, aside);
  const bool kept = !fs.Exists(aside) && plat::WriteFileAtomically(aside, [from](std::FILE* to) {
    std::vector<std::uint8_t> piece(kCopyPiece);
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), from)) > 0;)
      if (std::fwrite(piece.data(), 1, n, to) != n) return false;
    return !std::ferror(from);
  });
  std::fclose(from);
  return kept;
}

void RemoveLeftCopies(const std::string& path) {
  plat::RemoveLeftTemporaries(path);
  plat::RemoveLeftTemporaries(path + kAsideMark, true);
}
