#pragma once
// A display in front of a real X server that turns away its first connections, as
// a bare server does while it starts over after its last client has left; every
// later connection is passed through to the real server.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvrtest {

class DroppingDisplay {
 public:
  DroppingDisplay(const std::string& realDisplay, int drops);
  ~DroppingDisplay();
  DroppingDisplay(const DroppingDisplay&) = delete;
  DroppingDisplay& operator=(const DroppingDisplay&) = delete;
  // ":n", or empty when no display number was free.
  const std::string& Name() const { return name_; }
  int Dropped() const { return dropped_; }
  int PassedThrough() const { return passed_; }

 private:
  void Serve();

  std::string realPath_;
  std::string name_;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  int drops_;
  std::atomic<int> dropped_{0};
  std::atomic<int> passed_{0};
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::thread> relays_;
  std::thread server_;
};

}  // namespace kvrtest
