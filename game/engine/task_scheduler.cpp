/*
 * Keeps tasks in a fixed pool of records and links the live ones in one doubly linked list,
 * highest priority first. CreateTask hands out unused records in index order and, once all have
 * been handed out, reuses removed ones; TaskCall runs each callback in list order and then unlinks
 * the records marked killed. All state is class-wide, so the constructor must run before any task
 * is made.
 */
#include "game/engine/task_scheduler.h"

#include <cstring>
#include <new>

#include "game/engine/log_file.h"

void Task::InsertBefore(Task* other) {
  other->prev_ = prev_;
  other->next_ = this;
  if (prev_) prev_->next_ = other;
  prev_ = other;
}

void Task::InsertAfter(Task* other) {
  other->prev_ = this;
  other->next_ = next_;
  if (next_) next_->prev_ = other;
  next_ = other;
}

void Task::Reset() {
  prev_ = nullptr;
  next_ = nullptr;
  callback_ = nullptr;
  priority_ = 0;
  phase_ = 0;
  killed_ = 0;
  std::memset(work_, 0, kClearedWork);
}

kvrCTask::kvrCTask() {
  pool_ = new (std::nothrow) Task[kPoolSize];
  freeRecords_ = new (std::nothrow) std::uint16_t[kPoolSize];
  usedCount_ = 0;
  if (pool_) {
    for (int i = 0; i < kPoolSize; ++i) pool_[i].Reset();
  }
  ClearTasks();
}

kvrCTask::~kvrCTask() {
  delete[] pool_;
  delete[] freeRecords_;
  pool_ = nullptr;
  freeRecords_ = nullptr;
  head_ = nullptr;
  usedCount_ = 0;
  freeCount_ = 0;
}

Task* kvrCTask::CreateTask(std::uint8_t priority, TaskProc callback) {
  if (!pool_) return nullptr;
  Task* task = nullptr;
  if (usedCount_ < kPoolSize) {
    task = &pool_[usedCount_++];
  } else if (freeCount_ > 0 && freeRecords_) {
    // Reached only after the pool has been handed out once: usedCount_ stays at kPoolSize until
    // ClearTasks.
    task = &pool_[freeRecords_[--freeCount_]];
  } else {
    return nullptr;
  }
  task->Reset();
  task->SetPriority(priority);
  task->SetCallback(callback);

  if (!head_) {
    head_ = task;
    return task;
  }
  // The new task goes before the first one of lower priority, so among equals it comes last: for
  // 5,3,3 a new 3 lands after both, and a new 4 goes between 5 and the first 3.
  for (Task* t = head_;; t = t->GetNext()) {
    if (t->GetPriority() < priority) {
      t->InsertBefore(task);
      if (!task->GetPrev()) head_ = task;
      break;
    }
    if (!t->GetNext()) {
      t->InsertAfter(task);
      break;
    }
  }
  return task;
}

void kvrCTask::TaskCall() {
  for (Task* t = head_; t;) {
    if (TaskProc callback = t->GetCallback()) {
      callback(t);
    } else {
      LogEntry("ERROR!! 関数ポインタの値がNULLです！ kvrCTask::TaskCall");
    }
    t = t->GetNext();
  }
  // Removal waits until every callback has run, so a task killing itself does not cut the list
  // being walked.
  for (int i = 0; i < usedCount_; ++i) {
    if (pool_[i].IsKilled()) RemoveTask(&pool_[i]);
  }
}

void kvrCTask::RemoveTask(Task* task) {
  if (!task || !pool_ || task < pool_ || task >= pool_ + kPoolSize) return;
  // A record that is not linked any more (already removed) must not touch the list.
  if (task != head_ && !task->GetPrev()) return;
  if (Task* prev = task->GetPrev()) {
    prev->SetNext(task->GetNext());
  } else {
    head_ = task->GetNext();
  }
  if (Task* next = task->GetNext()) next->SetPrev(task->GetPrev());
  task->Reset();
  if (freeRecords_ && freeCount_ < kPoolSize)
    freeRecords_[freeCount_++] = static_cast<std::uint16_t>(task - pool_);
}

void kvrCTask::ClearTasks() {
  if (pool_) {
    for (int i = 0; i < usedCount_; ++i) pool_[i].Reset();
  }
  usedCount_ = 0;
  freeCount_ = 0;
  head_ = nullptr;
}
