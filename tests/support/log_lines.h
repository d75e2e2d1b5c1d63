#pragma once
// The entries of log.txt in the current folder: its CR LF lines after the start line.
#include <string>
#include <vector>

namespace kvrtest {

std::vector<std::string> LogLines();

}  // namespace kvrtest
