#pragma once
// A reader of X files: text and binary encodings, 32- and 64-bit floats, and the
// compressed forms of both. It turns a file into templates and data objects; what the
// objects mean is left to the callers (mesh services, scenes, animations).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xfile/x_limits.h"

namespace plat::xfile {

struct Guid {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const Guid&) const = default;
  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", the way the text form writes it.
  static bool Parse(std::string_view text, Guid* out);
  std::string ToString() const;
};

enum class Primitive : std::uint8_t {
  Word,
  Dword,
  Float,
  Double,
  Char,
  Uchar,
  Sword,
  Sdword,
  String,
  Template
};

struct GuidHash {
  std::size_t operator()(const Guid& id) const;
};

// Looks names up by a string_view without making a string of it.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const;
};

// Bytes a primitive takes in an object's raw data; a string is a pointer to its text.
std::size_t PrimitiveSize(Primitive type);

struct Template;

// The sizes of an array are kept folded as they are read: the fixed ones multiplied into
// one, each named one once with how often it was written, so that finding an instance's
// length walks no more sizes than the counts it read.
struct ArrayDim {
  std::uint32_t fixed = 0;  // stops at UINT32_MAX, which no file is long enough to hold
  std::string member;       // the earlier member that holds the count, when not fixed
  std::uint32_t times = 1;  // how many sizes of the declaration this one stands for
  int slot = -1;            // that member's count slot; -1 when it names no earlier member
};

struct Member {
  Primitive type = Primitive::Dword;
  std::string typeName;  // for Primitive::Template
  const Template* templ = nullptr;
  std::string name;
  std::vector<ArrayDim> dims;  // empty: not an array
  int slot = -1;               // where its value is kept when a later array is sized by it
};

struct Template {
  enum class Children : std::uint8_t { Closed, Open, Restricted };
  std::string name;
  Guid id;
  std::vector<Member> members;
  Children children = Children::Closed;
  std::vector<std::string> allowed;  // restricted: the template names a child may have
  int slots = 0;                     // members that size later arrays
  bool valueless = false;            // no instance holds a value (only empty arrays)
};

// The templates a file may use: the registered ones and those the file declares.
class TemplateSet {
 public:
  TemplateSet() = default;
  // A copy points its members at its own templates, not at the original's.
  TemplateSet(const TemplateSet& other);
  TemplateSet& operator=(const TemplateSet& other);
  TemplateSet(TemplateSet&&) = default;
  TemplateSet& operator=(TemplateSet&&) = default;

  // Templates written in the text form's syntax; false with the reason on a syntax error.
  [[nodiscard]] bool Register(std::string_view text, std::string* error);
  // The format's standard templates: frames, meshes, materials, skinning, animation,
  // progressive meshes, patches, vertex declarations and effects.
  [[nodiscard]] bool RegisterStandard(std::string* error);
  const Template* Find(std::string_view name) const;
  const Template* Find(const Guid& id) const;
  [[nodiscard]] bool Add(Template t, std::string* error);
  std::size_t Size() const { return templates_.size(); }

 private:
  std::deque<Template> templates_;
  // Every name a file may use (a declared name for a known id among them) and every id,
  // to its template's place.
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> byName_;
  std::unordered_map<Guid, std::size_t, GuidHash> byId_;
};

class DataObject;
struct ReadCost;

struct Child {
  // Null for a reference that names no object of the file: readers skip it.
  const DataObject* object = nullptr;
  bool reference = false;  // named by reference, not written inside its parent
};

class DataObject {
 public:
  const Template& GetTemplate() const { return *templ_; }
  const Guid& GetType() const { return templ_->id; }
  const std::string& GetName() const { return name_; }
  // The members packed in template order with no padding: WORD 2 bytes, DWORD and FLOAT
  // 4, DOUBLE 8, CHAR and UCHAR 1, a string a pointer to its NUL-terminated text (read
  // it with memcpy). FLOAT members are 32-bit whatever the file's float size.
  std::span<const std::uint8_t> GetData() const { return data_; }
  const std::vector<Child>& GetChildren() const { return children_; }

