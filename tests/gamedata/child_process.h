#pragma once
// A second process of the test: a copy of the game, or one stopped on purpose.
// The child runs a function and leaves with its result through _exit, so
// nothing of the parent (its folder, its log) is torn down twice.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kvrtest {

struct ChildEnd {
  bool finished = false;  // false: it was still running at the time-out and was killed
  int exitCode = -1;      // when it exited
  int signal = 0;         // when a signal ended it
};

inline pid_t StartChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// Waits up to about `seconds` (a sanitized build is slow, so it is generous).
inline ChildEnd WaitChild(pid_t pid, int seconds = 30) {
  ChildEnd end;
  int status = 0;
  for (int waited = 0;; waited += 5) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return end;
    if (waited > seconds * 1000) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return end;
    }
    ::usleep(5000);
  }
  end.finished = true;
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

inline ChildEnd RunChild(const std::function<int()>& body, int seconds = 30) {
  return WaitChild(StartChild(body), seconds);
}

}  // namespace kvrtest
