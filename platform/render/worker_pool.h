#pragma once
// A few threads that share out numbered pieces of one job; the calling thread takes part.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

class WorkerPool {
 public:
  // `threads` counts the caller: 1 runs everything on the calling thread.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }
  // job(0) .. job(count - 1), each once, on any of the threads; returns when all are done.
  void Run(int count, const std::function<void(int)>& job);

 private:
  void Help();
  void Share();

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  unsigned generation_ = 0;
  int busy_ = 0;
  bool stopping_ = false;
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
};

}  // namespace plat
