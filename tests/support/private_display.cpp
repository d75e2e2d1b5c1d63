/*
 * Starts a private Xvfb and reads its display name through a pipe. The server is killed and reaped
 * on destruction. EnvironmentFor and Spawn also start other programs with a given display.
 */
#include "tests/support/private_display.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/support/command_output.h"

extern char** environ;

namespace kvrtest {

std::vector<std::string> EnvironmentFor(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // Every existing DISPLAY entry is dropped, so only the one appended at the end applies.
    if (std::strncmp(*e, "DISPLAY=", 8) == 0) continue;
    env.emplace_back(*e);
    // Only an existing ASAN_OPTIONS is extended; none is added when it is unset.
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) env.back() += ":fast_unwind_on_malloc=0";
  }
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  return env;
}

std::string Shell(const std::string& command) {
  std::string out = CommandOutput(command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int closeInChild) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
  pid_t pid = -1;
  // posix_spawnp searches PATH for argv[0]; the pointers point into args and env, which outlive
  // the call.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

PrivateDisplay::PrivateDisplay(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
               EnvironmentFor(""), fds[0]);
  ::close(fds[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  // With the parent's write end closed, the loop ends at a line break or once Xvfb's end closes. A
  // failed start then leaves the name empty instead of hanging, and "99\n" gives ":99".
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace kvrtest
