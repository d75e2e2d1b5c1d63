#pragma once
// The disk of the player-file tests: the real one, through a seam whose steps a
// test can refuse, act around or end the process at, and the few paths and box
// lines those tests look at.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace kvrtest {

inline std::string Read(const std::string& p);

// A file that gives its first bytes and then fails, as a disk with a bad block.
class FailsPartWay final : public plat::FileStream {
 public:
  explicit FailsPartWay(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Read(std::uint8_t* into, std::size_t size) override {
    if (at_ >= kGood) return -1;
    const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(kGood - at_));
    std::copy_n(bytes_.begin() + at_, n, into);
    at_ += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
  }
  std::int64_t Seek(std::int64_t offset, int whence) override {
    const auto size = static_cast<std::int64_t>(bytes_.size());
    const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? at_ : size;
    if (base + offset < 0) return -1;
    return at_ = base + offset;
  }

 private:
  static constexpr std::int64_t kGood = 4;
  std::string bytes_;
  std::int64_t at_ = 0;
};

// The disk with steps a test can refuse or act at: `before` and `after` run
// around every step with its name and paths.
class Seam : public plat::PosixFileSystem {
 public:
  bool links = true, lock = true, exchange = true, noReplace = true;
  // Files whose names start so cannot be made.
  std::string refuseWrites;
  // The next `readsRefused` reads of files whose names start so are refused (EIO,
  // EMFILE), or with `readsFailPartWay` fail after the first bytes.
  std::string refuseReads;
  int readsRefused = 0;
  bool readsFailPartWay = false;
  std::vector<std::string> steps;
  std::function<void(const std::string&, std::string_view, std::string_view)> before, after;
  // Around every step, a sync too: false before it, true after.
  std::function<void(bool)> around;

  // Asked first at every call, the looks ("exists", "same") and the folder's
  // ("mkdir", "lock") too: Refuse fails the call (errno EIO) and leaves the disk
  // as it is; Last takes it as the last step of a process that ends there, after
  // which no call changes the disk: a file opened for writing at it is left as
  // the open made it, and every later call that would change the disk fails.
  enum class Go { Do, Refuse, Last };
  std::function<Go(const std::string& step, std::string_view a, std::string_view b)> gate;
  bool ended = false;
  // False: a sync is a step as before, but nothing is flushed; no test here cuts the power.
  bool flushes = true;

  plat::File Open(std::string_view p, const char* mode) override {
    const std::string step = mode[0] == 'r' ? "read" : "write";
    const Go go = Gate(step, p, {}, step == "write");
    Before(step, p);
    const bool refused = step == "write" && !refuseWrites.empty() && p.starts_with(refuseWrites);
    const bool unread =
        step == "read" && readsRefused > 0 && !refuseReads.empty() && p.starts_with(refuseReads);
    readsRefused -= unread ? 1 : 0;
    plat::File f = refused || go == Go::Refuse || (unread && !readsFailPartWay)
                       ? Failed<plat::File>()
                       : PosixFileSystem::Open(p, mode);
    if (unread && f) f = plat::StreamFile(std::make_unique<FailsPartWay>(Read(std::string(p))));
    After(step, p);
    End(go);
    if (go == Go::Last && step == "write") f = plat::File();
    return f;
  }
  bool Rename(std::string_view a, std::string_view b) override {
    return Step("rename", a, b, [&] { return PosixFileSystem::Rename(a, b); });
  }
  bool RenameNoReplace(std::string_view a, std::string_view b) override {
    return Step("noreplace", a, b,
                [&] { return noReplace ? PosixFileSystem::RenameNoReplace(a, b) : Lacks(EINVAL); });
  }
  bool Exchange(std::string_view a, std::string_view b) override {
    return Step("exchange", a, b, [&] { return exchange ? PosixFileSystem::Exchange(a, b) : Lacks(EINVAL); });
  }
  bool Link(std::string_view a, std::string_view b) override {
    return Step("link", a, b, [&] { return links ? PosixFileSystem::Link(a, b) : Lacks(EPERM); });
  }
  bool Remove(std::string_view p) override {
    return Step("remove", p, {}, [&] { return PosixFileSystem::Remove(p); });
  }
  bool SyncFolderOf(std::string_view p) override {
    const Go go = Gate("sync", p, {}, false);
    steps.push_back("sync " + std::string(p));
    if (around) around(false);
    const bool ok = go == Go::Refuse ? Failed<bool>() : !flushes || PosixFileSystem::SyncFolderOf(p);
    if (around) around(true);
    End(go);
    return ok;
  }
  bool MakeFolder(std::string_view p) override {
    const Go go = Gate("mkdir", p, {});
    const bool ok = go != Go::Refuse ? PosixFileSystem::MakeFolder(p) : Failed<bool>();
    End(go);
    return ok;
  }
  int LockFolder(std::string_view p) override {
    const Go go = Gate("lock", p, {}, false);
    const int fd = lock && go != Go::Refuse ? PosixFileSystem::LockFolder(p) : -1;
    End(go);
    return fd;
  }
  bool Exists(std::string_view p) override {
    End(Gate("exists", p, {}, false));
    return PosixFileSystem::Exists(p);
  }
  bool SameFile(std::string_view a, std::string_view b) override {
    End(Gate("same", a, b, false));
    return PosixFileSystem::SameFile(a, b);
  }

