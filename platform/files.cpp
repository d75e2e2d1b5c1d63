#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace plat {

template <>
FileSystem& ServiceSlot<FileSystem>::Default() {
  static PosixFileSystem files;
  return files;
}

std::FILE* PosixFileSystem::Open(std::string_view gamePath, const char* mode) {
  return std::fopen(NativePath(gamePath).c_str(), mode);
}

bool PosixFileSystem::MakeFolder(std::string_view gamePath) {
  const std::string p = NativePath(gamePath);
  if (::mkdir(p.c_str(), 0755) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool PosixFileSystem::Remove(std::string_view gamePath) {
  return std::remove(NativePath(gamePath).c_str()) == 0;
}

bool PosixFileSystem::Exists(std::string_view gamePath) {
  struct stat st {};
  return ::stat(NativePath(gamePath).c_str(), &st) == 0;
}

std::string PosixFileSystem::CurrentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool PosixFileSystem::SetCurrentFolder(std::string_view gamePath) {
  return ::chdir(NativePath(gamePath).c_str()) == 0;
}

bool ReadWholeFile(std::string_view gamePath, std::vector<std::uint8_t>& out) {
  out.clear();
  std::FILE* f = GetFiles().Open(gamePath, "rb");
  if (!f) return false;
  std::uint8_t buf[8192];
  bool ok = true;
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    out.insert(out.end(), buf, buf + n);
    if (n < sizeof buf) {
      ok = !std::ferror(f);
      break;
    }
  }
  std::fclose(f);
  return ok;
}

bool WriteFileAtomically(std::string_view gamePath, const void* data, std::size_t size) {
  FileSystem& fs = GetFiles();
  const std::string tmp = std::string(gamePath) + ".tmp";
  std::FILE* f = fs.Open(tmp, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = fs.Rename(tmp, gamePath);
  if (!ok) fs.Remove(tmp);
  return ok;
}

}  // namespace plat
