#include "platform/xfile/x_parser.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xfile/x_limits.h"
#include "platform/xfile/x_members.h"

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
  Parser(Lexer& lexer, TemplateSet& templates)
      : lex_(lexer), templates_(templates), size_(lexer.Remaining()) {}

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
  // What the file may cost grows with what has been read of it, so a file that costs more
  // than its size allows is stopped as soon as it does.
  Budget Allowed() const { return BudgetFor(size_ - lex_.Remaining()); }
  // Memory the document takes for what was just read.
  bool Charge(std::uint64_t bytes) {
    used_.memory += bytes;
    if (used_.memory <= Allowed().memory) return true;
    return Fail("the file's objects take more memory than its size allows");
  }
  bool Step() {
    if (++used_.work <= Allowed().work) return true;
    return Fail("the file's templates ask for more work than its size allows");
  }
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
    std::uint64_t size = sizeof(Template) + kMapEntry * 2 + t.name.size();
    for (const Member& m : t.members) {
      size += sizeof(Member) + m.name.size() + m.dims.size() * sizeof(ArrayDim);
    }
    for (const std::string& a : t.allowed) size += sizeof(std::string) + a.size();
    if (!Charge(size)) return false;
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
    // The object, its place in its parent, and its entry in the maps that resolve references.
    if (!Charge(sizeof(DataObject) + sizeof(Child) + sizeof(void*) + kMapEntry + obj->name_.size())) {
      return false;
    }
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
    PendingRef ref{obj, obj->children_.size(), {}, {}, false};
    if (lex_.Peek().type == Tok::Name) ref.name = lex_.Take().text;
    if (lex_.Peek().type == Tok::Guid) {
      ref.id = lex_.Take().guid;
      ref.hasId = true;
    }
    if (ref.name.empty() && !ref.hasId) return Fail("empty reference");
    if (!Expect(Tok::CBrace, "} to close a reference")) return false;
    // The child, the pending reference and, should it name nothing, its place in the list
    // of unresolved ones.
    if (!Charge(sizeof(Child) + sizeof(PendingRef) + sizeof(std::string) * 2 + ref.name.size() * 2 + 36)) {
      return false;
    }
    obj->children_.push_back(Child{nullptr, true});
    pending_.push_back(std::move(ref));
    return true;
  }

  // The values of one instance of a template, appended to obj's data.
  bool Members(DataObject* obj, const Template& t, int depth) {
    if (depth > kMaxDepth) return Fail("templates nested too deeply");
    MemberCounts counts(t);
    for (const Member& m : t.members) {
      if (!Step()) return false;
      std::uint64_t n = 0;
      if (!counts.Length(m, lex_.Remaining() + 1, &n)) {
        return Fail("array size of " + m.name + " names no earlier member");
      }
      if (m.type == Primitive::Template && !m.templ) {
        return Fail("member " + m.name + " of no known template");
      }
      // Arrays of a template without values read nothing, however long they are.
      if (m.type == Primitive::Template && m.templ->valueless) continue;
      // Every other element takes at least one byte of the file.
      if (n > lex_.Remaining() + 1) return Fail("array " + m.name + " longer than the file");
      for (std::uint64_t i = 0; i < n; ++i) {
        if (!Step()) return false;
        if (m.type == Primitive::Template) {
          if (!Members(obj, *m.templ, depth + 1)) return false;
          continue;
        }
        std::uint32_t value = 0;
        if (!Value(obj, m.type, &value)) return false;
        counts.Note(m, value);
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
      if (!Charge(sizeof(const char*) * 2 + v.text.size() + 1)) return false;
      auto text = std::make_unique<char[]>(v.text.size() + 1);
      std::memcpy(text.get(), v.text.c_str(), v.text.size() + 1);
      const char* at = text.get();
      obj->strings_.push_back(std::move(text));
      put(&at, sizeof at);
      return true;
    }
    if (!Charge(PrimitiveSize(type))) return false;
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

  // References are resolved once the whole file is read: by name to the first object of
  // that name, by id to the first object with that id, in the order the file opens them.
  bool Resolve(Document* doc) {
    std::unordered_map<std::string_view, const DataObject*> byName;
    std::unordered_map<Guid, const DataObject*, GuidHash> byId;
    std::vector<const DataObject*> todo;
    for (auto it = doc->objects_.rbegin(); it != doc->objects_.rend(); ++it) todo.push_back(it->get());
    while (!todo.empty()) {
      const DataObject* o = todo.back();
      todo.pop_back();
      if (!o->name_.empty()) byName.emplace(o->name_, o);
      if (o->hasId_) byId.emplace(o->id_, o);
      for (auto it = o->owned_.rbegin(); it != o->owned_.rend(); ++it) todo.push_back(it->get());
    }
    for (const PendingRef& ref : pending_) {
      const DataObject* target = nullptr;
      if (!ref.name.empty()) {
        auto it = byName.find(ref.name);
        if (it != byName.end()) target = it->second;
      } else {
        auto it = byId.find(ref.id);
        if (it != byId.end()) target = it->second;
      }
      // One that names nothing is left for the reader to skip.
      if (!target) doc->unresolved_.push_back(ref.name.empty() ? ref.id.ToString() : ref.name);
      ref.owner->children_[ref.child].object = target;
    }
    pending_.clear();
    return true;
  }

  // A rough size of one entry of a hash map, for the memory count.
  static constexpr std::uint64_t kMapEntry = 48;

  struct PendingRef {
    DataObject* owner;
    std::size_t child;
    std::string name;
    Guid id;
    bool hasId;
  };

  Lexer& lex_;
  TemplateSet& templates_;
  std::string error_;
  std::vector<PendingRef> pending_;
  const std::size_t size_;
  Budget used_{0, 0};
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
