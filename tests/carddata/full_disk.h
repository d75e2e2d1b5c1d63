#pragma once
// A disk that is full for some files: writes fail for the files whose names hold a part.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kvrtest {

class FullDisk : public plat::PosixFileSystem {
 public:
  explicit FullDisk(std::string part) : part_(std::move(part)) {}
  plat::File Open(std::string_view path, const char* mode) override {
    if (mode[0] == 'w' && path.find(part_) != std::string_view::npos) return {};
    return PosixFileSystem::Open(path, mode);
  }

 private:
  std::string part_;
};

}  // namespace kvrtest
