/*
 * Works on text buffers of kTextBufferSize bytes: a strict number parser behind IsNumber and
 * TextToFloat, plus substring search, insertion, deletion and formatting. InsertString builds the
 * result in a zeroed copy capped at 255 bytes and writes the whole buffer back, so the result
 * always ends in a zero. DeleteString shifts the tail of the whole buffer left.
 */
#include "game/engine/string_utils.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the number syntax; fills the parts when the whole text follows it.
struct NumberParts {
  float mantissa = 0;
  int sign = 1;
  int exponent = 0;
  int exponentSign = 1;
};

bool ParseNumber(const char* text, NumberParts& out) {
  if (!text) return false;
  const char* p = text;
  if (*p == '-') {
    out.sign = -1;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  bool digits = false;
  while (IsDigit(*p)) {
    // The mantissa is kept unsigned, and the sign is applied in TextToFloat.
    out.mantissa = out.mantissa * 10 + static_cast<float>(*p - '0');
    digits = true;
    ++p;
  }
  if (*p == '.') {
    ++p;
    float divisor = 10;
    while (IsDigit(*p)) {
      out.mantissa += static_cast<float>(*p - '0') / divisor;
      divisor *= 10;
      digits = true;
      ++p;
    }
  }
  // At least one digit is needed on one side of the point: "5." and ".5" pass, while "." and "-"
  // fail.
  if (!digits) return false;
  if (*p == 'E' || *p == 'e') {
    ++p;
    if (*p == '-') {
      out.exponentSign = -1;
      ++p;
    } else if (*p == '+') {
      ++p;
    }
    while (IsDigit(*p)) {
      // Saturate: a huge exponent gives inf or 0 instead of overflowing the int.
      if (out.exponent < 100000) out.exponent = out.exponent * 10 + (*p - '0');
      ++p;
    }
  }
  // Any trailing character fails the whole text; "1e" passes with exponent 0.
  return *p == '\0';
}

std::int32_t BufferLength(const char* buffer) {
  const void* z = std::memchr(buffer, 0, kTextBufferSize);
  // A buffer with no zero counts as full, at kTextBufferSize.
  return z ? static_cast<std::int32_t>(static_cast<const char*>(z) - buffer) : kTextBufferSize;
}

}  // namespace

bool IsNumber(const char* text) {
  NumberParts parts;
  return ParseNumber(text, parts);
}

float TextToFloat(const char* text) {
  NumberParts parts;
  // Returns -65535.0f for any text that fails the parse.
  if (!ParseNumber(text, parts)) return -65535.0f;
  const double scale = std::pow(10.0, static_cast<double>(parts.exponent * parts.exponentSign));
  // "-1.5e2" gives mantissa 1.5, sign -1 and exponent 2, so the result is -150.
  return static_cast<float>(scale * static_cast<double>(parts.mantissa * static_cast<float>(parts.sign)));
}

std::int32_t FindSubstring(const char* text, const char* pattern, std::int32_t length) {
  // Not found, and bad input, both return kTextBufferSize.
  if (!text || !pattern || length <= 0) return kTextBufferSize;
  // A full buffer has no zero: the match must end inside its 256 bytes too.
  for (std::int32_t i = 0; i < kTextBufferSize && text[i] != '\0'; ++i) {
    std::int32_t k = 0;
    while (k < length && i + k < kTextBufferSize && text[i + k] != '\0' && text[i + k] == pattern[k]) ++k;
    if (k == length) return i;
  }
  return kTextBufferSize;
}

void InsertString(char* buffer, const char* text, std::int32_t position, std::int32_t count) {
  if (!buffer) return;
  char fresh[kTextBufferSize] = {};
  const std::int32_t n = BufferLength(buffer) > 255 ? 255 : BufferLength(buffer);
  if (position < 0) position = 0;
  if (position > n) position = n;
  if (count < 0 || !text) count = 0;
  // Counts are clamped so that the text never passes 255 bytes.
  if (position + count > 255) count = 255 - position;
  std::memcpy(fresh, buffer, static_cast<std::size_t>(position));
  // Bytes asked for past the text's own end stay zero instead of being read.
  const std::int32_t textLength = static_cast<std::int32_t>(strnlen(text ? text : "", 255));
  const std::int32_t copied = count < textLength ? count : textLength;
  if (copied > 0) std::memcpy(fresh + position, text, static_cast<std::size_t>(copied));
  // The old text after the position moves right by count: inserting "XY" at 1 with count 2 into
  // "abc" gives "aXYbc".
  std::int32_t rest = n - position;
  if (rest > 255 - position - count) rest = 255 - position - count;
  if (rest > 0) std::memcpy(fresh + position + count, buffer + position, static_cast<std::size_t>(rest));
  std::memcpy(buffer, fresh, kTextBufferSize);
}

void DeleteString(char* buffer, std::int32_t position, std::int32_t count) {
  if (!buffer || position < 0 || position > 255 || count <= 0) return;
  char old[kTextBufferSize];
  std::memcpy(old, buffer, kTextBufferSize);
  std::memset(buffer, 0, kTextBufferSize);
  std::memcpy(buffer, old, static_cast<std::size_t>(position));
  // Bytes from position + count onward move left by count: deleting 2 at 1 from "abcdef" leaves
  // "adef".
  const std::int32_t tail = kTextBufferSize - position - count;
  if (tail > 0) std::memcpy(buffer + position, old + position + count, static_cast<std::size_t>(tail));
}

std::int32_t FormatString(char* buffer, const char* format, ...) {
  if (!buffer || !format) return -1;
  va_list args;
  va_start(args, format);
  // Returns the full length that the text would have had, so 256 or more means it was cut, and a
  // negative value means the format failed.
  const int r = std::vsnprintf(buffer, kTextBufferSize, format, args);
  va_end(args);
  return r;
}
