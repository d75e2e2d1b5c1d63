#pragma once
// Captured standard error as lines, less those libpng prints of its own inside the image
// library each time it refuses a file, which nothing outside that library can quiet.
#include <sstream>
#include <string>
#include <vector>

namespace kvrtest {

inline std::vector<std::string> StderrLines(const std::string& said) {
  std::vector<std::string> lines;
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("libpng error: ")) lines.push_back(line);
  }
  return lines;
}

}  // namespace kvrtest
