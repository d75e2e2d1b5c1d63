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
