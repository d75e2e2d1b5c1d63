#pragma once
// A disk that is full for some files: writes fail for the files whose names hold a
// part. And one with one free page.
#include <cstdio>
#include <filesystem>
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

// A disk with one free page once made, each player file taking one: a write that
// would make one more file than save/ held then, and one besides, fails.
class OnePageFree : public plat::PosixFileSystem {
 public:
  OnePageFree() : room_(FilesInSave() + 1) {}
  plat::File Open(std::string_view path, const char* mode) override {
    if (mode[0] == 'w' && FilesInSave() >= room_) return {};
    return PosixFileSystem::Open(path, mode);
  }

 private:
  static std::size_t FilesInSave() {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator("save")) n += e.is_regular_file();
    return n;
  }
  std::size_t room_;
};

}  // namespace kvrtest
