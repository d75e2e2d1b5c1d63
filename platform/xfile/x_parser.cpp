#include "platform/xfile/x_parser.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/xfile/x_limits.h"

namespace plat::xfile {

namespace {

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

bool ParseTemplates(Lexer& lexer, TemplateSet& templates, std::string* error) {
  Parser parser(lexer, templates);
  if (parser.Templates()) return true;
  if (error) *error = parser.Error();
  return false;
}

bool ParseFile(Lexer& lexer, TemplateSet& templates, Document* doc, std::string* error) {
  Parser parser(lexer, templates);
  if (parser.File(doc)) return true;
  if (error) *error = parser.Error();
  return false;
}

}  // namespace plat::xfile
