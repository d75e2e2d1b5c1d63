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

std::string SetFileAside(const std::string& path) {
  plat::FileSystem& fs = plat::GetFiles();
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = path + ".unread" + (n == 1 ? std::string() : std::to_string(n));
    if (fs.Exists(aside)) continue;
    return fs.Rename(path, aside) ? aside : std::string();
  }
  return {};
}
