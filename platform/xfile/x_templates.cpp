#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/xfile/x_file.h"
#include "platform/xfile/x_parser.h"

namespace plat::xfile {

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
  byName_ = other.byName_;
  byId_ = other.byId_;
  for (Template& t : templates_) {
    for (Member& m : t.members) {
      if (m.type == Primitive::Template) m.templ = Find(m.typeName);
    }
  }
  return *this;
}

namespace {

// Gives each member that sizes a later array a slot for its value, points those arrays at
// it, and finds whether an instance can hold any value at all. Only the names that size
// arrays are looked up, so a template of many members costs no map of them all.
void Classify(Template& t) {
  // Each such name, to the first member of that name that can hold a count; -1 until seen.
  std::unordered_map<std::string_view, int> counts;
  for (const Member& m : t.members) {
    for (const ArrayDim& d : m.dims) {
      if (!d.member.empty()) counts.emplace(d.member, -1);
    }
  }
  t.slots = 0;
  for (std::size_t i = 0; i < t.members.size(); ++i) {
    Member& m = t.members[i];
    m.slot = -1;
    for (ArrayDim& d : m.dims) {
      d.slot = -1;
      if (d.member.empty()) continue;
      const int at = counts.find(d.member)->second;
      if (at < 0) continue;
      Member& count = t.members[static_cast<std::size_t>(at)];
      if (count.slot < 0) count.slot = t.slots++;
      d.slot = count.slot;
    }
    if (!counts.empty() && m.dims.empty() && m.type != Primitive::String && m.type != Primitive::Template) {
      auto it = counts.find(m.name);
      if (it != counts.end() && it->second < 0) it->second = static_cast<int>(i);
    }
  }
  t.valueless = std::all_of(t.members.begin(), t.members.end(), [](const Member& m) {
    const bool empty = std::any_of(m.dims.begin(), m.dims.end(),
                                   [](const ArrayDim& d) { return d.member.empty() && d.fixed == 0; });
    return empty || (m.type == Primitive::Template && m.templ && m.templ->valueless);
  });
}

}  // namespace

bool TemplateSet::Add(Template t, std::string* error) {
  auto known = byId_.find(t.id);
  if (known != byId_.end()) {
    // A file may declare a known template again, the first one stays; declared under a
    // name of its own, that name means the known template too.
    auto [name, added] = byName_.emplace(t.name, known->second);
    if (added || name->second == known->second) return true;
  } else if (!byName_.contains(t.name)) {
    Classify(t);
    byName_.emplace(t.name, templates_.size());
    byId_.emplace(t.id, templates_.size());
    templates_.push_back(std::move(t));
    return true;
  }
  if (error) *error = "template " + t.name + " declared twice with different ids";
  return false;
}

const Template* TemplateSet::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &templates_[it->second];
}

const Template* TemplateSet::Find(const Guid& id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &templates_[it->second];
}

std::size_t GuidHash::operator()(const Guid& id) const {
  std::uint64_t a, b;
  std::memcpy(&a, id.bytes.data(), 8);
  std::memcpy(&b, id.bytes.data() + 8, 8);
  return std::hash<std::uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
}

std::size_t NameHash::operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }

bool TemplateSet::Register(std::string_view text, std::string* error) {
  const std::unique_ptr<Lexer> lexer = MakeTextLexer(text.data(), text.size());
  return ParseTemplates(*lexer, *this, error);
}

}  // namespace plat::xfile
