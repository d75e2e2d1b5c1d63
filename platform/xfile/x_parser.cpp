#include "platform/xfile/x_parser.h"

#include <algorithm>
#include <cstdint>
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

// The heap a string holds beyond its own object: none while its text fits inside it.
std::uint64_t StringHeap(const std::string& s) {
  const auto self = reinterpret_cast<std::uintptr_t>(&s);
  const auto text = reinterpret_cast<std::uintptr_t>(s.data());
  return text >= self && text < self + sizeof s ? 0 : HeapBytes(s.capacity() + 1);
}

}  // namespace

class Parser {
 public:
  // `packed`: the bytes the body took in the file, less than the lexer's when it was
  // compressed.
  Parser(Lexer& lexer, TemplateSet& templates, std::size_t packed, MemoryRule memory = {})
      : lex_(lexer),
        templates_(templates),
        size_(lexer.Remaining()),
        packed_(std::min(packed, size_)),
        memory_(memory) {}

  const std::string& Error() const { return error_; }
  std::uint64_t Steps() const { return steps_ + lex_.Tokens(); }
  std::uint64_t Peak() const { return peak_; }
  std::uint64_t Held() const { return held_; }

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
        if (!Room(doc->objects_)) return false;
        auto obj = std::make_unique<DataObject>();
        if (!Object(obj.get(), 0)) return false;
        doc->objects_.push_back(std::move(obj));
      } else if (IsSeparator(t.type)) {
        lex_.Take();
      } else {
        return Fail("a data object or template was expected");
      }
    }
    return Check() && Step(0) && Resolve(doc);
  }

 private:
  bool Fail(std::string text) {
    if (error_.empty()) error_ = lex_.Error().empty() ? std::move(text) : lex_.Error();
    return false;
  }
  bool Check() { return lex_.Ok() || Fail(lex_.Error()); }
  // What the file may cost grows with what has been read of it, so a file that costs more
  // than its size allows is stopped as soon as it does. A compressed file is allowed for
  // the bytes it takes more than for those it unpacks to (x_limits.h).
  Budget Allowed() const {
    const std::uint64_t read = size_ - lex_.Remaining();
    return BudgetFor(
        packed_ == size_ ? read : std::min<std::uint64_t>(read, read * kPackedWorth * packed_ / size_),
        memory_);
  }
  // Memory the document takes for what is being stored, charged before it is taken; a
  // charge that would pass the budget is refused and not taken.
  bool Charge(std::uint64_t bytes) {
    if (held_ + bytes > Allowed().memory)
      return Fail("the file's objects take more memory than its size allows");
    held_ += bytes;
    peak_ = std::max(peak_, held_);
    return true;
  }
  // Work done besides the tokens, which the lexer counts: each takes a byte of the file.
  bool Step(std::uint64_t n = 1) {
    steps_ += n;
    if (Steps() <= Allowed().work) return true;
    return Fail("the file's templates ask for more work than its size allows");
  }
  // Room in v for `more` elements. The buffer it grows into is charged while the old one
  // is still held; the old one is given back once it is freed.
  template <class T>
  bool Room(std::vector<T>& v, std::size_t more = 1) {
    if (v.capacity() - v.size() >= more) return true;
    const std::size_t cap = std::max({v.size() + more, v.capacity() * 2, std::size_t{4}});
    const std::uint64_t old = HeapBytes(v.capacity() * sizeof(T));
    if (!Charge(HeapBytes(cap * sizeof(T)))) return false;
    v.reserve(cap);
    held_ -= old;
    return true;
  }
  // Space for a string's text in its object's blocks of texts, which grow with the texts
  // the object holds, so that each string takes its own length and little more.
  char* Text(DataObject* obj, std::size_t n) {
    if (textOwner_ != obj || textLeft_ < n) {
      const std::size_t block =
          std::max(n, textOwner_ == obj ? std::min<std::size_t>(textBlock_ * 2, 64u << 10) : 0);
      if (!Room(obj->strings_) || !Charge(HeapBytes(block))) return nullptr;
      obj->strings_.push_back(std::make_unique<char[]>(block));
      textOwner_ = obj;
      textAt_ = obj->strings_.back().get();
      textLeft_ = textBlock_ = block;
    }
    char* at = textAt_;
    textAt_ += n;
    textLeft_ -= n;
    return at;
  }
  bool Expect(Tok t, const char* what) {
    Token got = lex_.Take();
    if (got.type != t) return Fail(std::string("expected ") + what);
    return true;
  }

  // Every part of a declaration is charged as it is stored, so a declaration of millions
  // of members or names is stopped where it passes the budget, not once it is complete.
  bool Declaration() {
    lex_.Take();  // template
    Token name = lex_.Take();
    if (name.type != Tok::Name) return Fail("expected a template name");
    if (!Expect(Tok::OBrace, "{ after the template name")) return false;
    Template t;
    t.name = std::move(name.text);
    // The template in its set and its entries in the maps by name (with a copy of the
    // name) and by id.
    if (!Charge(sizeof(Template) + kMapEntry * 2 + StringHeap(t.name) * 2)) return false;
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
      if (!Room(t.members)) return false;
      t.members.emplace_back();
      if (!MemberDecl(&t.members.back())) return false;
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
      m->typeName = std::move(type.text);
      if (!Charge(StringHeap(m->typeName))) return false;
      m->templ = templates_.Find(m->typeName);
      if (!m->templ) return Fail("unknown template " + m->typeName);
    } else {
      return Fail("expected a member type");
    }
    Token name = lex_.Take();
    if (name.type != Tok::Name) return Fail("expected a member name");
    m->name = std::move(name.text);
    if (!Charge(StringHeap(m->name))) return false;
    // The sizes are folded as they are read (x_file.h): the fixed ones into one, each name
    // once, found again through `named`.
    int fixed = -1;
    std::unordered_map<std::string, std::size_t> named;
    bool sized = false;
    while (lex_.Peek().type == Tok::OBracket) {
      lex_.Take();
      Token dim = lex_.Take();
      if (dim.type != Tok::Integer && dim.type != Tok::Name) return Fail("expected an array size");
      if (!Expect(Tok::CBracket, "] after an array size")) return false;
      sized = true;
      if (dim.type == Tok::Integer && fixed >= 0) {
        ArrayDim& d = m->dims[static_cast<std::size_t>(fixed)];
        d.fixed = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{d.fixed} * dim.integer, UINT32_MAX));
        continue;
      }
      if (dim.type == Tok::Name) {
        auto it = named.find(dim.text);
        if (it != named.end()) {
          std::uint32_t& times = m->dims[it->second].times;
          times += times < UINT32_MAX ? 1 : 0;
          continue;
        }
      }
      // A new size: its place in the member, and its entries in the map here and in the
      // one that later finds the member it names.
      if (!Room(m->dims)) return false;
      ArrayDim d;
      if (dim.type == Tok::Integer) {
        d.fixed = dim.integer;
        fixed = static_cast<int>(m->dims.size());
      } else {
        d.member = dim.text;
        if (!Charge(StringHeap(d.member) * 2 + kMapEntry * 2)) return false;
        named.emplace(std::move(dim.text), m->dims.size());
      }
      m->dims.push_back(std::move(d));
    }
    if (array != sized) return Fail("array sizes do not match the array keyword");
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
        if (!Room(t->allowed)) return false;
        t->allowed.push_back(std::move(next.text));
        if (!Charge(StringHeap(t->allowed.back()))) return false;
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
    // The object, its name, and its place in the list that finds the targets of references
    // once the file is read.
    if (!Charge(HeapBytes(sizeof(DataObject)) + StringHeap(obj->name_) + sizeof(void*))) return false;
    if (!obj->name_.empty() && !Charge(kMapEntry)) return false;
    if (!Expect(Tok::OBrace, "{ to open a data object")) return false;
    if (lex_.Peek().type == Tok::Guid) {
      obj->id_ = lex_.Take().guid;
      obj->hasId_ = true;
      if (!Charge(kMapEntry)) return false;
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
        if (!Room(obj->children_) || !Room(obj->owned_)) return false;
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
    // The child, the pending reference and, should it name nothing, its name or id in the
    // list of unresolved ones.
    if (!Room(obj->children_) || !Room(pending_) || !Charge(StringHeap(ref.name))) return false;
    if (!Charge(sizeof(std::string) * 2 + HeapBytes(std::max<std::size_t>(ref.name.size(), 36) + 1)))
      return false;
    obj->children_.push_back(Child{nullptr, true});
    pending_.push_back(std::move(ref));
    return true;
  }

  // The values of one instance of a template, appended to obj's data.
  bool Members(DataObject* obj, const Template& t, int depth) {
    if (depth > kMaxDepth) return Fail("templates nested too deeply");
    MemberCounts counts(t);
    for (const Member& m : t.members) {
      // The member and each of its sizes.
      if (!Step(1 + m.dims.size())) return false;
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
    // Room is made before the value is put.
    auto put = [&](const void* bytes, std::size_t n) {
      const auto* b = static_cast<const std::uint8_t*>(bytes);
      obj->data_.insert(obj->data_.end(), b, b + n);
    };
    if (!Room(obj->data_, PrimitiveSize(type))) return false;
    if (type == Primitive::String) {
      if (v.type != Tok::String) return Fail("expected a string");
      char* text = Text(obj, v.text.size() + 1);
      if (!text) return false;
      std::memcpy(text, v.text.c_str(), v.text.size() + 1);
      const char* at = text;
      put(&at, sizeof at);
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

  // One entry of a hash map: its node (link, key, value and cached hash) from the heap and
  // its share of the buckets.
  static constexpr std::uint64_t kMapEntry = HeapBytes(8 + sizeof(std::string) + 8 + 8) + 2 * sizeof(void*);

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
  const std::size_t packed_;
  const MemoryRule memory_;
  std::uint64_t held_ = 0;
  std::uint64_t peak_ = 0;
  std::uint64_t steps_ = 0;
  // The block of texts being filled, and the object it belongs to.
  const DataObject* textOwner_ = nullptr;
  char* textAt_ = nullptr;
  std::size_t textLeft_ = 0;
  std::size_t textBlock_ = 0;
};

bool ParseTemplates(Lexer& lexer, TemplateSet& templates, std::string* error) {
  Parser parser(lexer, templates, lexer.Remaining());
  if (parser.Templates()) return true;
  if (error) *error = parser.Error();
  return false;
}

bool ParseFile(Lexer& lexer, std::size_t packed, TemplateSet& templates, Document* doc, std::string* error,
               ReadCost* cost, MemoryRule memory) {
  Parser parser(lexer, templates, packed, memory);
  const bool ok = parser.File(doc);
  if (cost) {
    cost->steps = parser.Steps();
    cost->held += parser.Peak();
    cost->document = parser.Held();
  }
  if (!ok && error) *error = parser.Error();
  return ok;
}

}  // namespace plat::xfile
