#include "platform/xfile/x_file.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace plat::xfile {

namespace {

constexpr std::size_t kHeaderSize = 16;
// Nesting of objects and of templates within templates.
constexpr int kMaxDepth = 64;
// A compressed file never unpacks to more than this.
constexpr std::size_t kMaxUnpacked = 256u << 20;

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

bool IsPrimitiveKeyword(Tok t) { return t >= Tok::Word && t <= Tok::Cstring && t != Tok::Void; }

std::optional<Tok> Keyword(std::string_view word) {
  struct Entry {
    const char* name;
    Tok tok;
  };
  static const Entry kWords[] = {
      {"template", Tok::Template}, {"WORD", Tok::Word},         {"DWORD", Tok::Dword},
      {"FLOAT", Tok::FloatType},   {"DOUBLE", Tok::DoubleType}, {"CHAR", Tok::Char},
      {"UCHAR", Tok::Uchar},       {"BYTE", Tok::Uchar},        {"SWORD", Tok::Sword},
      {"SDWORD", Tok::Sdword},     {"VOID", Tok::Void},         {"STRING", Tok::Lpstr},
      {"LPSTR", Tok::Lpstr},       {"UNICODE", Tok::Unicode},   {"CSTRING", Tok::Cstring},
      {"array", Tok::Array},
  };
  for (const Entry& e : kWords) {
    if (word.size() != std::strlen(e.name)) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(word[i])) ==
             std::toupper(static_cast<unsigned char>(e.name[i]));
    }
    if (same) return e.tok;
  }
  return std::nullopt;
}

Primitive PrimitiveOf(Tok t) {
  switch (t) {
    case Tok::Word: return Primitive::Word;
    case Tok::Dword: return Primitive::Dword;
    case Tok::FloatType: return Primitive::Float;
    case Tok::DoubleType: return Primitive::Double;
    case Tok::Char: return Primitive::Char;
    case Tok::Uchar: return Primitive::Uchar;
    case Tok::Sword: return Primitive::Sword;
    case Tok::Sdword: return Primitive::Sdword;
    default: return Primitive::String;
  }
}

// The lexers share one interface: tokens one at a time, with one of look-ahead.
class Lexer {
 public:
  virtual ~Lexer() = default;
  const Token& Peek() {
    if (!peeked_) {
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
  const std::string& Error() const { return error_; }
  virtual std::size_t Remaining() const = 0;

 protected:
  // False on malformed input, with error_ set; an end of input is a Tok::End token.
  virtual bool Read(Token* out) = 0;
  bool Fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
    return false;
  }
  std::string error_;

 private:
  Token next_;
  bool peeked_ = false;
  bool ok_ = true;
};

class TextLexer final : public Lexer {
 public:
  TextLexer(const char* p, std::size_t n) : p_(p), end_(p + n) {}
  std::size_t Remaining() const override { return static_cast<std::size_t>(end_ - p_); }

 protected:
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
        if (p_ + 1 < end_ && std::isdigit(static_cast<unsigned char>(p_[1]))) return Number(out);
        return Punct(out, Tok::Dot);
      case ',': return Punct(out, Tok::Comma);
      case ';': return Punct(out, Tok::Semicolon);
      case '<': return GuidToken(out);
      case '"': return StringToken(out);
      default: break;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') return Number(out);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      const char* start = p_;
      while (p_ != end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_' || *p_ == '-' ||
                            static_cast<unsigned char>(*p_) >= 0x80)) {
        ++p_;
      }
      const std::string_view word(start, static_cast<std::size_t>(p_ - start));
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
    while (p_ != end_ && (std::isdigit(static_cast<unsigned char>(*p_)) || *p_ == '.' || *p_ == 'e' ||
                          *p_ == 'E' || ((*p_ == '-' || *p_ == '+') && (p_[-1] == 'e' || p_[-1] == 'E')))) {
      if (!std::isdigit(static_cast<unsigned char>(*p_))) isFloat = true;
      ++p_;
    }
    std::string text(start, p_);
    if (text == "-" || text == "+") return Fail("a sign without a number");
    char* stop = nullptr;
    const double value = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size() || !std::isfinite(value)) return Fail("malformed number");
    out->number = value;
    if (!isFloat) {
      // Signed values keep their bits, as the reader of an SDWORD expects.
      if (value < -2147483648.0 || value > 4294967295.0) return Fail("integer out of range");
      out->integer = value < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(value))
                               : static_cast<std::uint32_t>(value);
    }
    out->type = isFloat ? Tok::Float : Tok::Integer;
    return true;
  }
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

