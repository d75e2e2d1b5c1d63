#pragma once
// Where the running program's own file is.
#include <string>

namespace plat {

// The full native path of the program file; empty when it cannot be told.
std::string ProgramFile();

}  // namespace plat
