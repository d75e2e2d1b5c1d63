#pragma once
// Seeds built by code: written into the corpus folder given on the command line when
// it is still empty, so a short run starts from files that pass the first checks.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kvrfuzz {

inline void WriteSeeds(int argc, char** argv, const std::vector<std::string>& seeds) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    std::error_code ec;
    const std::filesystem::path dir(argv[i]);
    if (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)) return;
    for (std::size_t n = 0; n < seeds.size(); ++n) {
      const std::string path = (dir / ("seed" + std::to_string(n))).string();
      if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(seeds[n].data(), 1, seeds[n].size(), f);
        std::fclose(f);
      }
    }
    return;
  }
}

}  // namespace kvrfuzz
