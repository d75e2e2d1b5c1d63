/*
 * Tests the game's resource loader against the archives the build produced, copied into a fresh
 * "resource" folder before each test. A replacement nothrow operator new can make one chosen
 * allocation of a CResItem-sized block fail, counted down through g_itemsLeft. Each test starts
 * with an initialised graphics device and an empty log. It then checks which archives hold table
 * entries, what GetImage returns, which message boxes the environment recorded and the exact log
 * lines.
 */
#include "game/resource/resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/engine/engine_env.h"

// Item memory that cannot be had: the next allocations of a texture item fail
// while `g_itemsLeft` counts down to below zero.
namespace {
// -1 turns the failure off; a value n >= 0 lets n more item-sized nothrow allocations succeed and
// fails the one after.
std::atomic<int> g_itemsLeft{-1};
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Only nothrow requests of exactly sizeof(CResItem) bytes are counted, and the load check keeps
  // the off state from being decremented. Example: with 2, fetch_sub returns 2 and 1 (both
  // succeed), then 0, so the third fails.
  if (size == sizeof(CResItem) && g_itemsLeft.load() >= 0 && g_itemsLeft.fetch_sub(1) == 0) {
    // Going back to -1 means a single allocation fails; every later one succeeds.
    g_itemsLeft = -1;
    return nullptr;
  }
  // Other sizes use the throwing operator new, and bad_alloc becomes nullptr as the nothrow form
  // requires.
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using Lines = std::vector<std::string>;

// The lines a successful InitResource logs, in this order; the tests compare whole logs against
// them.
const char* const kComplete[] = {"　■ Complete InitResource.", "　■ Complete LoadSounds.",
                                 "　■ Complete LoadMidis."};

struct ResourceTest : kvrtest::EngineEnv {
  kvrCResource resource;
  void SetUp() override {
    // Archive images end up as textures, so a device has to exist before any loading.
    ASSERT_TRUE(resource.GetDirectGraphics()->Initialize(MakeWindow(64, 48), 64, 48, true));
    ASSERT_TRUE(plat::GetFiles().MakeFolder("resource"));
    const char* run = std::getenv("KVR_RUN_DIR");
    ASSERT_NE(run, nullptr);
    // The archives the build drew, as the game finds them beside itself.
    for (const char* path : kArchivePaths) {
      std::string file = path;
      // Archive paths use a backslash; only the first one is swapped for '/' to reach the host
      // file.
      file[file.find('\\')] = '/';
      kvrtest::WriteFileBytes(file, kvrtest::ReadFileBytes(std::string(run) + "/" + file));
      // A failed copy stops the test here instead of showing up later as a loading failure.
      ASSERT_FALSE(kvrtest::ReadFileBytes(file).empty()) << file;
    }
    // Gives each test an empty log, so LogLines holds only what the test itself causes.
    log.reset();
    log.emplace();
  }
  // Turns the failure off again even when a test ended before the counted allocation happened.
  void TearDown() override { g_itemsLeft = -1; }
};

TEST_F(ResourceTest, StartsWithTheFieldsAtRestAndTheArchivesUnread) {
  EXPECT_EQ(resource.ScrollX, 0);
  EXPECT_EQ(resource.HeldCard, nullptr);
  EXPECT_EQ(resource.Phase, 0);
  EXPECT_EQ(resource.CommandMode, 0);
  EXPECT_EQ(resource.DetailCard, nullptr);
  EXPECT_EQ(resource.DetailSkill, nullptr);
  EXPECT_FALSE(resource.DetailPinned);
  for (int i = 0; i < kArchiveCount; ++i) {
    EXPECT_EQ(resource.Archives[i].GetPath(), kArchivePaths[i]);
    EXPECT_EQ(resource.Archives[i].GetTable().Size(), 0u);
  }
}

TEST_F(ResourceTest, LoadsEveryArchiveAndLogsEachStage) {
  ASSERT_TRUE(resource.InitResource());
  for (int i = 0; i < kArchiveCount; ++i) {
    SCOPED_TRACE(kArchivePaths[i]);
    ASSERT_GT(resource.Archives[i].GetTable().Size(), 0u);
    // Every image is a texture now; the decoded pixels are gone.
    EXPECT_EQ(resource.Archives[i].GetImageCount(), 0u);
    EXPECT_NE(resource.GetImage(i, 0), nullptr);
  }
  // Indexes outside 0..kArchiveCount-1 give null instead of reaching past Archives.
  EXPECT_EQ(resource.GetImage(kArchiveCount, 0), nullptr);
  EXPECT_EQ(resource.GetImage(-1, 0), nullptr);
  EXPECT_TRUE(boxes.shown.empty());
  // Players that were never started refuse every sound without a word.
  EXPECT_EQ(kvrtest::LogLines(), (Lines{kComplete[0], kComplete[1], kComplete[2]}));
  for (const auto& s : resource.SoundEffects) EXPECT_EQ(s, nullptr);
  resource.ReleaseResource();
  EXPECT_EQ(kvrtest::LogLines().back(), "　■ Complete ReleaseResource.");
}

TEST_F(ResourceTest, AMissingArchiveShowsItsBoxOnceAndTheOthersLoad) {
  for (int missing : {kArcCard, kArcMapCastle, kArcPhaseEffect}) {
    SCOPED_TRACE(kArchivePaths[missing]);
    // A separate loader for each case, so archives loaded in an earlier case cannot carry over.
    kvrCResource game;
    ASSERT_TRUE(game.GetDirectGraphics()->Initialize(MakeWindow(64, 48), 64, 48, true));
    std::string file = kArchivePaths[missing];
    file[file.find('\\')] = '/';
    // The bytes are kept and written back at the end of the case, so later cases and tests find
    // the archive again.
    const std::string bytes = kvrtest::ReadFileBytes(file);
    ASSERT_TRUE(plat::GetFiles().Remove(file));
    boxes.shown.clear();
    log.reset();
    log.emplace();
    EXPECT_TRUE(game.InitResource());
    for (int i = 0; i < kArchiveCount; ++i) {
      // Only the removed archive stays empty; loading carries on past it, and InitResource still
      // returns true.
      EXPECT_EQ(game.Archives[i].GetTable().Size() > 0, i != missing) << kArchivePaths[i];
    }
    // Fetching from the missing archive, as every frame does, gives nothing and no new box.
    for (int n = 0; n < 3; ++n) EXPECT_EQ(game.GetImage(missing, n), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "アーカイブのロードに失敗");
    EXPECT_EQ(boxes.shown[0].caption, "");
    EXPECT_EQ(boxes.shown[0].icon, plat::BoxIcon::None);
    // The error line carries the archive path and comes before all three completion lines.
    EXPECT_EQ(kvrtest::LogLines(), (Lines{std::string("ERROR!! LoadArchive.") + kArchivePaths[missing],
                                          kComplete[0], kComplete[1], kComplete[2]}));
    kvrtest::WriteFileBytes(file, bytes);
  }
}

TEST_F(ResourceTest, ItemMemoryThatCannotBeHadStopsTheLoading) {
  // The first image of the fourth archive: the first three load whole, nothing after.
  int before = 0;
  // Sums the images of the archives ahead of kArcMapCharactor. If they held 10, 4 and 6, a budget
  // of 20 lets 20 items succeed and fails the 21st, which is the first image of kArcMapCharactor.
  for (int i = 0; i < kArcMapCharactor; ++i) {
    TpkArchive count;
    std::string file = kArchivePaths[i];
    file[file.find('\\')] = '/';
    ASSERT_TRUE(count.ReadTpkFile(file));
    before += static_cast<int>(count.GetImageCount());
  }
  g_itemsLeft = before;
  EXPECT_FALSE(resource.InitResource());
  for (int i = 0; i < kArchiveCount; ++i) {
    // The failing archive still has its table, but its first item is null and no later archive is
    // read.
    EXPECT_EQ(resource.Archives[i].GetTable().Size() > 0, i <= kArcMapCharactor) << kArchivePaths[i];
  }
  EXPECT_EQ(resource.Archives[kArcMapCharactor].GetFirstItem(), nullptr);
  EXPECT_TRUE(boxes.shown.empty());
  // The failed allocation logs one error, no completion lines and no box.
  EXPECT_EQ(kvrtest::LogLines(), (Lines{"ERROR!! CResListのメモリ確保に失敗しました！"}));
}

}  // namespace
