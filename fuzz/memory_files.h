#pragma once
// Files held in memory for the fuzz targets, so every reader runs on its real
// path through plat::GetFiles() without touching the disk. Writes fail.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/message_box.h"
#include "platform/files.h"

namespace kvrfuzz {

class MemoryFiles final : public plat::FileSystem {
 public:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;

  plat::File Open(std::string_view path, const char* mode) override {
    if (std::string_view(mode).find('r') == std::string_view::npos) return {};
    const auto it = files.find(path);
    if (it == files.end()) return {};
    return plat::MemoryFile(it->second);
  }
  bool MakeFolder(std::string_view) override { return true; }
  bool Rename(std::string_view from, std::string_view to) override {
    const auto it = files.find(from);
    if (it == files.end()) return false;
    std::vector<std::uint8_t> bytes = std::move(it->second);
    files.erase(it);
    files[std::string(to)] = std::move(bytes);
    return true;
  }
  bool Remove(std::string_view path) override {
    const auto it = files.find(path);
    if (it == files.end()) return false;
    files.erase(it);
    return true;
  }
  bool Exists(std::string_view path) override { return files.find(path) != files.end(); }
  std::string CurrentFolder() override { return "/fuzz"; }
  bool SetCurrentFolder(std::string_view) override { return false; }
};

// Boxes are answered at once and not kept.
class QuietBoxes final : public plat::MessageBoxes {
 public:
  plat::BoxAnswer Show(const std::string&, const std::string&, plat::BoxIcon, plat::BoxButtons) override {
    return plat::BoxAnswer::Ok;
  }
};

// Installs both for the whole run of a fuzz target.
inline MemoryFiles& Install() {
  static MemoryFiles files;
  static QuietBoxes boxes;
  plat::ServiceSlot<plat::FileSystem>::Set(&files);
  plat::ServiceSlot<plat::MessageBoxes>::Set(&boxes);
  return files;
}

inline std::vector<std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) {
  return std::vector<std::uint8_t>(data, data + size);
}

}  // namespace kvrfuzz