class BinaryLexer final : public Lexer {
 public:
  BinaryLexer(const std::uint8_t* p, std::size_t n, bool doubles) : p_(p), end_(p + n), doubles_(doubles) {}
  std::size_t Remaining() const override { return static_cast<std::size_t>(end_ - p_); }

 protected:
  bool Read(Token* out) override {
    *out = Token{};
    if (listLeft_ > 0) {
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
    if (p_ == end_) return true;
    std::uint16_t code;
    if (!Get(&code)) return Fail("truncated token");
    switch (code) {
      case 1:    // name
      case 2: {  // string
        std::uint32_t n;
        if (!Get(&n) || n > Remaining()) return Fail("truncated name or string");
        out->text.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        out->type = code == 1 ? Tok::Name : Tok::String;
        if (code == 2) {
          std::uint32_t terminator;
          if (!Get(&terminator)) return Fail("truncated string");
        }
        return true;
      }
      case 3:
        if (!Get(&out->integer)) return Fail("truncated integer");
        out->number = out->integer;
        out->type = Tok::Integer;
        return true;
      case 5:
        if (Remaining() < 16) return Fail("truncated GUID");
        std::memcpy(out->guid.bytes.data(), p_, 16);
        p_ += 16;
        out->type = Tok::Guid;
        return true;
      case 6:
      case 7: {
        std::uint32_t n;
        if (!Get(&n)) return Fail("truncated list");
        const std::size_t size = code == 7 && doubles_ ? 8 : 4;
        if (n > Remaining() / size) return Fail("list longer than the file");
        listLeft_ = n;
        listFloats_ = code == 7;
        return Read(out);
      }
      default: break;
    }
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
  template <class T>
  bool Get(T* v) {
    if (Remaining() < sizeof(T)) return false;
    std::memcpy(v, p_, sizeof(T));
    p_ += sizeof(T);
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool doubles_;
  std::uint32_t listLeft_ = 0;
  bool listFloats_ = false;
};

bool IsSeparator(Tok t) { return t == Tok::Comma || t == Tok::Semicolon; }

}  // namespace

class Parser {
 public:
  Parser(Lexer& lexer, TemplateSet& templates) : lex_(lexer), templates_(templates) {}

  const std::string& Error() const { return error_; }

  bool Templates() {
    while (lex_.Peek().type != Tok::End) {
      if (!Declaration()) return false;
    }
    return Check();
  }

  bool File(Document* doc) {
    for (;;) {
      const Token& t = lex_.Peek();
      if (!lex_.Ok()) return Check();
      if (t.type == Tok::End) break;
      if (t.type == Tok::Template) {
        if (!Declaration()) return false;
      } else if (t.type == Tok::Name) {
        auto obj = std::make_unique<DataObject>();
        if (!Object(obj.get(), 0)) return false;
        doc->objects_.push_back(std::move(obj));
      } else if (IsSeparator(t.type)) {
        lex_.Take();
      } else {
        return Fail("a data object or template was expected");
      }
    }
    return Check() && Resolve(doc);
  }

 private:
  bool Fail(std::string text) {
    if (error_.empty()) error_ = lex_.Error().empty() ? std::move(text) : lex_.Error();
    return false;
  }
  bool Check() { return lex_.Ok() || Fail(lex_.Error()); }
  bool Expect(Tok t, const char* what) {
    Token got = lex_.Take();
    if (got.type != t) return Fail(std::string("expected ") + what);
    return true;
  }

  bool Declaration() {
    lex_.Take();  // template
    Token name = lex_.Take();
    if (name.type != Tok::Name) return Fail("expected a template name");
    if (!Expect(Tok::OBrace, "{ after the template name")) return false;
    Template t;
    t.name = name.text;
    Token id = lex_.Take();
    if (id.type != Tok::Guid) return Fail("expected the template's GUID");
    t.id = id.guid;
    for (;;) {
      const Token& next = lex_.Peek();
      if (next.type == Tok::CBrace) {
        lex_.Take();
        break;
      }
      if (next.type == Tok::OBracket) {
        if (!Restriction(&t)) return false;
        continue;
      }
      if (next.type == Tok::End || !lex_.Ok()) return Fail("unterminated template");
      Member m;
      if (!MemberDecl(&m)) return false;
      t.members.push_back(std::move(m));
    }
    std::string why;
    if (!templates_.Add(std::move(t), &why)) return Fail(why);
    return true;
  }

  bool MemberDecl(Member* m) {
    bool array = false;
    if (lex_.Peek().type == Tok::Array) {
      lex_.Take();
      array = true;
    }
    Token type = lex_.Take();
    if (IsPrimitiveKeyword(type.type)) {
      m->type = PrimitiveOf(type.type);
    } else if (type.type == Tok::Name) {
      m->type = Primitive::Template;
      m->typeName = type.text;
      m->templ = templates_.Find(type.text);
      if (!m->templ) return Fail("unknown template " + type.text);
    } else {
      return Fail("expected a member type");
    }
    Token name = lex_.Take();
    if (name.type != Tok::Name) return Fail("expected a member name");
    m->name = name.text;
    while (lex_.Peek().type == Tok::OBracket) {
      lex_.Take();
      Token dim = lex_.Take();
      ArrayDim d;
      if (dim.type == Tok::Integer) {
        d.fixed = dim.integer;
      } else if (dim.type == Tok::Name) {
        d.member = dim.text;
      } else {
        return Fail("expected an array size");
      }
      if (!Expect(Tok::CBracket, "] after an array size")) return false;
      m->dims.push_back(std::move(d));
    }
    if (array != !m->dims.empty()) return Fail("array sizes do not match the array keyword");
    return Expect(Tok::Semicolon, "; after a member");
  }

  bool Restriction(Template* t) {
    lex_.Take();  // [
    if (lex_.Peek().type == Tok::Dot) {
      for (int i = 0; i < 3; ++i) {
        if (!Expect(Tok::Dot, "...")) return false;
      }
      t->children = Template::Children::Open;
      return Expect(Tok::CBracket, "] after ...");
    }
    t->children = Template::Children::Restricted;
    for (;;) {
      Token next = lex_.Take();
      if (next.type == Tok::CBracket) return true;
      if (next.type == Tok::Name) {
        t->allowed.push_back(next.text);
      } else if (next.type != Tok::Guid && next.type != Tok::Comma) {
        return Fail("malformed template restriction");
      }
    }
  }

  bool Object(DataObject* obj, int depth) {
    if (depth > kMaxDepth) return Fail("objects nested too deeply");
    Token type = lex_.Take();
    obj->templ_ = templates_.Find(type.text);
    if (!obj->templ_) return Fail("unknown template " + type.text);
    if (lex_.Peek().type == Tok::Name) obj->name_ = lex_.Take().text;
    if (!Expect(Tok::OBrace, "{ to open a data object")) return false;
    if (lex_.Peek().type == Tok::Guid) {
      obj->id_ = lex_.Take().guid;
      obj->hasId_ = true;
    }
    if (!Members(obj, *obj->templ_, depth)) return false;
    for (;;) {
      while (IsSeparator(lex_.Peek().type)) lex_.Take();
      const Token& next = lex_.Peek();
      if (!lex_.Ok()) return Check();
      if (next.type == Tok::CBrace) {
        lex_.Take();
        return true;
      }
      if (next.type == Tok::OBrace) {
        if (!Reference(obj)) return false;
      } else if (next.type == Tok::Name) {
        auto child = std::make_unique<DataObject>();
        if (!Object(child.get(), depth + 1)) return false;
        obj->children_.push_back(Child{child.get(), false});
        obj->owned_.push_back(std::move(child));
      } else {
        return Fail("unterminated data object " + type.text);
      }
    }
  }

  bool Reference(DataObject* obj) {
    lex_.Take();  // {
    DataObject::PendingRef ref{obj->children_.size(), {}, {}, false};
    if (lex_.Peek().type == Tok::Name) ref.name = lex_.Take().text;
    if (lex_.Peek().type == Tok::Guid) {
      ref.id = lex_.Take().guid;
      ref.hasId = true;
    }
    if (ref.name.empty() && !ref.hasId) return Fail("empty reference");
    if (!Expect(Tok::CBrace, "} to close a reference")) return false;
    obj->children_.push_back(Child{nullptr, true});
    obj->pending_.push_back(std::move(ref));
    return true;
  }

  // The values of one instance of a template, appended to obj's data.
  bool Members(DataObject* obj, const Template& t, int depth) {
    if (depth > kMaxDepth) return Fail("templates nested too deeply");
    std::vector<std::pair<const std::string*, std::uint32_t>> counts;
    for (const Member& m : t.members) {
      std::uint64_t n = 1;
      for (const ArrayDim& d : m.dims) {
        std::uint64_t size = d.fixed;
        if (!d.member.empty()) {
          auto it =
              std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return *c.first == d.member; });
          if (it == counts.end()) return Fail("array size " + d.member + " names no earlier member");
          size = it->second;
        }
        n *= size;
        // Every element takes at least one byte of the file.
        if (n > lex_.Remaining() + 1) return Fail("array " + m.name + " longer than the file");
      }
      for (std::uint64_t i = 0; i < n; ++i) {
        if (m.type == Primitive::Template) {
          if (!Members(obj, *m.templ, depth + 1)) return false;
          continue;
        }
        std::uint32_t value = 0;
        if (!Value(obj, m.type, &value)) return false;
        if (m.dims.empty() && m.type != Primitive::String) counts.emplace_back(&m.name, value);
      }
    }
    return true;
  }

  bool Value(DataObject* obj, Primitive type, std::uint32_t* integer) {
    while (IsSeparator(lex_.Peek().type)) lex_.Take();
    Token v = lex_.Take();
    if (!lex_.Ok()) return Check();
    auto put = [&](const void* bytes, std::size_t n) {
      const auto* b = static_cast<const std::uint8_t*>(bytes);
      obj->data_.insert(obj->data_.end(), b, b + n);
    };
    if (type == Primitive::String) {
      if (v.type != Tok::String) return Fail("expected a string");
      obj->strings_.push_back(std::move(v.text));
      const char* text = obj->strings_.back().c_str();
      put(&text, sizeof text);
      return true;
    }
    if (v.type != Tok::Integer && v.type != Tok::Float) return Fail("expected a number");
    switch (type) {
      case Primitive::Float: {
        const float f = static_cast<float>(v.number);
        put(&f, 4);
        return true;
      }
      case Primitive::Double: put(&v.number, 8); return true;
      default: break;
    }
    if (v.type != Tok::Integer) return Fail("expected an integer");
    *integer = v.integer;
    switch (type) {
      case Primitive::Word:
      case Primitive::Sword: {
        const auto w = static_cast<std::uint16_t>(v.integer);
        put(&w, 2);
        return true;
      }
      case Primitive::Char:
      case Primitive::Uchar: {
        const auto c = static_cast<std::uint8_t>(v.integer);
        put(&c, 1);
        return true;
      }
      default: put(&v.integer, 4); return true;
    }
  }

