#pragma once
// Starting a program beside the game and waiting for it to end.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/service.h"

namespace plat {

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts the program (a game path in code page 932, such as "Config.exe") in the
  // current folder with the current environment and waits without a time limit.
  // False when it could not be started; how it ended is not reported.
  [[nodiscard]] virtual bool RunAndWait(std::string_view program) = 0;
};

// posix_spawn of the program's file in the current folder; a ".exe" ending is
// dropped, so "Config.exe" starts ./Config. The path is never searched for.
class PosixProcessRunner final : public ProcessRunner {
 public:
  [[nodiscard]] bool RunAndWait(std::string_view program) override;
};

// Records every start and answers with a set result; `whileRunning` stands in
// for what the program does before it ends (a test writes its files there).
class ScriptedProcessRunner final : public ProcessRunner {
 public:
  [[nodiscard]] bool RunAndWait(std::string_view program) override {
    started.emplace_back(program);
    if (startSucceeds && whileRunning) whileRunning(started.back());
    return startSucceeds;
  }
  std::vector<std::string> started;
  bool startSucceeds = true;
  std::function<void(const std::string&)> whileRunning;
};

// The file that RunAndWait starts for a program name.
std::string ProgramFile(std::string_view program);

template <>
ProcessRunner& ServiceSlot<ProcessRunner>::Default();

inline ProcessRunner& GetProcesses() { return ServiceSlot<ProcessRunner>::Get(); }
using ScopedProcesses = ScopedService<ProcessRunner>;

}  // namespace plat