 private:
  // After the last step a call that would change the disk is refused; a look is not.
  Go Gate(const std::string& step, std::string_view a, std::string_view b, bool changes = true) {
    if (ended) return changes ? Go::Refuse : Go::Do;
    return gate ? gate(step, a, b) : Go::Do;
  }
  void End(Go go) {
    if (go == Go::Last) ended = true;
  }
  // A step that changes names, with everything a test hangs on it.
  template <typename Call>
  bool Step(const std::string& step, std::string_view a, std::string_view b, Call call) {
    const Go go = Gate(step, a, b);
    Before(step, a, b);
    const bool ok = go != Go::Refuse ? call() : Failed<bool>();
    After(step, a, b);
    End(go);
    return ok;
  }
  template <typename T>
  static T Failed() {
    errno = EIO;
    return T();
  }
  // What the kernel says of a call the file system does not have.
  static bool Lacks(int error) {
    errno = error;
    return false;
  }
  void Before(const std::string& step, std::string_view a, std::string_view b = {}) {
    steps.push_back(step + " " + std::string(a) + (b.empty() ? "" : " " + std::string(b)));
    if (around) around(false);
    if (before) before(step, a, b);
  }
  void After(const std::string& step, std::string_view a, std::string_view b = {}) {
    if (after) after(step, a, b);
    if (around) around(true);
  }
};

inline const std::string kFile = "save\\a.dat";
inline const std::string kAside = "save\\a.dat.unread";
inline const std::string kJournal = "save\\journal.txt";
inline const std::vector<std::string> kPaths = {kFile, "save\\b.dat"};

inline std::string Native(std::string p) {
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}
inline std::string Read(const std::string& p) { return ReadFileBytes(Native(p)); }
inline void Put(const std::string& p, const std::string& bytes) { WriteFileBytes(Native(p), bytes); }
inline bool There(const std::string& p) {
  return std::filesystem::exists(std::filesystem::symlink_status(Native(p)));
}

inline const std::string kUnnoted = " は保管する名前を save\\journal.txt に書けないため、上書きしません。";
inline const std::string kCannotKeep = " はこのディスクでは保管できないため、上書きしません。";
inline std::string KeptLine(const std::string& file, const std::string& aside) {
  return file + " は " + aside + " に保管しました。";
}

// A step with this process's temporary names made alike.
inline std::string Plain(std::string step) {
  for (std::size_t at = step.find(".tmp"); at != std::string::npos; at = step.find(".tmp", at + 1)) {
    std::size_t from = at;
    for (int dots = 0; from > 0 && dots < 2; --from)
      if (step[from - 1] == '.') ++dots;
    step.replace(from, at - from, "");
    at = from;
  }
  return step;
}

}  // namespace kvrtest
