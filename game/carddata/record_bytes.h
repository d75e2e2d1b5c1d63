#pragma once
// Little-endian fields and fixed-size Shift-JIS text fields of the data files.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text.h"

inline std::int32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}
inline std::int16_t GetLe16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}
inline void PutLe32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
inline void PutLe16(std::uint8_t* p, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

// The text up to its 0 byte. A field without one is cut at its end, on a
// character boundary so that no lone lead byte is left over.
inline std::string GetFieldText(const std::uint8_t* p, std::size_t size) {
  const void* zero = std::memchr(p, 0, size);
  const std::string_view all(reinterpret_cast<const char*>(p), size);
  if (zero)
    return std::string(all.substr(0, static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p)));
  return std::string(all.substr(0, plat::CharBoundary(all, size)));
}

// Copies at most maxBytes of the text, cut on a character boundary, into a
// zeroed field of at least maxBytes + 1 bytes, so the 0 byte always follows.
inline void PutFieldText(std::uint8_t* p, std::string_view text, std::size_t maxBytes) {
  const std::size_t n = plat::CharBoundary(text, maxBytes);
  std::memcpy(p, text.data(), n);
  p[n] = 0;
}

// A bounded reader over a whole file: every read says whether the bytes were there.
class CByteReader {
 public:
  CByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Remaining() const { return size_ - pos_; }
  bool Read8(std::uint8_t& v) {
    if (Remaining() < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool Read16(std::int16_t& v) {
    if (Remaining() < 2) return false;
    v = GetLe16(data_ + pos_);
    pos_ += 2;
    return true;
  }
  bool Read32(std::int32_t& v) {
    if (Remaining() < 4) return false;
    v = GetLe32(data_ + pos_);
    pos_ += 4;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};