  bool Resolve(Document* doc) {
    std::vector<DataObject*> all;
    std::vector<DataObject*> todo;
    for (auto it = doc->objects_.rbegin(); it != doc->objects_.rend(); ++it) todo.push_back(it->get());
    while (!todo.empty()) {
      DataObject* o = todo.back();
      todo.pop_back();
      all.push_back(o);
      for (auto it = o->owned_.rbegin(); it != o->owned_.rend(); ++it) todo.push_back(it->get());
    }
    std::unordered_map<std::string, const DataObject*> byName;
    for (const DataObject* o : all) {
      if (!o->name_.empty()) byName.emplace(o->name_, o);
    }
    for (DataObject* o : all) {
      for (const DataObject::PendingRef& ref : o->pending_) {
        const DataObject* target = nullptr;
        if (!ref.name.empty()) {
          auto it = byName.find(ref.name);
          if (it != byName.end()) target = it->second;
        } else {
          for (const DataObject* c : all) {
            if (c->hasId_ && c->id_ == ref.id) {
              target = c;
              break;
            }
          }
        }
        // Resolved as they are read: one that names nothing is left for the reader to skip.
        if (!target) doc->unresolved_.push_back(ref.name.empty() ? ref.id.ToString() : ref.name);
        o->children_[ref.child].object = target;
      }
      o->pending_.clear();
    }
    return true;
  }

  Lexer& lex_;
  TemplateSet& templates_;
  std::string error_;
};

