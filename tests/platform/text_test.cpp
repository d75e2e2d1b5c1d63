#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/paths.h"

namespace {

TEST(Cp932, LeadBytes) {
  struct Row {
    unsigned byte;
    bool lead;
  } rows[] = {{0x00, false}, {0x40, false}, {0x5C, false}, {0x7F, false}, {0x80, false},
              {0x81, true},  {0x9F, true},  {0xA0, false}, {0xA1, false}, {0xDF, false},
              {0xE0, true},  {0xFC, true},  {0xFD, false}, {0xFF, false}};
  for (const Row& r : rows) EXPECT_EQ(plat::IsLeadByte(static_cast<std::uint8_t>(r.byte)), r.lead) << r.byte;
}

TEST(Cp932, ConvertsBothWays) {
  // "表示" in code page 932: the first character's trail byte is 0x5C.
  const std::string sjis = "\x95\x5C\x8E\xA6";
  EXPECT_EQ(plat::Cp932ToUtf8(sjis), "表示");
  EXPECT_EQ(plat::Utf8ToCp932("表示"), sjis);
  // Half-width katakana and ASCII pass through.
  EXPECT_EQ(plat::Cp932ToUtf8("A\xB1"), "Aｱ");
}

TEST(Cp932, BadBytesAreMarkedNotDropped) {
  EXPECT_EQ(plat::Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");  // a lone lead byte at the end
  EXPECT_EQ(plat::Utf8ToCp932("a\xFF"
                              "b"),
            "a?b");
}

TEST(Cp932, CharBoundaryNeverSplitsACharacter) {
  const std::string text =
      "ab\x95\x5C"
      "c";
  struct Row {
    std::size_t limit, expect;
  } rows[] = {{0, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {9, 5}};
  for (const Row& r : rows) EXPECT_EQ(plat::CharBoundary(text, r.limit), r.expect) << r.limit;
}

TEST(Paths, BackslashBecomesSlashButTrailBytesStay) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"save\\basic\\pt_deck.dat", "save/basic/pt_deck.dat"},
      {"data\\\x95\x5C.dat", "data/\x95\x5C.dat"},  // 表: trail byte 0x5C kept
      {"\x83\x5C\\x", "\x83\x5C/x"},                // ソ followed by a separator
      {"\xB1\\a", "\xB1/a"},                        // half-width kana is one byte
      {"plain", "plain"},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(plat::NativePath(r.in), r.out) << r.in;
}

}  // namespace
