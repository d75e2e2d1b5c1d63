/*
 * Implements FileSystem with POSIX calls on the native path NativePath maps each game path to. It
 * also provides the helpers built on GetFiles(). FileReplacement writes a temporary beside the
 * target, flushes it and fsyncs it, then puts it in place by rename, no-replace rename or
 * exchange, and syncs the folder afterwards. The temporary names follow
 * "<path>.<pid>.<n>[-<mark>].tmp". TemporarySuffix recognises them when LeftTemporaries scans a
 * folder for cleanup. FolderLock holds a flock on a folder's descriptor for its lifetime.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/paths.h"

namespace plat {

template <>
FileSystem& ServiceSlot<FileSystem>::Default() {
  return LastingDefault<PosixFileSystem>();
}

File OpenRegularFile(const std::string& nativePath, const char* mode) {
  // Without O_NONBLOCK, opening a FIFO waits until something writes to it.
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return File();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // If fstat itself failed, st is still zeroed, so the error is EINVAL. errno is set after
    // close, which may change it.
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = error;
    return File();
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK is cleared once the file is known to be regular, so the stream reads normally. The
  // fd is closed on any failure here; after fdopen succeeds, the FILE owns it.
  std::FILE* f = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, mode) : nullptr;
  if (!f) ::close(fd);
  return File(f);
}

File PosixFileSystem::Open(std::string_view gamePath, const char* mode) {
  const std::string path = NativePath(gamePath);
  // "r"/"rb" go through the regular-file check; "r+b" or any write mode is a plain fopen.
  const bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
  return reading ? OpenRegularFile(path, mode) : File(std::fopen(path.c_str(), mode));
}

bool PosixFileSystem::MakeFolder(std::string_view gamePath) {
  const std::string p = NativePath(gamePath);
  if (::mkdir(p.c_str(), 0755) == 0) return true;
  struct stat st {};
  // errno is read before stat can change it. An existing name counts only when it is a folder, so
  // a regular file of that name gives false.
  return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool PosixFileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
  // renameat2 fails with EEXIST when `to` exists, and fails on file systems without
  // RENAME_NOREPLACE.
  return ::renameat2(AT_FDCWD, NativePath(from).c_str(), AT_FDCWD, NativePath(to).c_str(),
                     RENAME_NOREPLACE) == 0;
}

bool PosixFileSystem::Exchange(std::string_view a, std::string_view b) {
  return ::renameat2(AT_FDCWD, NativePath(a).c_str(), AT_FDCWD, NativePath(b).c_str(), RENAME_EXCHANGE) == 0;
}

bool PosixFileSystem::SyncFolderOf(std::string_view gamePath) {
  std::filesystem::path folder = std::filesystem::path(NativePath(gamePath)).parent_path();
  // A bare file name has no parent, which means the current folder.
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool PosixFileSystem::Link(std::string_view existing, std::string_view newName) {
  return ::link(NativePath(existing).c_str(), NativePath(newName).c_str()) == 0;
}

int PosixFileSystem::LockFolder(std::string_view gamePath) {
  const int fd = ::open(NativePath(gamePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int r;
  do {
    r = ::flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  // The descriptor is the lock; closing it (FolderLock's destructor) releases it.
  if (r == 0) return fd;
  ::close(fd);
  return -1;
}

bool PosixFileSystem::Remove(std::string_view gamePath) {
  return std::remove(NativePath(gamePath).c_str()) == 0;
}

bool PosixFileSystem::Exists(std::string_view gamePath) {
  struct stat st {};
  // lstat does not follow a link, so a link to nothing still counts as existing.
  return ::lstat(NativePath(gamePath).c_str(), &st) == 0;
}

bool PosixFileSystem::IsRegularFile(std::string_view gamePath) {
  struct stat st {};
  return ::stat(NativePath(gamePath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PosixFileSystem::SameFile(std::string_view a, std::string_view b) {
  struct stat sa {
  }, sb{};
  // lstat compares links themselves, not what they point to.
  return ::lstat(NativePath(a).c_str(), &sa) == 0 && ::lstat(NativePath(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string PosixFileSystem::CurrentFolder() {
  char buf[4096];
  // A path longer than the buffer makes getcwd fail, giving an empty string.
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool PosixFileSystem::SetCurrentFolder(std::string_view gamePath) {
  return ::chdir(NativePath(gamePath).c_str()) == 0;
}

namespace {

// "<path>.<process id>.<n>.tmp": no other process makes the same name, and n keeps
// two writes of this process apart.
std::string TemporaryName(std::string_view gamePath) {
  // One counter shared by every FileReplacement in the process; atomic so threads get distinct
  // numbers.
  static std::atomic<unsigned> next{0};
  // E.g. "cfg.ini" in process 4321, first write: "cfg.ini.4321.0.tmp".
  return std::string(gamePath) + "." + std::to_string(::getpid()) + "." + std::to_string(next++) + ".tmp";
}

// The part TemporaryName adds, ".<digits>.<digits>.tmp", or with a mark
// ".<digits>.<digits>-<mark>.tmp": false for any other, else true with the mark.
bool TemporarySuffix(std::string_view s, std::string* mark) {
  // Consumes the leading digits of s; true when there was at least one.
  auto digits = [&s]() {
    std::size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    s.remove_prefix(n);
    return n > 0;
  };
  auto take = [&s](std::string_view part) {
    if (!s.starts_with(part)) return false;
    s.remove_prefix(part.size());
    return true;
  };
  // For ".4321.0.tmp" this takes ".", "4321", "." and "0", leaving ".tmp".
  if (!take(".") || !digits() || !take(".") || !digits()) return false;
  mark->clear();
  if (take("-")) {
    const std::size_t end = s.find(".tmp");
    // For ".4321.0-ab12.tmp" the remainder after "-" is "ab12.tmp", end is 4 and the mark is
    // "ab12"; "-.tmp" (end 0) is rejected as an empty mark.
    if (end == 0 || end == std::string_view::npos) return false;
    *mark = s.substr(0, end);
    if (mark->find_first_not_of("0123456789abcdef-") != std::string::npos) return false;
    s.remove_prefix(end);
  }
  // Anything after ".tmp" rejects the name.
  return take(".tmp") && s.empty();
}

// Every temporary name beside `gamePath`, with its mark (empty for none).
std::vector<MarkedTemporary> LeftTemporaries(std::string_view gamePath) {
  const std::filesystem::path target(NativePath(gamePath));
  const std::string base = target.filename().string();
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::vector<MarkedTemporary> left;
  std::string mark;
  // Any directory error, including a missing folder, ends the scan with what was found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The prefix alone is not enough: for base "cfg.ini", "cfg.ini2.1.0.tmp" leaves "2.1.0.tmp",
    // which fails the leading ".". Each result is built on gamePath, so it stays a game path.
    if (name.starts_with(base) && TemporarySuffix(std::string_view(name).substr(base.size()), &mark))
      left.push_back({std::string(gamePath) + name.substr(base.size()), mark});
  }
  return left;
}

}  // namespace

void RemoveLeftTemporaries(std::string_view gamePath) {
  for (const MarkedTemporary& tmp : LeftTemporaries(gamePath))
    if (tmp.mark.empty()) static_cast<void>(GetFiles().Remove(tmp.path));
}

std::vector<MarkedTemporary> LeftMarkedTemporaries(std::string_view gamePath) {
  std::vector<MarkedTemporary> left = LeftTemporaries(gamePath);
  std::erase_if(left, [](const MarkedTemporary& tmp) { return tmp.mark.empty(); });
  return left;
}

bool WriteFileAtomically(std::string_view gamePath, const void* data, std::size_t size) {
  FileReplacement next(gamePath);
  // If Commit fails, the replacement's destructor removes the written temporary.
  return next.Write(data, size) && next.Commit();
}

FileReplacement::FileReplacement(std::string_view gamePath)
    : fs_(GetFiles()), path_(gamePath), temporary_(TemporaryName(gamePath)) {}

FileReplacement::~FileReplacement() {
  if (written_ && !committed_) static_cast<void>(fs_.Remove(temporary_));
}

bool FileReplacement::Write(const void* data, std::size_t size) {
  // A file of that name was left by a process that is gone (its id is ours now).
  File f = fs_.Open(temporary_, "wbx");
  // A leftover of that name is removed and the open retried once.
  if (!f && fs_.Exists(temporary_) && fs_.Remove(temporary_)) f = fs_.Open(temporary_, "wbx");
  if (!f) return false;
  // Nothing is written for zero bytes, so `data` is not used.
  bool ok = size == 0 || std::fwrite(data, 1, size, f.Stream()) == size;
  // Each step is called before `&& ok`, so flush, fsync and close all run even after an earlier
  // failure.
  ok = std::fflush(f.Stream()) == 0 && ok;
  ok = ::fsync(::fileno(f.Stream())) == 0 && ok;
  ok = f.Close() && ok;
  written_ = true;
  if (!ok) {
    static_cast<void>(fs_.Remove(temporary_));
    // After a failed write the temporary is gone, and Commit, Mark and the others refuse.
    written_ = false;
  }
  return ok;
}

// The folder is synced after each rename, so that a later step (a journal's line,
// another file's name) never reaches the disk before this one.
bool FileReplacement::Commit() {
  // Without a successful Write nothing is renamed, and this returns false.
  committed_ = written_ && fs_.Rename(temporary_, path_);
  return Synced();
}

bool FileReplacement::CommitNoReplace() { return CommitNoReplaceAs(path_); }

bool FileReplacement::CommitNoReplaceAs(std::string_view other) {
  committed_ = written_ && fs_.RenameNoReplace(temporary_, other);
  return Synced();
}

bool FileReplacement::Mark(std::string_view mark) {
  if (!written_ || committed_) return false;
  // Swaps the trailing ".tmp" (4 characters): "cfg.ini.4321.0.tmp" with mark "ab" becomes
  // "cfg.ini.4321.0-ab.tmp"; marking again with "cd" gives the mark "ab-cd".
  std::string marked = temporary_.substr(0, temporary_.size() - 4) + "-" + std::string(mark) + ".tmp";
  if (!fs_.RenameNoReplace(temporary_, marked)) return false;
  (void)fs_.SyncFolderOf(path_);
  // The destructor and later commits now act on the marked name.
  temporary_ = std::move(marked);
  return true;
}

bool FileReplacement::ExchangeWithFile() {
  // Once exchanged, committed_ keeps the destructor from removing the temporary, which now holds
  // the old file.
  committed_ = written_ && fs_.Exchange(temporary_, path_);
  return Synced();
}

bool FileReplacement::Synced() {
  // A folder that cannot be synced still holds the new name.
  if (committed_) (void)fs_.SyncFolderOf(path_);
  return committed_;
}

// fd_ is -1 when LockFolder fails, so Held() is false and the destructor closes nothing.
FolderLock::FolderLock(std::string_view gamePath) : fd_(GetFiles().LockFolder(gamePath)) {}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat
