#pragma once
// Byte-string helpers over plain texts and fixed 256-byte text buffers.
#include <cstdint>

constexpr int kTextBufferSize = 256;

bool IsNumber(const char* text);
// The value of a number text; -65535 for anything else.
float TextToFloat(const char* text);
// First position (0..255) where `length` bytes of pattern stand in text; 256 when none.
std::int32_t FindSubstring(const char* text, const char* pattern, std::int32_t length);
// Inserts `count` bytes of text at `position`; the result is cut at 255 bytes.
void InsertString(char* buffer, const char* text, std::int32_t position, std::int32_t count);
// Removes `count` bytes at `position`; the freed tail becomes zeros.
void DeleteString(char* buffer, std::int32_t position, std::int32_t count);
// vsprintf into a 256-byte buffer, cut to fit; returns the length the whole text needed.
std::int32_t FormatString(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
