/*
 * Tests of the platform file layer reached through plat::GetFiles(), WriteFileAtomically and
 * ReadWholeFile, each run inside a kvrtest::TempFolder so that relative paths land in a scratch
 * folder. They check that an atomic write replaces its target whole, leaves nothing else beside
 * it, and succeeds when two processes write the same file at once. A file system swapped in
 * through ScopedFiles whose renames fail must leave the old contents in place. Reads must refuse
 * missing files, FIFOs, folders and devices at once, and the clock and random sources swapped in
 * by scoped installers must be restored and make draws repeatable.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/file_reader.h"
#include "platform/random.h"
#include "tests/support/fifo.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(Files, AtomicWriteReplacesTargetAndLeavesNoTemporary) {
  kvrtest::TempFolder dir;
  ASSERT_TRUE(plat::GetFiles().MakeFolder("save"));
  ASSERT_TRUE(plat::GetFiles().MakeFolder("save"));  // existing folder is fine
  kvrtest::WriteFileBytes("save/a.dat", "old");
  const std::vector<std::uint8_t> bytes = {1, 2, 0, 3};
  // Written with a backslash and read back with a slash, so the next check holds only if the
  // backslash is taken as a folder separator.
  ASSERT_TRUE(plat::WriteFileAtomically("save\\a.dat", bytes));
  // The explicit length 4 keeps the zero byte, which would otherwise end the literal.
  EXPECT_EQ(kvrtest::ReadFileBytes("save/a.dat"), std::string("\x01\x02\x00\x03", 4));
  std::vector<std::uint8_t> back;
  // The limit equals the data length, 4, so a file exactly at the limit must still read.
  ASSERT_TRUE(plat::ReadWholeFile("save\\a.dat", bytes.size(), back));
  EXPECT_EQ(back, bytes);
  // Nothing empty is written through a null pointer.
  ASSERT_TRUE(plat::WriteFileAtomically("save\\a.dat", std::vector<std::uint8_t>{}));
  EXPECT_EQ(kvrtest::ReadFileBytes("save/a.dat"), "");
  int files = 0;
  // Counts every entry in save other than a.dat; a temporary left behind by either write shows up
  // here.
  for (const auto& e : std::filesystem::directory_iterator("save"))
    files += e.path().filename() == "a.dat" ? 0 : 1;
  EXPECT_EQ(files, 0) << "temporary files left";
}

// Two processes replacing one file at the same time never make each other's
// writes fail, and what is left is one whole file of the two.
TEST(Files, TwoProcessesWritingOneFileBothSucceed) {
  kvrtest::TempFolder dir;
  constexpr int kWrites = 60;
  const std::vector<std::uint8_t> mine(3000, 'm'), theirs(5000, 't');
  // The child writes the 5000-byte content while the parent writes the 3000-byte one, 60 times
  // each, to the same a.dat.
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    int failed = 0;
    // The child's failure count, at most 60, fits in the 8-bit exit status; _exit leaves without
    // running the parent's atexit handlers.
    for (int i = 0; i < kWrites; ++i) failed += plat::WriteFileAtomically("a.dat", theirs) ? 0 : 1;
    ::_exit(failed);
  }
  int failed = 0;
  for (int i = 0; i < kWrites; ++i) failed += plat::WriteFileAtomically("a.dat", mine) ? 0 : 1;
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  // WEXITSTATUS means something only if the child exited normally; a crashed child fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "writes of the other process that failed";
  EXPECT_EQ(failed, 0);
  const std::string last = kvrtest::ReadFileBytes("a.dat");
  // A mix of the two writes, or a cut-short file, matches neither, since the lengths differ.
  EXPECT_TRUE(last == std::string(mine.begin(), mine.end()) ||
              last == std::string(theirs.begin(), theirs.end()));
}

// A file system whose renames fail, as a full or read-only disk would.
class NoRename : public plat::PosixFileSystem {
 public:
  bool Rename(std::string_view, std::string_view) override { return false; }
};

TEST(Files, FailedWriteKeepsTheOldFile) {
  kvrtest::TempFolder dir;
  kvrtest::WriteFileBytes("a.dat", "old");
  NoRename broken;
  // broken is declared first, so it outlives use, which removes it from GetFiles when the test
  // ends.
  plat::ScopedFiles use(&broken);
  EXPECT_FALSE(plat::WriteFileAtomically("a.dat", std::vector<std::uint8_t>{9}));
  EXPECT_EQ(kvrtest::ReadFileBytes("a.dat"), "old");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator("."))
    files += e.path().filename() == "a.dat" ? 0 : 1;
  EXPECT_EQ(files, 0) << "temporary files left";
  EXPECT_FALSE(plat::WriteFileAtomically("missing\\a.dat", std::vector<std::uint8_t>{9}));
}

TEST(Files, ReadingAMissingFileFails) {
  kvrtest::TempFolder dir;
  // out starts non-empty so that the test sees a failed read clear it.
  std::vector<std::uint8_t> out{1};
  EXPECT_FALSE(plat::ReadWholeFile("nothing.dat", 16, out));
  EXPECT_TRUE(out.empty());
}

// A FIFO would hold the reader until something writes to it; a folder or a
// device would hand back a stream that is no file. All are refused at once.
TEST(Files, ReadingRefusesWhatIsNotARegularFile) {
  kvrtest::TempFolder dir;
  ASSERT_TRUE(kvrtest::MakeFifo("pipe.dat"));
  std::filesystem::create_directory("folder.dat");
  const struct {
    const char* path;
    int error;
  } cases[] = {{"pipe.dat", EINVAL}, {"folder.dat", EISDIR}, {"/dev/null", EINVAL}};
  for (const auto& c : cases) {
    std::FILE* f = nullptr;
    int error = 0;
    bool read = true;
    std::vector<std::uint8_t> out{1};
    EXPECT_TRUE(kvrtest::ReturnsWithoutWaiting("pipe.dat",
                                               [&] {
                                                 // Cleared first so that the captured value comes
                                                 // from Open alone.
                                                 errno = 0;
                                                 f = plat::GetFiles().Open(c.path, "rb");
                                                 error = errno;
                                                 read = plat::ReadWholeFile(c.path, 16, out);
                                               }))
        << c.path << " blocked";
    EXPECT_EQ(f, nullptr) << c.path;
    // Closed if it opened anyway, so later cases are not left with an open stream.
    if (f) std::fclose(f);
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_FALSE(read) << c.path;
    EXPECT_TRUE(out.empty()) << c.path;
  }
  // A regular file still reads.
  ASSERT_TRUE(plat::WriteFileAtomically("a.dat", std::vector<std::uint8_t>{5}));
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(plat::ReadWholeFile("a.dat", 1, out));
  EXPECT_EQ(out, std::vector<std::uint8_t>{5});
}

TEST(Services, ScopedInstallRestoresThePrevious) {
  plat::Clock* before = &plat::GetClock();
  {
    plat::ManualClock manual;
    plat::ScopedClock use(&manual);
    manual.SetMilliseconds(0xFFFFFFF0u);
    // 0xFFFFFFF0 plus 0x20 is 0x100000010; keeping the low 32 bits leaves 0x10.
    manual.Advance(0x20);
    EXPECT_EQ(plat::GetClock().Milliseconds(), 0x10u);  // wraps like the 32-bit tick count
  }
  EXPECT_EQ(&plat::GetClock(), before);
}

TEST(Services, SeedFromClockMakesDrawsRepeatable) {
  plat::ManualClock manual;
  plat::ScopedClock use(&manual);
  manual.SetUnixSeconds(12345);
  plat::SeedFromClock();
  const int a = plat::Rand(), b = plat::Rand();
  // Reseeding from the same manual time restarts the sequence, so the next two draws repeat a and
  // b.
  plat::SeedFromClock();
  EXPECT_EQ(plat::Rand(), a);
  EXPECT_EQ(plat::Rand(), b);

  plat::ScriptedRandom scripted({7, 3});
  plat::ScopedRandom useScripted(&scripted);
  plat::SeedFromClock();
  // The seed handed to the random source is the clock's Unix seconds, 12345.
  EXPECT_EQ(scripted.LastSeed(), 12345u);
  EXPECT_EQ(plat::Rand(), 7);
  EXPECT_EQ(plat::Rand(), 3);
  // Once the scripted 7 and 3 run out, a draw gives 0 but is still counted, three draws in all.
  EXPECT_EQ(plat::Rand(), 0);
  EXPECT_EQ(scripted.Draws(), 3u);
}

}  // namespace
