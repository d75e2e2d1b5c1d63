#pragma once
// Builds X files for tests: text bodies behind a header, binary token streams, and the
// compressed forms of either.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kvrtest {

using XBytes = std::vector<std::uint8_t>;

inline XBytes XHeader(const char* format, const char* floats = "0032") {
  std::string h = std::string("xof 0303") + format + floats;
  return XBytes(h.begin(), h.end());
}

inline XBytes XText(std::string_view body, const char* floats = "0032") {
  XBytes b = XHeader("txt ", floats);
  b.resize(16 + body.size());
  std::memcpy(b.data() + 16, body.data(), body.size());
  return b;
}

// The token codes of the binary encoding.
namespace xcode {
enum : std::uint16_t {
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntList = 6,
  kFloatList = 7,
  kOBrace = 10,
  kCBrace = 11,
  kOBracket = 14,
  kCBracket = 15,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
  kDword = 41,
  kStringType = 49,
  kArray = 52,
};
}  // namespace xcode

// Binary tokens, written in order.
class XBinary {
 public:
  explicit XBinary(bool doubles = false)
      : doubles_(doubles), bytes_(XHeader("bin ", doubles ? "0064" : "0032")) {}
  XBinary& Code(std::uint16_t code) { return Put(&code, 2); }
  XBinary& Name(std::string_view s) {
    return Code(xcode::kName).Word32(static_cast<std::uint32_t>(s.size())).Raw(s);
  }
  // A string and the separator that ends it: a semicolon, or a comma inside a list.
  XBinary& String(std::string_view s, std::uint16_t terminator = xcode::kSemicolon) {
    return Code(xcode::kString).Word32(static_cast<std::uint32_t>(s.size())).Raw(s).Code(terminator);
  }
  XBinary& Integer(std::uint32_t v) { return Code(xcode::kInteger).Word32(v); }
  XBinary& Guid(const std::uint8_t (&g)[16]) { return Code(xcode::kGuid).Put(g, 16); }
  XBinary& Ints(std::initializer_list<std::uint32_t> v) {
    Code(xcode::kIntList).Word32(static_cast<std::uint32_t>(v.size()));
    for (std::uint32_t x : v) Word32(x);
    return *this;
  }
  XBinary& Floats(std::initializer_list<double> v) {
    Code(xcode::kFloatList).Word32(static_cast<std::uint32_t>(v.size()));
    for (double x : v) {
      if (doubles_) {
        Put(&x, 8);
      } else {
        const float f = static_cast<float>(x);
        Put(&f, 4);
      }
    }
    return *this;
  }
  XBinary& Open() { return Code(xcode::kOBrace); }
  XBinary& Close() { return Code(xcode::kCBrace); }
  XBinary& Word32(std::uint32_t v) { return Put(&v, 4); }
  XBinary& Raw(std::string_view s) { return Put(s.data(), s.size()); }
  XBinary& Put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
    return *this;
  }
  const XBytes& Bytes() const { return bytes_; }

 private:
  bool doubles_;
  XBytes bytes_;
};

// The compressed form of a plain file: its header with the format changed, the unpacked
// size, then blocks of at most `blockSize` bytes, each deflated with the one before as
// its history. A block that repeats the one before it, history and all, is packed once.
inline XBytes XCompress(const XBytes& plain, std::size_t blockSize = 32768) {
  XBytes out(plain.begin(), plain.begin() + 16);
  std::memcpy(out.data() + 8, std::memcmp(plain.data() + 8, "txt ", 4) == 0 ? "tzip" : "bzip", 4);
  const auto total = static_cast<std::uint32_t>(plain.size());
  out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&total),
             reinterpret_cast<const std::uint8_t*>(&total) + 4);
  std::size_t previous = 16;
  XBytes packed;
  for (std::size_t at = 16; at < plain.size(); at += blockSize) {
    const std::size_t n = std::min(blockSize, plain.size() - at);
    const bool repeat =
        at >= 16 + 2 * blockSize && n == blockSize &&
        std::memcmp(plain.data() + previous, plain.data() + at - 2 * blockSize, 2 * blockSize) == 0;
    if (!repeat) {
      z_stream z{};
      deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      if (at > 16) deflateSetDictionary(&z, plain.data() + previous, static_cast<uInt>(at - previous));
      packed.assign(deflateBound(&z, n) + 16, 0);
      z.next_in = const_cast<Bytef*>(plain.data() + at);
      z.avail_in = static_cast<uInt>(n);
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, Z_FINISH);
      packed.resize(z.total_out);
      deflateEnd(&z);
    }
    const auto un = static_cast<std::uint16_t>(n);
    const auto pk = static_cast<std::uint16_t>(packed.size() + 2);
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&un),
               reinterpret_cast<const std::uint8_t*>(&un) + 2);
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&pk),
               reinterpret_cast<const std::uint8_t*>(&pk) + 2);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
    previous = at;
  }
  return out;
}

}  // namespace kvrtest
