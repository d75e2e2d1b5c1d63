#pragma once
// Where the platform's tests leave pictures for a person to look at: a folder of the
// build, never the folder a test is run in.
#include <filesystem>
#include <string>

namespace kvrtest {

inline std::string PlatformShot(const std::string& name) {
  std::filesystem::create_directories(KVR_PLATFORM_SHOTS);
  return std::string(KVR_PLATFORM_SHOTS) + "/" + name;
}

}  // namespace kvrtest
