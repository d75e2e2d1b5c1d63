/*
 * Turns a byte buffer of 16-bit token codes into tokens: names, strings, integers, GUIDs,
 * punctuation and type words, plus integer or float lists handed out one value per Read call. The
 * cursor `p_` moves forward only, and `listLeft_` with `listFloats_` carries an open list from one
 * call to the next, so its values come out before the next code is read. `doubles_` decides
 * whether float lists hold 8-byte or 4-byte values. `MakeBinaryLexer` is the only way to build
 * one.
 */
#include <cstring>
#include <utility>

#include "platform/xfile/x_token.h"

namespace plat::xfile {

namespace {

// The only two codes allowed to end a string.
constexpr std::uint16_t kComma = 19;
constexpr std::uint16_t kSemicolon = 20;

class BinaryLexer final : public Lexer {
 public:
  BinaryLexer(const std::uint8_t* p, std::size_t n, bool doubles) : p_(p), end_(p + n), doubles_(doubles) {}
  std::size_t Remaining() const override { return static_cast<std::size_t>(end_ - p_); }

 protected:
  bool Read(Token* out) override {
    *out = Token{};
    std::uint16_t code = 0;
    // An empty list yields no value, so the token is the one after it: a run of them is
    // stepped over here, and each costs a step, as its six bytes are worth.
    for (;;) {
      if (listLeft_ > 0) return ListValue(out);
      // At the end of input the result is true with the token left as reset above.
      if (p_ == end_) return true;
      if (!Get(&code)) return Fail("truncated token");
      if (code != 6 && code != 7) break;
      std::uint32_t n;
      if (!Get(&n)) return Fail("truncated list");
      const std::size_t size = code == 7 && doubles_ ? 8 : 4;
      // Dividing instead of multiplying cannot overflow: 10 floats of 4 bytes need 40 bytes left,
      // so a count above Remaining()/4 is refused before any value is read, which is why ListValue
      // never checks bounds.
      if (n > Remaining() / size) return Fail("list longer than the file");
      listLeft_ = n;
      listFloats_ = code == 7;
      if (n == 0) CountSteps(1);
    }
    switch (code) {
      case 1:    // name
      case 2: {  // string
        std::uint32_t n;
        if (!Get(&n) || n > Remaining()) return Fail("truncated name or string");
        out->text.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        out->type = code == 1 ? Tok::Name : Tok::String;
        if (code == 2) {
          // A string ends in the separator token after it, one 16-bit word like every token.
          std::uint16_t terminator;
          if (!Get(&terminator)) return Fail("truncated string");
          if (terminator != kComma && terminator != kSemicolon) {
            return Fail("string not ended by a comma or semicolon");
          }
          // Writers that took the terminator for 32 bits leave a zero word, and no token is 0.
          if (Remaining() >= 2 && p_[0] == 0 && p_[1] == 0) p_ += 2;
        }
        return true;
      }
      case 3:
        if (!Get(&out->integer)) return Fail("truncated integer");
        // `number` also holds the value, so a reader wanting either form has it.
        out->number = out->integer;
        out->type = Tok::Integer;
        return true;
      case 5:
        // The 16 bytes are copied as they lie, without reordering.
        if (Remaining() < 16) return Fail("truncated GUID");
        std::memcpy(out->guid.bytes.data(), p_, 16);
        p_ += 16;
        out->type = Tok::Guid;
        return true;
      default: break;
    }
    // Every other code is looked up here by a linear search; 6 and 7 never reach this table, and
    // an unlisted code fails.
    static const std::pair<std::uint16_t, Tok> kCodes[] = {
        {10, Tok::OBrace},   {11, Tok::CBrace},   {12, Tok::OParen},    {13, Tok::CParen},
        {14, Tok::OBracket}, {15, Tok::CBracket}, {16, Tok::OAngle},    {17, Tok::CAngle},
        {18, Tok::Dot},      {19, Tok::Comma},    {20, Tok::Semicolon}, {31, Tok::Template},
        {40, Tok::Word},     {41, Tok::Dword},    {42, Tok::FloatType}, {43, Tok::DoubleType},
        {44, Tok::Char},     {45, Tok::Uchar},    {46, Tok::Sword},     {47, Tok::Sdword},
        {48, Tok::Void},     {49, Tok::Lpstr},    {50, Tok::Unicode},   {51, Tok::Cstring},
        {52, Tok::Array},
    };
    for (const auto& [c, t] : kCodes) {
      if (c == code) {
        out->type = t;
        return true;
      }
    }
    return Fail("unknown binary token");
  }

 private:
  // The next value of the list being read.
  bool ListValue(Token* out) {
    // No bounds check is needed: Read refused the list unless all its values fit in the bytes
    // left.
    --listLeft_;
    if (listFloats_) {
      out->type = Tok::Float;
      if (doubles_) {
        double d;
        std::memcpy(&d, p_, 8);
        out->number = d;
        p_ += 8;
      } else {
        float f;
        std::memcpy(&f, p_, 4);
        out->number = f;
        p_ += 4;
      }
    } else {
      out->type = Tok::Integer;
      std::memcpy(&out->integer, p_, 4);
      out->number = out->integer;
      p_ += 4;
    }
    return true;
  }
  template <class T>
  bool Get(T* v) {
    // On a short read the cursor stays where it was.
    if (Remaining() < sizeof(T)) return false;
    std::memcpy(v, p_, sizeof(T));
    p_ += sizeof(T);
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool doubles_;
  // Values of the open list still to hand out; while nonzero, each Read returns one of them.
  std::uint32_t listLeft_ = 0;
  bool listFloats_ = false;
};

}  // namespace

std::unique_ptr<Lexer> MakeBinaryLexer(const std::uint8_t* p, std::size_t n, bool doubles) {
  return std::make_unique<BinaryLexer>(p, n, doubles);
}

}  // namespace plat::xfile
