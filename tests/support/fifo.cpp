#include "tests/support/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace kvrtest {

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool ReturnsWithoutWaiting(const std::string& fifoPath, const std::function<void()>& call) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread worker([&] {
    call();
    done.set_value();
  });
  const bool inTime = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // A writer that comes and goes ends a reader's wait in open(), and its reads
  // then meet the end of the file.
  while (finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    const int fd = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  worker.join();
  return inTime;
}

}  // namespace kvrtest
