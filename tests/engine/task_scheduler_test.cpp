/*
 * Tests the static task list. Tasks come from a fixed pool with a priority and a callback. Each
 * TaskCall pass runs them in descending priority, with equal priorities in creation order. A task
 * leaves the list when it is killed, at the end of the pass, or at once through RemoveTask. The
 * global trace collects the first work byte of each task whose callback runs, so a pass can be
 * compared with a list of ids. Each fixture test owns a kvrCTask, and SetUp clears the trace.
 */
#include "game/engine/task_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/log_file.h"
#include "platform/clock.h"
#include "tests/support/temp_folder.h"

namespace {

// Each callback appends its task's first work byte to this trace.
std::vector<int> g_trace;

int Record(Task* t) {
  g_trace.push_back(t->GetWork()[0]);
  return 0;
}
int RecordAndKill(Task* t) {
  Record(t);
  t->Kill();
  return 0;
}

// Stamps id into the first work byte as a byte, so callers mask ids above 255. A null task from a
// full pool is returned unchanged.
Task* Make(std::uint8_t priority, int id, TaskProc proc = Record) {
  Task* t = kvrCTask::CreateTask(priority, proc);
  if (t) t->GetWork()[0] = static_cast<std::uint8_t>(id);
  return t;
}

// Runs exactly one pass and returns only the ids recorded during it.
std::vector<int> RunOnce() {
  g_trace.clear();
  kvrCTask::TaskCall();
  return g_trace;
}

struct TaskFixture : ::testing::Test {
  kvrCTask scheduler;
  void SetUp() override { g_trace.clear(); }
};

// Worked row: priorities 255, 10, 255, 20 give ids 0 and 2 (both 255, in creation order), then 3
// (priority 20), then 1 (priority 10).
TEST_F(TaskFixture, PassOrderFollowsPriorityThenCreation) {
  struct Row {
    std::vector<int> priorities;  // created in this order; the task id is its index
    std::vector<int> order;
  } rows[] = {
      {{255, 10, 255, 20}, {0, 2, 3, 1}},
      {{1, 2, 3}, {2, 1, 0}},
      {{7, 7, 7}, {0, 1, 2}},
      {{0, 255, 0, 128}, {1, 3, 0, 2}},
      {{5}, {0}},
      {{200, 100, 150, 100, 200}, {0, 4, 2, 1, 3}},
  };
  for (const Row& r : rows) {
    // Each row starts from an empty list; otherwise tasks from earlier rows would run in this pass
    // too.
    kvrCTask::ClearTasks();
    for (std::size_t i = 0; i < r.priorities.size(); ++i)
      ASSERT_NE(Make(static_cast<std::uint8_t>(r.priorities[i]), static_cast<int>(i)), nullptr);
    EXPECT_EQ(RunOnce(), r.order);
    // The links agree both ways.
    Task* prev = nullptr;
    // Walks from Head and checks that each prev pointer names the node before it, so insertion
    // keeps both directions of the links consistent.
    for (Task* t = kvrCTask::Head(); t; t = t->GetNext()) {
      EXPECT_EQ(t->GetPrev(), prev);
      prev = t;
    }
  }
}

int g_spawned = 0;
int SpawnEqual(Task* t) {
  Record(t);
  // g_spawned makes the spawn happen only on the first call; otherwise every pass would add
  // another task.
  if (g_spawned++ == 0) Make(t->GetPriority(), 9);
  return 0;
}
int SpawnHigher(Task* t) {
  Record(t);
  if (g_spawned++ == 0) Make(static_cast<std::uint8_t>(t->GetPriority() + 1), 8);
  return 0;
}

// A task spawned at the running task's priority is placed behind it, so this pass reaches it
// before id 2 at priority 50. A task spawned at priority 101 goes ahead of the running one.
TEST_F(TaskFixture, TaskCreatedDuringPassRunsInItWhenItLandsBehind) {
  g_spawned = 0;
  Make(100, 1, SpawnEqual);
  Make(50, 2);
  EXPECT_EQ(RunOnce(), (std::vector<int>{1, 9, 2}));
  kvrCTask::ClearTasks();
  g_spawned = 0;
  Make(100, 1, SpawnHigher);
  Make(50, 2);
  // The new task lands ahead of the running one: it waits for the next pass.
  EXPECT_EQ(RunOnce(), (std::vector<int>{1, 2}));
  EXPECT_EQ(RunOnce(), (std::vector<int>{8, 1, 2}));
}

Task* g_victim = nullptr;
int KillVictim(Task* t) {
  Record(t);
  if (g_victim) g_victim->Kill();
  return 0;
}

// Task 1 kills itself and task 2 kills task 3, yet all three run this pass. On the next pass only
// task 2 is left. The removed record is reset: its callback is null, its priority is 0 and its
// kill flag is cleared.
TEST_F(TaskFixture, KilledTasksLeaveAtTheEndOfThePass) {
  Task* self = Make(200, 1, RecordAndKill);
  Make(150, 2, KillVictim);
  g_victim = Make(100, 3);
  EXPECT_EQ(RunOnce(), (std::vector<int>{1, 2, 3}));  // killed earlier in the pass, still called
  EXPECT_EQ(RunOnce(), (std::vector<int>{2}));
  EXPECT_EQ(self->GetCallback(), nullptr);  // record reset
  EXPECT_EQ(self->GetPriority(), 0);
  EXPECT_FALSE(self->IsKilled());
  g_victim = nullptr;
}

// RemoveTask unlinks immediately, not at the end of the pass. Removing the head a makes c the
// head.
TEST_F(TaskFixture, RemovingHeadMiddleAndUnlinkedRecords) {
  Task* a = Make(3, 1);
  Task* b = Make(2, 2);
  Task* c = Make(1, 3);
  kvrCTask::RemoveTask(b);
  EXPECT_EQ(RunOnce(), (std::vector<int>{1, 3}));
  kvrCTask::RemoveTask(a);
  EXPECT_EQ(kvrCTask::Head(), c);
  kvrCTask::RemoveTask(b);  // no longer linked: the list stays as it is
  kvrCTask::RemoveTask(nullptr);
  EXPECT_EQ(kvrCTask::Head(), c);
  EXPECT_EQ(RunOnce(), (std::vector<int>{3}));
}

// Reset zeroes only the first kClearedWork bytes of the work area and keeps the rest. It also
// clears the phase and the next link.
TEST_F(TaskFixture, ResetKeepsTheTailOfTheWorkArea) {
  Task* t = Make(1, 0);
  for (int i = 0; i < Task::kWorkSize; ++i) t->GetWork()[i] = 0xAB;
  t->SetPhase(3);
  t->Reset();
  for (int i = 0; i < Task::kWorkSize; ++i)
    ASSERT_EQ(t->GetWork()[i], i < Task::kClearedWork ? 0 : 0xAB) << i;
  EXPECT_EQ(t->GetPhase(), 0);
  EXPECT_EQ(t->GetNext(), nullptr);
}

// Creations return records 0, 1, 2 and so on in index order, even though the passes every 100
// tasks kill earlier ones. Killed records are not handed out while never-used ones remain.
TEST_F(TaskFixture, PoolRecordsComeInOrderThenRemovedOnesAreReused) {
  for (int i = 0; i < kvrCTask::kPoolSize; ++i) {
    Task* t = Make(255, i & 0xFF, RecordAndKill);
    ASSERT_EQ(t, kvrCTask::Record(i));
    if (i % 100 == 99) kvrCTask::TaskCall();  // let some finish on the way
  }
  kvrCTask::TaskCall();
  EXPECT_EQ(kvrCTask::Head(), nullptr);
  EXPECT_EQ(kvrCTask::UsedCount(), kvrCTask::kPoolSize);
  // Long play: many more tasks than the pool holds, with the order rules kept.
  for (int round = 0; round < 50; ++round) {
    // Each round runs 2 and 4 (priority 20), then 1 and 3 (priority 10). The three RecordAndKill
    // tasks leave, and task 1 runs alone next pass before it is removed. Fifty rounds reuse
    // records far beyond the pool size.
    Make(10, 1);
    Make(20, 2, RecordAndKill);
    Make(10, 3, RecordAndKill);
    Make(20, 4, RecordAndKill);
    ASSERT_EQ(RunOnce(), (std::vector<int>{2, 4, 1, 3}));
    ASSERT_EQ(RunOnce(), (std::vector<int>{1}));
    kvrCTask::RemoveTask(kvrCTask::Head());
  }
  // When every record is live at once there is nothing to hand out.
  for (int i = 0; i < kvrCTask::kPoolSize; ++i) ASSERT_NE(Make(1, 0), nullptr) << i;
  // With every record live, Make returns null. After ClearTasks, the first record is handed out
  // again.
  EXPECT_EQ(Make(1, 0), nullptr);
  kvrCTask::ClearTasks();
  EXPECT_EQ(Make(1, 0), kvrCTask::Record(0));
}

// A task with a null callback is neither called nor removed. It writes one error line per pass, so
// two passes give exactly two copies of the line, while task 2 runs in both passes.
TEST(TaskLog, TaskWithoutCallbackLogsEveryPassAndStays) {
  kvrtest::TempFolder dir;
  plat::ManualClock clock;
  plat::ScopedClock useClock(&clock);
  {
    CLogFile log;
    kvrCTask scheduler;
    g_trace.clear();
    Make(5, 1, nullptr);
    Make(4, 2);
    kvrCTask::TaskCall();
    kvrCTask::TaskCall();
    EXPECT_EQ(g_trace, (std::vector<int>{2, 2}));
  }
  const std::string bytes = kvrtest::ReadFileBytes("log.txt");
  const std::string line = "ERROR!! 関数ポインタの値がNULLです！ kvrCTask::TaskCall\r\n";
  const auto first = bytes.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(bytes.find(line, first + line.size()), std::string::npos);
  // Searches past the second copy to show that no third copy exists.
  EXPECT_EQ(bytes.find(line, bytes.find(line, first + line.size()) + line.size()), std::string::npos);
}

}  // namespace
