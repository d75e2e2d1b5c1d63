/*
 * Reads the running program's path from the /proc/self/exe link.
 */
#include "platform/program_file.h"

#include <unistd.h>

#include <climits>

namespace plat {

std::string ProgramFile() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  // A result that fills the whole buffer may be cut short, so it yields empty.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace plat
