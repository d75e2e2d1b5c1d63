#pragma once
// The output of a shell command, such as xdotool driving the X server a window is on.
#include <string>

#include "tests/support/command_output.h"

namespace kvrtest {

inline std::string Shell(const std::string& command) { return CommandOutput(command + " 2>/dev/null"); }

}  // namespace kvrtest
