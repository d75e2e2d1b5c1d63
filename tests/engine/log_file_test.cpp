/*
 * Tests CLogFile, which writes a start line when built and an end line when destroyed, each
 * stamped with hour/minute from the installed clock. While an instance exists, the free functions
 * LogEntry and LogPiece add text to the log. The fixture installs a ManualClock, so SetLocal
 * decides the stamps. Every test reads log.txt back and splits it with SplitCrLf.
 */
#include "game/engine/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/support/temp_folder.h"

namespace {

// Splits at each CR LF pair and keeps the text before each pair. Anything after the last pair
// fails an expectation, so each read also checks that the file ends with CR LF: "a\r\nb\r\n" gives
// {"a", "b"}, while "a\r\nb" gives {"a"} and a failure.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

struct LogFixture : ::testing::Test {
  kvrtest::TempFolder dir;
  plat::ManualClock clock;
  plat::ScopedClock useClock{&clock};
};

TEST_F(LogFixture, StartAndEndLinesCarryTheLocalTime) {
  struct Row {
    int hour, minute;
    std::string stamp;
  } rows[] = {{0, 0, "0/0"}, {9, 5, "9/5"}, {13, 7, "13/7"}, {23, 59, "23/59"}};
  for (const Row& r : rows) {
    clock.SetLocal(r.hour, r.minute);
    { CLogFile log; }
    const auto lines = SplitCrLf(kvrtest::ReadFileBytes("log.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "--- LOG START ---\x81\xA1" + r.stamp);  // ■ is 81 A1
    EXPECT_EQ(lines[1], "--- LOG END ---\x81\xA1" + r.stamp);
  }
}

TEST_F(LogFixture, EntriesAreShiftJisLinesBetweenStartAndEnd) {
  // The stale line is not among the five lines read later (start, three entries, end), so the old
  // content is replaced, not appended to.
  kvrtest::WriteFileBytes("log.txt", "left over from the last run\r\n");
  {
    CLogFile log;
    EXPECT_EQ(CLogFile::Instance(), &log);
    LogEntry("　■ Complete InitResource.");
    LogEntry("ERROR!! LoadArchive.", "resource\\card.tpk");
    // The arguments are joined with no separator, and the integer is written in decimal.
    LogEntry("DAM::[", 12, "]");
  }
  EXPECT_EQ(CLogFile::Instance(), nullptr);
  // With no instance left, the entry is dropped; the line count below confirms that nothing was
  // added.
  LogEntry("lost: no log object");  // must not crash or write
  const auto lines = SplitCrLf(kvrtest::ReadFileBytes("log.txt"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].substr(0, 4), "\x81\x40\x81\xA1");
  EXPECT_EQ(lines[1], "\x81\x40\x81\xA1 Complete InitResource.");
  EXPECT_EQ(lines[2], "ERROR!! LoadArchive.resource\\card.tpk");
  EXPECT_EQ(lines[3], "DAM::[12]");
  EXPECT_EQ(lines[4].rfind("--- LOG END ---", 0), 0u);
}

TEST_F(LogFixture, BattleTracePiecesContinueOneLine) {
  {
    CLogFile log;
    // Pieces continue one line, and a "\n" piece ends it as CR LF. The empty LogEntry closes the
    // open "DAM::[3]" line without adding a blank one, which gives four lines in all.
    LogPiece("StartOneTurn");
    LogPiece(" MISS");
    LogPiece("\n", "DAM::[", 3, "]");
    LogEntry("");
  }
  const auto lines = SplitCrLf(kvrtest::ReadFileBytes("log.txt"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "StartOneTurn MISS");
  EXPECT_EQ(lines[2], "DAM::[3]");
}

TEST_F(LogFixture, ConcurrentEntriesNeverInterleave) {
  constexpr int kPerThread = 300;
  {
    CLogFile log;
    // Each line must be 40 copies of one tag followed by that thread's own counter in order, so
    // text mixed inside a line or a thread's lines out of order both fail.
    auto writer = [](char tag) {
      const std::string body(40, tag);
      for (int i = 0; i < kPerThread; ++i) LogEntry(body, i);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
  }
  const auto lines = SplitCrLf(kvrtest::ReadFileBytes("log.txt"));
  ASSERT_EQ(lines.size(), 2u + 2 * kPerThread);
  int counts[2] = {0, 0};
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    ASSERT_GE(l.size(), 41u) << l;
    const char tag = l[0];
    ASSERT_TRUE(tag == 'a' || tag == 'b') << l;
    EXPECT_EQ(l.substr(0, 40), std::string(40, tag)) << l;
    // tag - 'a' indexes counts: 0 for thread a, 1 for thread b.
    EXPECT_EQ(l.substr(40), std::to_string(counts[tag - 'a']++)) << l;
  }
  EXPECT_EQ(counts[0], kPerThread);
  EXPECT_EQ(counts[1], kPerThread);
}

TEST_F(LogFixture, AnUnwritableLogIsSilentlyLost) {
  // A folder named log.txt makes the file impossible to open; the test passes as long as the
  // constructor and LogEntry return.
  ASSERT_EQ(::mkdir("log.txt", 0755), 0);  // a folder where the file should be
  CLogFile log;
  LogEntry("nothing happens");
  SUCCEED();
}

}  // namespace
