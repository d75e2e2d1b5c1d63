/*
 * Splits log.txt in the current folder at each CR LF and drops the first line; any text after the
 * last CR LF is left out.
 */
#include "tests/support/log_lines.h"

#include "tests/support/temp_folder.h"

namespace kvrtest {

std::vector<std::string> LogLines() {
  const std::string text = ReadFileBytes("log.txt");
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

}  // namespace kvrtest
