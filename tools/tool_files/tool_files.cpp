/*
 * Makes chains of folders and writes files only when their bytes differ, both through the platform
 * file layer.
 */
#include "tools/tool_files/tool_files.h"

#include <cstring>

#include "platform/file_reader.h"
#include "platform/files.h"

namespace toolfiles {

bool MakeFolders(std::string_view path) {
  plat::FileSystem& files = plat::GetFiles();
  // The search starts past index 0, so a leading slash is not taken as a folder, and doubled
  // slashes are skipped. For "a/b/" the loop makes "a" and then "a/b", and the trailing slash ends
  // the work there.
  for (std::size_t at = path.find('/', 1); at != std::string_view::npos; at = path.find('/', at + 1)) {
    if (path[at - 1] != '/' && !files.MakeFolder(path.substr(0, at))) return false;
  }
  return path.empty() || path.back() == '/' || files.MakeFolder(path);
}

bool WriteIfChanged(std::string_view path, const void* data, std::size_t size, bool* written) {
  if (written) *written = false;
  std::vector<std::uint8_t> old;
  // A file of another size differs, so none longer is read.
  if (plat::ReadWholeFile(path, size, old) && old.size() == size &&
      (size == 0 || std::memcmp(old.data(), data, size) == 0))
    return true;
  if (!plat::WriteFileAtomically(path, data, size)) return false;
  if (written) *written = true;
  return true;
}

}  // namespace toolfiles
