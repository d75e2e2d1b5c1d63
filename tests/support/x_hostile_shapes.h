#pragma once
// Builds X files shaped to cost their reader more than their size: arrays of very many
// sizes, declarations of very many parts, strings by the hundred thousand, runs of empty
// lists, and compressed files that unpack to far more than they take.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/support/x_file_builder.h"

namespace kvrtest {

// `piece` written until the text is `size` bytes long (a part of a piece at the end).
inline std::string XRepeat(std::string_view piece, std::size_t size) {
  std::string s(piece);
  while (s.size() * 2 <= size) s += s;
  return s + s.substr(0, size - s.size());
}

// `piece` written whole as often as fits in `size` bytes.
inline std::string XRepeatWhole(std::string_view piece, std::size_t size) {
  return XRepeat(piece, size / piece.size() * piece.size());
}

// A compressed file of about `packed` bytes: `head`, then `piece` over and over, then
// `tail`. The plain file is never made whole: the packed block of pieces repeats as often
// as the size asks, since each block of pieces has another such block as its history.
// Small blocks pack a piece about a hundred times, under the ratio the reader once
// allowed. In text, the head and tail are padded with spaces to whole blocks; in binary,
// `piece` must divide the block size and the space the head and tail leave.
inline XBytes XPackedRepeat(const XBytes& header, std::string_view head, std::string_view piece,
                            std::string_view tail, std::size_t packed) {
  constexpr std::size_t kBlock = 2048;
  const bool text = std::memcmp(header.data() + 8, "txt ", 4) == 0;
  const std::string pieces = XRepeat(piece, kBlock);
  auto fill = [&](std::size_t n) { return text ? std::string(n, ' ') : pieces.substr(0, n); };
  // Blocks: head, pieces three times (the third packed as a repeat of the second), tail.
  std::string body = std::string(head) + fill(kBlock - head.size()) + pieces + pieces + pieces;
  body += fill(kBlock - tail.size()) + std::string(tail);
  XBytes plain = header;
  plain.insert(plain.end(), body.begin(), body.end());
  const XBytes file = XCompress(plain, kBlock);
  std::size_t starts[5];
  std::size_t at = 20;
  for (std::size_t& start : starts) {
    start = at;
    std::uint16_t size;
    std::memcpy(&size, file.data() + at + 2, 2);
    at += 4 + size;
  }
  const auto repeatAt = file.begin() + static_cast<std::ptrdiff_t>(starts[3]);
  const auto tailAt = file.begin() + static_cast<std::ptrdiff_t>(starts[4]);
  const std::size_t repeat = starts[4] - starts[3];
  const std::size_t more = packed > file.size() ? (packed - file.size()) / repeat : 0;
  XBytes out(file.begin(), tailAt);
  for (std::size_t i = 0; i < more; ++i) out.insert(out.end(), repeatAt, tailAt);
  out.insert(out.end(), tailAt, file.end());
  const auto total = static_cast<std::uint32_t>(plain.size() + more * kBlock);
  std::memcpy(out.data() + 16, &total, 4);
  return out;
}

// A template whose one array member has `dims` sizes, each fixed at 1 or each the count
// member before it, then instances of it (every one of length 1) until `size` bytes.
inline XBytes XManySizesText(std::size_t dims, bool named, std::size_t size) {
  std::string body = "template Sized { <5A5A0001-0000-0000-0000-000000000001> ";
  body += named ? "DWORD n; array DWORD v" : "array DWORD v";
  for (std::size_t i = 0; i < dims; ++i) body += named ? "[n]" : "[1]";
  body += "; }\n";
  body += XRepeatWhole(named ? "Sized{1;7;}" : "Sized{7;}", size - body.size() - 16);
  return XText(body);
}

// The same with fixed sizes in the binary encoding.
inline XBytes XManySizesBinary(std::size_t dims, std::size_t size) {
  using namespace xcode;
  const std::uint8_t id[16] = {0x5A, 0x5A, 2};
  XBinary b;
  b.Code(kTemplate).Name("Sized").Open().Guid(id).Code(kArray).Code(kDword).Name("v");
  for (std::size_t i = 0; i < dims; ++i) b.Code(kOBracket).Integer(1).Code(kCBracket);
  b.Code(kSemicolon).Close();
  while (b.Bytes().size() + 23 <= size) b.Name("Sized").Open().Ints({7}).Close();
  return b.Bytes();
}

// One declaration of `size` bytes made of one part written over and over: members,
// restriction names.
inline XBytes XLongDeclaration(std::string_view part, std::string_view open, std::string_view close,
                               std::size_t size) {
  std::string body = "template Long { <5A5A0003-0000-0000-0000-000000000001> ";
  body += open;
  body += XRepeatWhole(part, size - body.size() - close.size() - 20);
  body += close;
  body += " }";
  return XText(body);
}

// One object holding an array of `size` bytes of empty strings.
inline XBytes XEmptyStringsText(std::size_t size) {
  const std::string head =
      "template Texts { <5A5A0004-0000-0000-0000-000000000001> DWORD n; array STRING s[n]; }\n";
  const std::size_t count = (size - head.size() - 40) / 3;
  std::string body = head + "Texts { " + std::to_string(count) + "; ";
  body += XRepeatWhole("\"\",", count * 3);
  body.back() = ';';
  return XText(body + " }");
}

// A frame in the binary encoding holding nothing but empty lists, integer and float by
// turns, until the file is `size` bytes long: each yields no value, six bytes apiece.
inline XBytes XEmptyListsBinary(std::size_t size) {
  using namespace xcode;
  XBinary b;
  b.Name("Frame").Name("A").Open();
  for (bool floats = false; b.Bytes().size() + 8 <= size; floats = !floats) {
    b.Code(floats ? kFloatList : kIntList).Word32(0);
  }
  b.Close();
  return b.Bytes();
}

}  // namespace kvrtest
