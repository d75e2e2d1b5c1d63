/*
 * Checks how a Windows-style program name maps to a file path, and that PosixProcessRunner starts
 * the file in the current folder. The run must wait for the child, pass the environment and leave
 * the test's open descriptor out of the child. Start failures must return false.
 * ScriptedProcessRunner, installed through ScopedProcesses, must record each request and answer as
 * scripted.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

TEST(Process, ProgramFileIsBesideTheGame) {
  // The rows show the rules: a trailing .exe is dropped in either case and backslashes become
  // slashes. A relative name, even one starting with a dash, gets a ./ prefix. A bare .exe is kept
  // whole, and an empty name maps to empty.
  const struct {
    const char* program;
    const char* file;
  } rows[] = {
      {"Config.exe", "./Config"},   {"Config.EXE", "./Config"},
      {"Config", "./Config"},       {"tools\\Config.exe", "./tools/Config"},
      {"-Config.exe", "./-Config"}, {"/opt/x/Config.exe", "/opt/x/Config"},
      {".exe", "./.exe"},           {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(plat::ProgramFile(r.program), r.file) << r.program;
}

TEST(Process, RunsInTheCurrentFolderWaitsAndPassesNoDescriptors) {
  kvrtest::TempFolder dir;
  // A descriptor the game holds open without close-on-exec.
  const int fd = ::open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are the standard streams, so a newly opened one is at least 3.
  ASSERT_GE(fd, 3);
  // The script records its real working folder, whether the test's descriptor number is open in it
  // and the environment variable, then exits with 3.
  const std::string script =
      "#!/bin/sh\n"
      "pwd -P > seen\n"
      "if [ -e /proc/$$/fd/" +
      std::to_string(fd) +
      " ]; then echo inherited >> seen; else echo clean >> seen; fi\n"
      "echo \"$KVR_PROCESS_TEST\" >> seen\n"
      "exit 3\n";
  kvrtest::WriteFileBytes("Config", script);
  ASSERT_EQ(::chmod("Config", 0755), 0);
  ::setenv("KVR_PROCESS_TEST", "env-passed", 1);

  plat::PosixProcessRunner runner;
  EXPECT_TRUE(runner.RunAndWait("Config.exe"));  // an exit code other than 0 is still a run
  ::close(fd);
  ::unsetenv("KVR_PROCESS_TEST");
  // Written by the child before it ended, so present once the wait is over.
  EXPECT_EQ(kvrtest::ReadFileBytes("seen"),
            std::filesystem::canonical(dir.Path()).string() + "\nclean\nenv-passed\n");
}

TEST(Process, AProgramThatCannotStartFails) {
  kvrtest::TempFolder dir;
  plat::PosixProcessRunner runner;
  EXPECT_FALSE(runner.RunAndWait("Config.exe"));  // missing
  kvrtest::WriteFileBytes("Config", "#!/bin/sh\n");
  EXPECT_FALSE(runner.RunAndWait("Config.exe"));  // not executable
  // An empty name, which maps to an empty path, also fails to start.
  EXPECT_FALSE(runner.RunAndWait(""));
}

TEST(Process, ScriptedRunnerRecordsAndAnswers) {
  plat::ScriptedProcessRunner scripted;
  plat::ScopedProcesses use(&scripted);
  int ran = 0;
  // whileRunning runs only for a start that succeeds, so ran counts one, while started records
  // both requests.
  scripted.whileRunning = [&](const std::string& p) {
    EXPECT_EQ(p, "Config.exe");
    ++ran;
  };
  EXPECT_TRUE(plat::GetProcesses().RunAndWait("Config.exe"));
  scripted.startSucceeds = false;
  EXPECT_FALSE(plat::GetProcesses().RunAndWait("Config.exe"));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(scripted.started.size(), 2u);
}

}  // namespace
