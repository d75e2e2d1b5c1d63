/*
 * Clears, measures, extends and copies the fixed name buffer with raw byte calls.
 */
#include "game/model3d/fixed_string.h"

#include <cstring>

void kvrCFixedString::Clear() { std::memset(text_, 0, sizeof text_); }

std::int32_t kvrCFixedString::Length() const {
  const void* nul = std::memchr(text_, 0, sizeof text_);
  return nul ? static_cast<std::int32_t>(static_cast<const char*>(nul) - text_) : kSize;
}

void kvrCFixedString::Append(char c) {
  const std::int32_t n = Length();
  // At 255 characters further input is dropped, so the last byte stays free for the terminator.
  if (n < kSize - 1) text_[n] = c;
}

void kvrCFixedString::Copy(const kvrCFixedString& src) { std::memcpy(text_, src.text_, sizeof text_); }
