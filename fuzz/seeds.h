#pragma once
// Seeds built by code: written into the corpus folder given on the command line when
// it is still empty, so a short run starts from files that pass the first checks.
// The files the build writes into the game's run folder are seeds too, when
// KVR_RUN_DIR names that folder.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
      std::ofstream(path, std::ios::binary) << seeds[n];
    }
    return;
  }
}

inline std::string AsSeed(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A file of the run folder by its '/'-separated path; empty when there is none.
inline std::string RunFile(const std::string& relative) {
  const char* run = std::getenv("KVR_RUN_DIR");
  if (!run || !*run) return {};
  std::ifstream in(std::filesystem::path(run) / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the run folder, at any depth, whose name ends in `extension`.
inline std::vector<std::string> RunFilesEndingIn(const std::string& extension) {
  std::vector<std::string> out;
  const char* run = std::getenv("KVR_RUN_DIR");
  std::error_code ec;
  if (!run || !*run || !std::filesystem::is_directory(run, ec)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(run, ec)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.size() < extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
      continue;
    std::ifstream in(e.path(), std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

// Appends the seed when it is not empty.
inline void AddSeed(std::vector<std::string>& seeds, std::string seed) {
  if (!seed.empty()) seeds.push_back(std::move(seed));
}

}  // namespace kvrfuzz
