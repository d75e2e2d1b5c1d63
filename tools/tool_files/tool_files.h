#pragma once
// How the generators write into the run folder and the build: every file in one step
// (written beside it, flushed and renamed over it), and only when its bytes change, so
// an unchanged file keeps its time stamp and the build sees nothing new.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolfiles {

// Makes the folder and every missing folder above it; true when it exists afterwards.
[[nodiscard]] bool MakeFolders(std::string_view path);

// Writes the bytes unless the file already holds exactly them. False when the write
// fails, the old file then left as it was; `written`, when given, says whether it was.
[[nodiscard]] bool WriteIfChanged(std::string_view path, const void* data, std::size_t size,
                                  bool* written = nullptr);
[[nodiscard]] inline bool WriteIfChanged(std::string_view path, const std::vector<std::uint8_t>& bytes,
                                         bool* written = nullptr) {
  return WriteIfChanged(path, bytes.data(), bytes.size(), written);
}
[[nodiscard]] inline bool WriteIfChanged(std::string_view path, std::string_view bytes,
                                         bool* written = nullptr) {
  return WriteIfChanged(path, bytes.data(), bytes.size(), written);
}

}  // namespace toolfiles