bool Guid::Parse(std::string_view text, Guid* out) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Groups of 8, 4, 4, 4 and 12 hex digits; the first three are little-endian numbers.
  static const int kGroups[] = {8, 4, 4, 4, 12};
  std::uint8_t raw[16];
  std::size_t at = 0;
  int byte = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (at >= text.size() || text[at] != '-') return false;
      ++at;
    }
    const int digits = kGroups[g];
    if (at + static_cast<std::size_t>(digits) > text.size()) return false;
    for (int i = 0; i < digits; i += 2) {
      unsigned v = 0;
      auto [ptr, ec] = std::from_chars(text.data() + at + i, text.data() + at + i + 2, v, 16);
      if (ec != std::errc() || ptr != text.data() + at + i + 2) return false;
      raw[byte++] = static_cast<std::uint8_t>(v);
    }
    at += static_cast<std::size_t>(digits);
  }
  if (at != text.size()) return false;
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) out->bytes[static_cast<std::size_t>(i)] = raw[kOrder[i]];
  return true;
}

std::string Guid::ToString() const {
  const auto& b = bytes;
  char text[40];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::size_t PrimitiveSize(Primitive type) {
  switch (type) {
    case Primitive::Word:
    case Primitive::Sword: return 2;
    case Primitive::Char:
    case Primitive::Uchar: return 1;
    case Primitive::Double: return 8;
    case Primitive::String: return sizeof(const char*);
    case Primitive::Template: return 0;
    default: return 4;
  }
}

TemplateSet::TemplateSet(const TemplateSet& other) { *this = other; }

TemplateSet& TemplateSet::operator=(const TemplateSet& other) {
  if (this == &other) return *this;
  templates_ = other.templates_;
  for (Template& t : templates_) {
    for (Member& m : t.members) {
      if (m.type == Primitive::Template) m.templ = Find(m.typeName);
    }
  }
  return *this;
}

bool TemplateSet::Add(Template t, std::string* error) {
  // A file may declare a template that is already known; the first one stays.
  if (Find(t.id)) return true;
  if (Find(t.name)) {
    if (error) *error = "template " + t.name + " declared twice with different ids";
    return false;
  }
  templates_.push_back(std::move(t));
  return true;
}

const Template* TemplateSet::Find(std::string_view name) const {
  for (const Template& t : templates_) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

const Template* TemplateSet::Find(const Guid& id) const {
  for (const Template& t : templates_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

bool TemplateSet::Register(std::string_view text, std::string* error) {
  TextLexer lexer(text.data(), text.size());
  Parser parser(lexer, *this);
  if (parser.Templates()) return true;
  if (error) *error = parser.Error();
  return false;
}

bool TemplateSet::RegisterStandard(std::string* error) {
  static const char kStandard[] = R"(
template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11CF-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11CF-8F52-0040333594A3> WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
  ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433>
  DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11CF-8F52-0040333594A3>
  DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11CF-8F52-0040333594A3>
  DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11CF-8F52-0040333594A3>
  DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes];
  [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11CF-8F52-0040333594A3>
  DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11CF-8F52-0040333594A3>
  DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433>
  DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11CF-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11CF-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11CF-8F52-0040333594A3>
  DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11CF-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11CF-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11CF-AB39-0020AF71E433> [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>] }
template XSkinMeshHeader { <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
  WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
  DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
  STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights];
  Matrix4x4 matrixOffset; }
)";
  return Register(kStandard, error);
}

bool DataCursor::Get(void* out, std::size_t n) {
  if (Left() < n) return false;
  std::memcpy(out, data_.data() + at_, n);
  at_ += n;
  return true;
}

bool DataCursor::Skip(std::size_t n) { return Take(n) != nullptr; }

const std::uint8_t* DataCursor::Take(std::size_t n) {
  if (Left() < n) return nullptr;
  const std::uint8_t* p = data_.data() + at_;
  at_ += n;
  return p;
}

bool VisitValuesOf(const Template& t, DataCursor& cursor,
                   void (*visit)(void*, Primitive, const std::uint8_t*), void* context) {
  std::vector<std::pair<const std::string*, std::uint32_t>> counts;
  for (const Member& m : t.members) {
    std::uint64_t n = 1;
    for (const ArrayDim& d : m.dims) {
      std::uint64_t size = d.fixed;
      if (!d.member.empty()) {
        auto it =
            std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return *c.first == d.member; });
        if (it == counts.end()) return false;
        size = it->second;
      }
      n *= size;
      if (n > cursor.Left() + 1) return false;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
      if (m.type == Primitive::Template) {
        if (!m.templ || !VisitValuesOf(*m.templ, cursor, visit, context)) return false;
        continue;
      }
      std::uint8_t bytes[8] = {};
      const std::size_t size = PrimitiveSize(m.type);
      const std::uint8_t* at = cursor.Take(size);
      if (!at) return false;
      std::memcpy(bytes, at, size);
      visit(context, m.type, bytes);
      if (m.dims.empty() && m.type != Primitive::String) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes, std::min<std::size_t>(size, 4));
        counts.emplace_back(&m.name, value);
      }
    }
  }
  return true;
}

