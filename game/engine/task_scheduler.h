#pragma once
// Short-lived animations run as tasks: fixed-size records in one pool, linked in
// descending priority and called once per frame.
#include <cstdint>

class Task;
using TaskProc = int (*)(Task* task);

class Task {
 public:
  static constexpr int kWorkSize = 200;
  // Reset clears only this much of the work area; the rest keeps what it held.
  static constexpr int kClearedWork = 128;

  std::uint8_t* GetWork() { return work_; }
  std::uint8_t GetPhase() const { return phase_; }
  void SetPhase(std::uint8_t phase) { phase_ = phase; }
  void Kill() { killed_ = 1; }
  bool IsKilled() const { return killed_ != 0; }
  std::uint8_t GetPriority() const { return priority_; }
  void SetPriority(std::uint8_t priority) { priority_ = priority; }
  TaskProc GetCallback() const { return callback_; }
  void SetCallback(TaskProc callback) { callback_ = callback; }
  Task* GetPrev() const { return prev_; }
  Task* GetNext() const { return next_; }
  void SetPrev(Task* task) { prev_ = task; }
  void SetNext(Task* task) { next_ = task; }
  // Links `other` between this task and its predecessor (or successor).
  void InsertBefore(Task* other);
  void InsertAfter(Task* other);
  void Reset();

 private:
  std::uint8_t work_[kWorkSize] = {};
  std::uint8_t phase_ = 0;
  std::uint8_t priority_ = 0;
  Task* prev_ = nullptr;
  Task* next_ = nullptr;
  TaskProc callback_ = nullptr;
  std::uint8_t killed_ = 0;
};

// The one scheduler of the program: its state is class-wide.
class kvrCTask {
 public:
  static constexpr int kPoolSize = 1024;

  kvrCTask();
  ~kvrCTask();
  kvrCTask(const kvrCTask&) = delete;
  kvrCTask& operator=(const kvrCTask&) = delete;

  // A new task after every task of higher or equal priority; null only while all
  // records of the pool are live at once.
  static Task* CreateTask(std::uint8_t priority, TaskProc callback);
  static void TaskCall();
  static void RemoveTask(Task* task);
  static void ClearTasks();

  // For tests and diagnostics.
  static Task* Head() { return head_; }
  static int UsedCount() { return usedCount_; }
  static Task* Record(int index) {
    return pool_ && index >= 0 && index < kPoolSize ? &pool_[index] : nullptr;
  }

 private:
  static inline Task* pool_ = nullptr;
  static inline Task* head_ = nullptr;
  static inline int usedCount_ = 0;
  // Records of removed tasks, handed out again once the pool has been used up.
  static inline std::uint16_t* freeRecords_ = nullptr;
  static inline int freeCount_ = 0;
};
