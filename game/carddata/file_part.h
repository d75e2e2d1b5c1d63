#pragma once
// Reads up to maxBytes of a file from an offset, for readers of fixed records
// that must not load a whole file they did not write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be opened. An offset past the end gives no bytes.
// fileSize, when given, receives the size of the whole file.
bool ReadFilePart(const std::string& path, std::int64_t offset, std::size_t maxBytes,
                  std::vector<std::uint8_t>& out, std::int64_t* fileSize = nullptr);

// Moves a file out of the way of a write that would replace it, under the first
// free name "<path>.unread", "<path>.unread2", ... so no later write reaches it.
// The new name, or empty when the file could not be moved.
std::string SetFileAside(const std::string& path);
