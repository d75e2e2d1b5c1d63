/*
 * Run publishes one job under the mutex and bumps generation_ to wake the helpers. The caller and
 * every helper then claim indices from next_ until count_ is reached. busy_ counts the helpers
 * still working, so Run returns only after none of them can touch the caller's job.
 */
#include "platform/render/worker_pool.h"

namespace plat {

WorkerPool::WorkerPool(int threads) {
  // Makes threads - 1 helpers; a value of 1 or less makes none.
  for (int i = 1; i < threads; ++i) helpers_.emplace_back([this] { Help(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void WorkerPool::Share() {
  // Each fetch_add hands out a distinct index, so every job(i) runs exactly once across all
  // threads.
  for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*job_)(i);
}

void WorkerPool::Run(int count, const std::function<void(int)>& job) {
  if (count <= 0) return;
  if (helpers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) job(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    count_ = count;
    next_.store(0);
    // Covers every helper, even one that claims no index, because each one decrements busy_ after
    // its Share.
    busy_ = static_cast<int>(helpers_.size());
    ++generation_;
  }
  wake_.notify_all();
  Share();
  // Every helper leaves the job before it goes out of scope, even one that found nothing to do.
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
  job_ = nullptr;
}

void WorkerPool::Help() {
  unsigned seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing generations instead of using a flag lets a helper that wakes late still join the
      // job exactly once, and it ignores spurious wakeups.
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    Share();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace plat
