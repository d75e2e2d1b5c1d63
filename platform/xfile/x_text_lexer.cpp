/*
 * Turns the text encoding of an X file into tokens, one Read at a time, for the Lexer base, which
 * adds look-ahead, counting and the first error. Read skips blanks and comments, then picks a
 * token by its first character: punctuation, a number, a GUID in angle brackets, a quoted string,
 * or a word that is either a keyword or a name. The lexer only moves a pointer over the borrowed
 * buffer, which must outlive it. Every malformed case returns through Fail, so the parser sees one
 * error and then End tokens.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/xfile/x_token.h"

namespace plat::xfile {

namespace {

// Matching ignores case, so "float" and "Template" are keywords too. BYTE reads as UCHAR and
// STRING as LPSTR, and a word that matches no entry is left to the caller as a plain name.
std::optional<Tok> Keyword(std::string_view word) {
  struct Entry {
    std::string_view name;
    Tok tok;
  };
  static constexpr Entry kWords[] = {
      {"template", Tok::Template}, {"WORD", Tok::Word},         {"DWORD", Tok::Dword},
      {"FLOAT", Tok::FloatType},   {"DOUBLE", Tok::DoubleType}, {"CHAR", Tok::Char},
      {"UCHAR", Tok::Uchar},       {"BYTE", Tok::Uchar},        {"SWORD", Tok::Sword},
      {"SDWORD", Tok::Sdword},     {"VOID", Tok::Void},         {"STRING", Tok::Lpstr},
      {"LPSTR", Tok::Lpstr},       {"UNICODE", Tok::Unicode},   {"CSTRING", Tok::Cstring},
      {"array", Tok::Array},
  };
  // Every keyword is 4 to 8 characters long, so a word of any other length is a name without a
  // scan of the table.
  if (word.size() < 4 || word.size() > 8) return std::nullopt;
  for (const Entry& e : kWords) {
    if (word.size() != e.name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(word[i])) ==
             std::toupper(static_cast<unsigned char>(e.name[i]));
    }
    if (same) return e.tok;
  }
  return std::nullopt;
}

class TextLexer final : public Lexer {
 public:
  TextLexer(const char* p, std::size_t n) : p_(p), end_(p + n) {}
  std::size_t Remaining() const override { return static_cast<std::size_t>(end_ - p_); }

 protected:
  // The token is cleared first so that no text, number or GUID of the last token carries over. At
  // the end of input that cleared token is the End token, and the read still succeeds.
  bool Read(Token* out) override {
    SkipSpace();
    *out = Token{};
    if (p_ == end_) return true;
    const char c = *p_;
    switch (c) {
      case '{': return Punct(out, Tok::OBrace);
      case '}': return Punct(out, Tok::CBrace);
      case '(': return Punct(out, Tok::OParen);
      case ')': return Punct(out, Tok::CParen);
      case '[': return Punct(out, Tok::OBracket);
      case ']': return Punct(out, Tok::CBracket);
      case '.':
        // A dot right before a digit starts a number such as ".5". Any other dot is punctuation.
        if (p_ + 1 < end_ && std::isdigit(static_cast<unsigned char>(p_[1]))) return Number(out);
        return Punct(out, Tok::Dot);
      case ',': return Punct(out, Tok::Comma);
      case ';': return Punct(out, Tok::Semicolon);
      case '<': return GuidToken(out);
      case '"': return StringToken(out);
      default: break;
    }
    // A leading sign always goes to Number, so a name never starts with '-'. Inside a word, '-'
    // and bytes from 0x80 up are kept, so "a-b" is one name.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') return Number(out);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      const char* start = p_;
      while (p_ != end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_' || *p_ == '-' ||
                            static_cast<unsigned char>(*p_) >= 0x80)) {
        ++p_;
      }
      const std::string_view word(start, static_cast<std::size_t>(p_ - start));
      // A keyword keeps its text just as a name does.
      if (auto k = Keyword(word)) {
        out->type = *k;
      } else {
        out->type = Tok::Name;
      }
      out->text.assign(word);
      return true;
    }
    return Fail("unexpected character in text");
  }

 private:
  // A '#' or '//' comment runs to the end of its line. The newline itself is then eaten as a blank
  // on the next pass of the loop.
  void SkipSpace() {
    while (p_ != end_) {
      if (std::isspace(static_cast<unsigned char>(*p_))) {
        ++p_;
      } else if (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ != end_ && *p_ != '\n') ++p_;
      } else {
        break;
      }
    }
  }
  bool Punct(Token* out, Tok t) {
    out->type = t;
    ++p_;
    return true;
  }
  bool Number(Token* out) {
    const char* start = p_;
    if (*p_ == '-' || *p_ == '+') ++p_;
    bool isFloat = false;
    // Takes digits, dots, exponent letters, and a sign right after an exponent letter. Any of
    // these but a digit makes the token a float, so "1e5" is a float and "12" an integer.
    while (p_ != end_ && (std::isdigit(static_cast<unsigned char>(*p_)) || *p_ == '.' || *p_ == 'e' ||
                          *p_ == 'E' || ((*p_ == '-' || *p_ == '+') && (p_[-1] == 'e' || p_[-1] == 'E')))) {
      if (!std::isdigit(static_cast<unsigned char>(*p_))) isFloat = true;
      ++p_;
    }
    std::string text(start, p_);
    if (text == "-" || text == "+") return Fail("a sign without a number");
    char* stop = nullptr;
    const double value = std::strtod(text.c_str(), &stop);
    // strtod must use the whole run, so "1.2.3" and "1e" fail here, as does a value that overflows
    // to infinity.
    if (stop != text.c_str() + text.size() || !std::isfinite(value)) return Fail("malformed number");
    out->number = value;
    if (!isFloat) {
      // Signed values keep their bits, as the reader of an SDWORD expects.
      if (value < -2147483648.0 || value > 4294967295.0) return Fail("integer out of range");
      // For example, "-5" gives integer 4294967291, the 32 bits of -5, while "3000000000" stays
      // 3000000000. Both tokens also keep the double in number.
      out->integer = value < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(value))
                               : static_cast<std::uint32_t>(value);
    }
    out->type = isFloat ? Tok::Float : Tok::Integer;
    return true;
  }
  // The text between the angle brackets, trimmed of blanks by Guid::Parse, must be a whole GUID.
  // The closing '>' is consumed only on success.
  bool GuidToken(Token* out) {
    const char* start = ++p_;
    while (p_ != end_ && *p_ != '>') ++p_;
    if (p_ == end_) return Fail("unterminated GUID");
    if (!Guid::Parse(std::string_view(start, static_cast<std::size_t>(p_ - start)), &out->guid)) {
      return Fail("malformed GUID");
    }
    ++p_;
    out->type = Tok::Guid;
    return true;
  }
  // There are no escapes: the string ends at the next quote, and neither quote is part of its
  // text.
  bool StringToken(Token* out) {
    const char* start = ++p_;
    while (p_ != end_ && *p_ != '"') ++p_;
    if (p_ == end_) return Fail("unterminated string");
    out->text.assign(start, p_);
    ++p_;
    out->type = Tok::String;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

std::unique_ptr<Lexer> MakeTextLexer(const char* p, std::size_t n) {
  return std::make_unique<TextLexer>(p, n);
}

}  // namespace plat::xfile
