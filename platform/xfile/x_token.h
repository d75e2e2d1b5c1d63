#pragma once
// The tokens that every encoding of an X file reads as, and the one interface of their
// lexers, so that the parser never knows which encoding it reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/xfile/x_file.h"

namespace plat::xfile {

enum class Tok : std::uint8_t {
  End,
  Name,
  String,
  Integer,
  Float,
  Guid,
  OBrace,
  CBrace,
  OParen,
  CParen,
  OBracket,
  CBracket,
  OAngle,
  CAngle,
  Dot,
  Comma,
  Semicolon,
  Template,
  Word,
  Dword,
  FloatType,
  DoubleType,
  Char,
  Uchar,
  Sword,
  Sdword,
  Void,
  Lpstr,
  Unicode,
  Cstring,
  Array,
};

struct Token {
  Tok type = Tok::End;
  std::string text;
  std::uint32_t integer = 0;
  double number = 0;
  struct Guid guid {};
};

inline bool IsPrimitiveKeyword(Tok t) { return t >= Tok::Word && t <= Tok::Cstring && t != Tok::Void; }
inline bool IsSeparator(Tok t) { return t == Tok::Comma || t == Tok::Semicolon; }

// The lexers share one interface: tokens one at a time, with one of look-ahead.
class Lexer {
 public:
  virtual ~Lexer() = default;
  const Token& Peek() {
    if (!peeked_) {
      ++tokens_;
      ok_ = ok_ && Read(&next_);
      if (!ok_) next_ = Token{};
      peeked_ = true;
    }
    return next_;
  }
  Token Take() {
    Peek();
    peeked_ = false;
    return std::move(next_);
  }
  bool Ok() const { return ok_; }
  // Tokens read so far, and input stepped over: the lexer's share of the work, each a byte
  // of the input at least.
  std::uint64_t Tokens() const { return tokens_; }
  const std::string& Error() const { return error_; }
  virtual std::size_t Remaining() const = 0;

 protected:
  // False on malformed input, with error_ set; an end of input is a Tok::End token.
  virtual bool Read(Token* out) = 0;
  // Work a read did besides the token it gives, such as input it stepped over.
  void CountSteps(std::uint64_t n) { tokens_ += n; }
  bool Fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
    return false;
  }
  std::string error_;

 private:
  Token next_;
  bool peeked_ = false;
  bool ok_ = true;
  std::uint64_t tokens_ = 0;
};

// The text encoding, over the body after the header.
std::unique_ptr<Lexer> MakeTextLexer(const char* p, std::size_t n);
// The binary encoding, over the body after the header; `doubles` for 64-bit floats.
std::unique_ptr<Lexer> MakeBinaryLexer(const std::uint8_t* p, std::size_t n, bool doubles);

}  // namespace plat::xfile
