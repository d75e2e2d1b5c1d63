#pragma once
// Files and folders on the game's '\'-separated paths, relative to the current folder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/service.h"

namespace plat {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // fopen on the mapped path; an empty handle on failure. Reading ("r", "rb") opens
  // only a regular file, as OpenRegularFile does.
  virtual File Open(std::string_view gamePath, const char* mode) = 0;
  // True when the folder exists afterwards.
  [[nodiscard]] virtual bool MakeFolder(std::string_view gamePath) = 0;
  // Replaces `to` with `from` in one step.
  [[nodiscard]] virtual bool Rename(std::string_view from, std::string_view to) = 0;
  // Renames `from` to `to` only while `to` does not exist, in one step. False when
  // `to` exists, and on a file system that cannot refuse to replace.
  [[nodiscard]] virtual bool RenameNoReplace(std::string_view from, std::string_view to) {
    (void)from, (void)to;
    return false;
  }
  // Swaps what the two names hold, in one step; both must exist. False on a file
  // system without the swap.
  [[nodiscard]] virtual bool Exchange(std::string_view a, std::string_view b) {
    (void)a, (void)b;
    return false;
  }
  // Flushes the folder holding `gamePath` to disk, so that the names made,
  // moved or removed in it so far survive a power cut in that order.
  [[nodiscard]] virtual bool SyncFolderOf(std::string_view gamePath) {
    (void)gamePath;
    return true;
  }
  // Gives the file `existing` the second name `newName`, which must not exist.
  // False on a file system without hard links.
  [[nodiscard]] virtual bool Link(std::string_view existing, std::string_view newName) {
    (void)existing, (void)newName;
    return false;
  }
  // An open descriptor of the folder holding an exclusive advisory lock on it,
  // waited for while another holder has it; -1 where it cannot be locked.
  virtual int LockFolder(std::string_view gamePath) {
    (void)gamePath;
    return -1;
  }
  [[nodiscard]] virtual bool Remove(std::string_view gamePath) = 0;
  // True when the name is taken, by anything: a symbolic link to nothing too.
  virtual bool Exists(std::string_view gamePath) = 0;
  // True when the name holds a regular file (a symbolic link is followed); false
  // for a folder, a FIFO or a device, and where it cannot be told.
  virtual bool IsRegularFile(std::string_view gamePath) {
    (void)gamePath;
    return false;
  }
  // True when both names are one file: the same device and inode.
  virtual bool SameFile(std::string_view a, std::string_view b) {
    (void)a, (void)b;
    return false;
  }
  virtual std::string CurrentFolder() = 0;
  [[nodiscard]] virtual bool SetCurrentFolder(std::string_view gamePath) = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  File Open(std::string_view gamePath, const char* mode) override;
  [[nodiscard]] bool MakeFolder(std::string_view gamePath) override;
  [[nodiscard]] bool Rename(std::string_view from, std::string_view to) override;
  [[nodiscard]] bool RenameNoReplace(std::string_view from, std::string_view to) override;
  [[nodiscard]] bool Exchange(std::string_view a, std::string_view b) override;
  [[nodiscard]] bool SyncFolderOf(std::string_view gamePath) override;
  [[nodiscard]] bool Link(std::string_view existing, std::string_view newName) override;
  int LockFolder(std::string_view gamePath) override;
  [[nodiscard]] bool Remove(std::string_view gamePath) override;
  bool Exists(std::string_view gamePath) override;
  bool IsRegularFile(std::string_view gamePath) override;
  bool SameFile(std::string_view a, std::string_view b) override;
  std::string CurrentFolder() override;
  [[nodiscard]] bool SetCurrentFolder(std::string_view gamePath) override;
};

template <>
FileSystem& ServiceSlot<FileSystem>::Default();

// Opens a native path for reading only when it names a regular file: a FIFO, a
// folder or a device is refused at once (an empty handle, errno EISDIR for a
// folder, EINVAL otherwise), where fopen would wait for a writer or hand back a
// stream that is no file.
File OpenRegularFile(const std::string& nativePath, const char* mode);

inline FileSystem& GetFiles() { return ServiceSlot<FileSystem>::Get(); }
using ScopedFiles = ScopedService<FileSystem>;

// Writes the bytes to a temporary file beside the target, flushes it to disk and
// renames it over the target, so a crash leaves either the old or the new file.
// The temporary name is this process's own, so two copies of the game writing
// the same file never truncate or move each other's half-written file.
[[nodiscard]] bool WriteFileAtomically(std::string_view gamePath, const void* data, std::size_t size);
[[nodiscard]] inline bool WriteFileAtomically(std::string_view gamePath,
                                              const std::vector<std::uint8_t>& bytes) {
  return WriteFileAtomically(gamePath, bytes.data(), bytes.size());
}

// A new version of a file, written whole under a temporary name beside it and put
// in place by Commit in one step; until then the file is as it was. What is done
// between the two (keeping the old file under a second name) is the caller's.
// The temporary name is "<path>.<process id>.<n>.tmp", or once marked
// "<path>.<process id>.<n>-<mark>.tmp".
class FileReplacement {
 public:
  explicit FileReplacement(std::string_view gamePath);
  // Removes the temporary file unless it was put in place or swapped with the file.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Writes the new bytes, flushed to disk; false when any step fails.
  [[nodiscard]] bool Write(const void* data, std::size_t size);
  // Renames the written file over the old one, and syncs the folder.
  [[nodiscard]] bool Commit();
  // Puts the written file in place only while nothing has the name.
  [[nodiscard]] bool CommitNoReplace();
  // Puts the written file at `other`, a name beside the file, only while nothing
  // has that name; the file itself is left as it is.
  [[nodiscard]] bool CommitNoReplaceAs(std::string_view other);
  // Gives the written file a temporary name that carries `mark` (digits, 'a' to
  // 'f' and '-'), which RemoveLeftTemporaries leaves for its caller to judge; false,
  // and the name as it was, where it cannot be given without replacing.
  [[nodiscard]] bool Mark(std::string_view mark);
  // Swaps the written file with the file in one step, and syncs the folder. Then
  // the temporary name holds what the file held, and is the caller's to remove.
  [[nodiscard]] bool ExchangeWithFile();
  const std::string& Temporary() const { return temporary_; }

 private:
  bool Synced();

  FileSystem& fs_;
  std::string path_, temporary_;
  bool written_ = false, committed_ = false;
};

// Removes the temporary files WriteFileAtomically left beside `gamePath` when a
// process was stopped while writing it; no other file is touched, nor a marked
// temporary. Only while no other process may be writing that file, e.g. under
// its folder's lock.
void RemoveLeftTemporaries(std::string_view gamePath);

// The marked temporaries (FileReplacement::Mark) left beside `gamePath`, with their marks.
struct MarkedTemporary {
  std::string path, mark;
};
std::vector<MarkedTemporary> LeftMarkedTemporaries(std::string_view gamePath);

// An advisory lock on a folder, held while the object lives; a second holder, in
// this process or another, waits until the first is gone. Where the folder cannot
// be locked (missing, or a file system without locks) nothing is held or waited for.
class FolderLock {
 public:
  explicit FolderLock(std::string_view gamePath);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace plat
