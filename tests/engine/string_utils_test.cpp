/*
 * Tests the text helpers that work on fixed buffers of kTextBufferSize bytes (256 here, 255
 * characters plus a zero). IsNumber and TextToFloat read numeric text. FindSubstring,
 * InsertString, DeleteString and FormatString must keep every read and write inside the buffer,
 * even when it holds no terminating zero.
 */
#include "game/engine/string_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The rows accept an optional sign, digits with at most one point and an optional e/E exponent. An
// exponent with no digits ("1e") passes, but a number needs a digit before the exponent ("-.e1"
// fails), and any trailing character fails.
TEST(StringUtils, NumberSyntax) {
  struct Row {
    const char* text;
    bool number;
  } rows[] = {{"12", true},     {"-3.5", true}, {".5", true},   {"1e5", true},    {"2E-3", true},
              {"1e", true},     {"12.", true},  {"+7", true},   {"", false},      {"-", false},
              {"+", false},     {".", false},   {"e5", false},  {"12abc", false}, {"1.2.3", false},
              {"12e5x", false}, {"1 ", false},  {"-.e1", false}};
  for (const Row& r : rows) EXPECT_EQ(IsNumber(r.text), r.number) << '"' << r.text << '"';
  EXPECT_FALSE(IsNumber(nullptr));
}

// Text that IsNumber rejects yields -65535, the same value that "-65535" itself parses to.
TEST(StringUtils, TextToFloat) {
  struct Row {
    const char* text;
    float value;
  } rows[] = {{"-3.5", -3.5f},  {"2E-3", 0.002f},      {"1e", 1.0f},   {"12abc", -65535.0f},
              {".", -65535.0f}, {"-65535", -65535.0f}, {"+25", 25.0f}, {"1.5e2", 150.0f}};
  for (const Row& r : rows) EXPECT_FLOAT_EQ(TextToFloat(r.text), r.value) << r.text;
}

TEST(StringUtils, FindSubstring) {
  // The result is the index of the first match of the pattern's first count characters, or 256
  // when none is found; a count of 0 never matches.
  EXPECT_EQ(FindSubstring("abcdef", "abc", 3), 0);
  EXPECT_EQ(FindSubstring("abcdef", "def", 3), 3);
  EXPECT_EQ(FindSubstring("abcdef", "xyz", 3), 256);
  EXPECT_EQ(FindSubstring("abcdef", "abc", 0), 256);
  EXPECT_EQ(FindSubstring("ab", "abc", 3), 256);  // stops at the text's end

  // A full buffer with no zero: the bytes after it are not part of its text.
  struct {
    char buffer[kTextBufferSize];
    char after[4];
  } full;
  std::memset(full.buffer, 'a', sizeof full.buffer);
  full.buffer[254] = 'x';
  full.buffer[255] = 'y';
  std::memcpy(full.after, "z\0\0", 4);
  EXPECT_EQ(FindSubstring(full.buffer, "xy", 2), 254);
  EXPECT_EQ(FindSubstring(full.buffer, "xyz", 3), 256);
  EXPECT_EQ(FindSubstring(full.buffer, "yz", 2), 256);
  // On the heap, exactly 256 bytes: the sanitizers see any read past them.
  std::vector<char> heap(full.buffer, full.buffer + kTextBufferSize);
  EXPECT_EQ(FindSubstring(heap.data(), "yz", 2), 256);
}

// Returns a zero-filled 256-byte buffer with text at its start, so the trailing zeros can be
// compared too.
std::string Buffer(const char* text) {
  std::string b(kTextBufferSize, '\0');
  std::memcpy(b.data(), text, std::strlen(text));
  return b;
}

TEST(StringUtils, InsertStringCutsAt255) {
  const std::string old(250, 'o');
  std::string b = Buffer(old.c_str());
  // 10 + 250 characters exceed 255, so the tail is cut: 245 'o' remain, and byte 255 stays zero.
  InsertString(b.data(), "iiiiiiiiii", 0, 10);
  EXPECT_EQ(std::string(b.c_str()), std::string(10, 'i') + std::string(245, 'o'));
  EXPECT_EQ(b[255], '\0');

  b = Buffer(old.c_str());
  // Inserting at the end gives 250 + 10, which is cut to 255, leaving only five 'i'.
  InsertString(b.data(), "iiiiiiiiii", 250, 10);
  EXPECT_EQ(std::string(b.c_str()), old + "iiiii");

  b = Buffer("abc");
  // Position 99 lies past the text's length of 3, so the insert is appended with no gap.
  InsertString(b.data(), "XY", 99, 2);  // past the end: appended
  EXPECT_EQ(std::string(b.c_str()), "abcXY");
}

TEST(StringUtils, InsertStringNeverReadsOrWritesOutOfBounds) {
  // A buffer with no zero among its 256 bytes, a short text with a huge count,
  // and negative numbers: all stay inside the buffers.
  std::string full(kTextBufferSize, 'f');
  // The count 1000 is limited to the two characters of "ab", and the full buffer is cut so that
  // byte 255 becomes zero.
  InsertString(full.data(), "ab", 3, 1000);
  EXPECT_EQ(full.substr(0, 5), std::string("fffab"));
  EXPECT_EQ(full[255], '\0');
  std::string b = Buffer("abc");
  // A negative position and a negative count leave the text unchanged.
  InsertString(b.data(), "Z", -4, -1);
  EXPECT_EQ(std::string(b.c_str()), "abc");
}

TEST(StringUtils, DeleteString) {
  std::string b = Buffer("abcdef");
  DeleteString(b.data(), 1, 2);
  EXPECT_EQ(std::string(b.c_str()), "adef");
  b = Buffer("abcdef");
  // A position past the buffer and a count of 0 both change no byte.
  DeleteString(b.data(), 300, 2);
  EXPECT_EQ(b, Buffer("abcdef"));
  DeleteString(b.data(), 0, 0);
  EXPECT_EQ(b, Buffer("abcdef"));
  std::string full(kTextBufferSize, 'f');
  // 250 + 100 runs past 256, so only bytes 250 to 255 are cleared.
  DeleteString(full.data(), 250, 100);  // count past the end: the tail is cleared
  EXPECT_EQ(full, std::string(250, 'f') + std::string(6, '\0'));
  full.assign(kTextBufferSize, 'f');
  // The remaining 252 bytes shift left to index 0, and the 4 freed bytes at the end become zeros.
  DeleteString(full.data(), 0, 4);
  EXPECT_EQ(full, std::string(252, 'f') + std::string(4, '\0'));
}

TEST(StringUtils, FormatStringIsBoundedToTheBuffer) {
  char buffer[kTextBufferSize + 8];
  std::memset(buffer, 'x', sizeof buffer);
  const std::string big(400, 'a');
  // The return value is the full formatted length (400), as with snprintf, while only 255
  // characters and a zero are written.
  EXPECT_EQ(FormatString(buffer, "%s", big.c_str()), 400);
  EXPECT_EQ(std::strlen(buffer), 255u);
  EXPECT_EQ(buffer[kTextBufferSize], 'x');  // nothing written past the 256 bytes
  EXPECT_EQ(FormatString(buffer, "%d-%s", 7, "ok"), 4);
  EXPECT_STREQ(buffer, "7-ok");
}

}  // namespace
