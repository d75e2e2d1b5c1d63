#pragma once
// The output of a shell command, such as xdotool driving the X server a window is on.
#include <cstdio>
#include <string>

namespace kvrtest {

inline std::string Shell(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace kvrtest
