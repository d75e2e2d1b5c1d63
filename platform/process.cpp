#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/paths.h"

extern char** environ;

namespace plat {

template <>
ProcessRunner& ServiceSlot<ProcessRunner>::Default() {
  // Until an executable installs the desktop, nothing is started.
  return LastingDefault<ScriptedProcessRunner>();
}

std::string ProgramFile(std::string_view program) {
  std::string path = NativePath(program);
  const std::size_t n = path.size();
  if (n > 4 && path[n - 4] == '.' && (path[n - 3] | 0x20) == 'e' && (path[n - 2] | 0x20) == 'x' &&
      (path[n - 1] | 0x20) == 'e') {
    path.resize(n - 4);
  }
  // A bare name would otherwise be looked up nowhere but here anyway; "./" makes
  // that plain and keeps a name that starts with '-' from reading as an option.
  if (!path.empty() && path[0] != '/') path = "./" + path;
  return path;
}

bool PosixProcessRunner::RunAndWait(std::string_view program) {
  const std::string file = ProgramFile(program);
  if (file.empty()) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // The child inherits no descriptors beyond the standard three.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  char* argv[] = {const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace plat