bool Decompress(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    out->clear();
    return false;
  };
  if (bytes.size() < kHeaderSize) return fail("file shorter than its header");
  const std::string_view format(reinterpret_cast<const char*>(bytes.data()) + 8, 4);
  if (format != "tzip" && format != "bzip") {
    out->assign(bytes.begin(), bytes.end());
    return true;
  }
  if (bytes.size() < kHeaderSize + 4) return fail("compressed file without its size");
  std::uint32_t total;
  std::memcpy(&total, bytes.data() + kHeaderSize, 4);
  if (total < kHeaderSize || total > kMaxUnpacked) return fail("compressed file of a bad size");
  out->assign(bytes.begin(), bytes.begin() + kHeaderSize);
  std::memcpy(out->data() + 8, format == "tzip" ? "txt " : "bin ", 4);
  std::size_t at = kHeaderSize + 4;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail("no memory to unpack");
  std::vector<std::uint8_t> block;
  std::size_t previous = 0;  // start of the previous block's output: its history
  bool ok = true;
  while (ok && out->size() < total) {
    if (bytes.size() - at < 4) {
      ok = false;
      break;
    }
    std::uint16_t unpacked, packed;
    std::memcpy(&unpacked, bytes.data() + at, 2);
    std::memcpy(&packed, bytes.data() + at + 2, 2);
    at += 4;
    if (packed < 2 || packed > bytes.size() - at || bytes[at] != 'C' || bytes[at + 1] != 'K' ||
        unpacked == 0 || out->size() + unpacked > total) {
      ok = false;
      break;
    }
    inflateReset(&z);
    const std::size_t start = out->size();
    if (start > kHeaderSize) {
      const std::size_t history = std::min<std::size_t>(start - previous, 32768);
      inflateSetDictionary(&z, out->data() + start - history, static_cast<uInt>(history));
    }
    out->resize(start + unpacked);
    z.next_in = const_cast<Bytef*>(bytes.data() + at + 2);
    z.avail_in = packed - 2u;
    z.next_out = out->data() + start;
    z.avail_out = unpacked;
    const int r = inflate(&z, Z_FINISH);
    ok = (r == Z_STREAM_END || r == Z_OK || r == Z_BUF_ERROR) && z.avail_out == 0;
    previous = start;
    at += packed;
  }
  inflateEnd(&z);
  if (!ok || out->size() != total) return fail("bad compressed block");
  return true;
}

bool Load(std::span<const std::uint8_t> bytes, const TemplateSet& registered, Document* out,
          std::string* error) {
  *out = Document();
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    *out = Document();
    return false;
  };
  if (bytes.size() < kHeaderSize) return fail("file shorter than its header");
  if (std::memcmp(bytes.data(), "xof ", 4) != 0) return fail("not an X file");
  const std::string_view version(reinterpret_cast<const char*>(bytes.data()) + 4, 4);
  if (version.substr(0, 2) != "03" || !std::isdigit(static_cast<unsigned char>(version[2])) ||
      !std::isdigit(static_cast<unsigned char>(version[3]))) {
    return fail("unknown X file version");
  }
  const std::string_view floats(reinterpret_cast<const char*>(bytes.data()) + 12, 4);
  if (floats != "0032" && floats != "0064") return fail("unknown float size");
  std::vector<std::uint8_t> plain;
  std::string why;
  if (!Decompress(bytes, &plain, &why)) return fail(why);
  const std::string_view format(reinterpret_cast<const char*>(plain.data()) + 8, 4);
  out->templates_ = registered;
  Parser* parser = nullptr;
  std::unique_ptr<Lexer> lexer;
  if (format == "txt ") {
    lexer = std::make_unique<TextLexer>(reinterpret_cast<const char*>(plain.data()) + kHeaderSize,
                                        plain.size() - kHeaderSize);
  } else if (format == "bin ") {
    lexer = std::make_unique<BinaryLexer>(plain.data() + kHeaderSize, plain.size() - kHeaderSize,
                                          floats == "0064");
  } else {
    return fail("unknown X file format");
  }
  Parser p(*lexer, out->templates_);
  parser = &p;
  if (!parser->File(out)) return fail(parser->Error());
  return true;
}

}  // namespace plat::xfile
