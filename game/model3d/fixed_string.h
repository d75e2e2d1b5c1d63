#pragma once
// A name in a buffer of exactly 256 bytes: at most 255 characters and a terminator.
#include <cstdint>

class kvrCFixedString {
 public:
  static constexpr int kSize = 256;

  kvrCFixedString() { Clear(); }
  ~kvrCFixedString() { Clear(); }
  kvrCFixedString(const kvrCFixedString&) = delete;
  kvrCFixedString& operator=(const kvrCFixedString&) = delete;

  void Clear();
  // Index of the first 0 byte, or kSize when there is none.
  std::int32_t Length() const;
  // Writes c at Length while that is below 255; longer input is cut. The buffer must have
  // been cleared: no terminator is written.
  void Append(char c);
  void Copy(const kvrCFixedString& src);
  const char* Get() const { return text_; }

 private:
  char text_[kSize];
};
