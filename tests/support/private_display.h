#pragma once
// An Xvfb of one test alone: no other test's window can take the keyboard focus,
// and the screen has the size the test names.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kvrtest {

class PrivateDisplay {
 public:
  PrivateDisplay(int width, int height);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  // ":n", or empty when Xvfb did not start.
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// This process's environment with DISPLAY set to `display` (left out when empty).
// Under the sanitizer, allocations are traced through the system libraries too, so
// that their leak suppressions match.
std::vector<std::string> EnvironmentFor(const std::string& display);

// What a shell command writes to its standard output, without the last line breaks.
std::string Shell(const std::string& command);

// Starts a program found on the path with this environment; -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int closeInChild = -1);

}  // namespace kvrtest
