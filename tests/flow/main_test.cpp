// The program itself, started as a player starts it: its static objects are
// built and destroyed around the entry point in the order the log shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/flow/flow_env.h"

extern char** environ;

namespace {

// Runs the program in the current folder with no display it could open, so the
// window fails and the start-up ends at once. The exit status, or -1.
int RunWithoutDisplay(const std::string& program) {
  std::vector<std::string> env{"SDL_VIDEODRIVER=none"};
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (var.rfind("DISPLAY=", 0) != 0 && var.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
        var.rfind("SDL_VIDEODRIVER=", 0) != 0)
      env.push_back(var);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ProgramTest, AFailedStartStillEndsTheLogAfterTheGameObjectIsGone) {
  kvrtest::TempFolder dir;
  kvrtest::WriteOptions(kvrtest::TestOptions());
  EXPECT_EQ(RunWithoutDisplay(kvrtest::RunFolder() + "/KVR4th"), 0);

  // The log was built before the game object and goes after it: what the game
  // object writes while it is destroyed lies between the start and end lines.
  EXPECT_EQ(kvrtest::ReadFileBytes("log.txt").rfind("--- LOG START ---", 0), 0u);
  const std::vector<std::string> lines = kvrtest::LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(std::find(lines.begin(), lines.end() - 1, "---ReleaseDirectXObject---"), lines.end() - 1);
  EXPECT_EQ(lines.back().rfind("--- LOG END ---", 0), 0u);
}

}  // namespace