 private:
  friend class Parser;
  const Template* templ_ = nullptr;
  std::string name_;
  Guid id_{};
  bool hasId_ = false;
  std::vector<std::uint8_t> data_;
  std::vector<std::unique_ptr<char[]>> strings_;  // blocks of the texts the data points at
  std::vector<Child> children_;
  std::vector<std::unique_ptr<DataObject>> owned_;
};

class Document {
 public:
  const std::vector<std::unique_ptr<DataObject>>& Objects() const { return objects_; }
  const TemplateSet& Templates() const { return templates_; }
  // The names (or ids) of references that matched no object.
  const std::vector<std::string>& Unresolved() const { return unresolved_; }

 private:
  friend class Parser;
  friend bool Load(std::span<const std::uint8_t>, const TemplateSet&, Document*, std::string*, ReadCost*,
                   MemoryRule);
  TemplateSet templates_;
  std::vector<std::unique_ptr<DataObject>> objects_;
  std::vector<std::string> unresolved_;
};

// Reads an object's data in order; every read is checked against what is left.
class DataCursor {
 public:
  explicit DataCursor(std::span<const std::uint8_t> data) : data_(data) {}
  bool Dword(std::uint32_t& v) { return Get(&v, 4); }
  bool Float(float& v) { return Get(&v, 4); }
  bool String(const char*& v) { return Get(&v, sizeof v); }
  bool Skip(std::size_t n);
  // The next n bytes, or null when fewer are left.
  const std::uint8_t* Take(std::size_t n);
  std::size_t Left() const { return data_.size() - at_; }

 private:
  bool Get(void* out, std::size_t n);
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

// Calls `visit` for every primitive value of the object's data, in order, with its type and
// its bytes (PrimitiveSize of them); false when the data does not fit its template.
template <class Visit>
[[nodiscard]] bool VisitValues(const DataObject& object, Visit&& visit);
[[nodiscard]] bool VisitValuesOf(const Template& t, DataCursor& cursor,
                                 void (*visit)(void*, Primitive, const std::uint8_t*), void* context);

template <class Visit>
bool VisitValues(const DataObject& object, Visit&& visit) {
  DataCursor cursor(object.GetData());
  auto call = [](void* c, Primitive p, const std::uint8_t* b) { (*static_cast<Visit*>(c))(p, b); };
  return VisitValuesOf(object.GetTemplate(), cursor, call, &visit) && cursor.Left() == 0;
}

// What reading a file cost, as the reader counted it: the budget of x_limits.h is checked
// against these same figures.
struct ReadCost {
  std::uint64_t steps = 0;     // tokens read, members, sizes and elements walked
  std::uint64_t held = 0;      // peak bytes held: the unpacked copy and the document
  std::uint64_t unpacked = 0;  // size of the plain file a compressed one unpacked to
  std::uint64_t document = 0;  // bytes the document holds once read

  // What a file of these bytes is worth to what is built of it: a packed one, what it
  // unpacked to (which the reader held to what the packed bytes are worth).
  std::uint64_t Worth(std::uint64_t fileBytes) const { return unpacked ? unpacked : fileBytes; }
};

// Reads a whole file. The registered templates are copied into the document, which then
// also holds those the file declares. On failure the document is left empty and the
// reason is in `error`. A file whose reading would take more memory or work than its size
// allows (x_limits.h) is refused as it reaches the limit. `cost`, when given, receives
// what the read cost, whether it succeeded or not. `memory` is how the memory allowed grows
// with the bytes read; the bytes and the copy a packed file unpacks to count against its
// ceiling with the document.
[[nodiscard]] bool Load(std::span<const std::uint8_t> bytes, const TemplateSet& registered, Document* out,
                        std::string* error, ReadCost* cost = nullptr, MemoryRule memory = {});

// Unpacks the compressed forms' blocks into the plain file they hold (header included,
// with its format changed to "txt " or "bin "); other files are returned as they are. A
// file that says it unpacks to more than `limit` bytes is refused before any is unpacked.
[[nodiscard]] bool Decompress(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* out,
                              std::string* error, std::uint64_t limit = kMaxUnpacked);

}  // namespace plat::xfile
