#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/xfile/x_file.h"

namespace plat::xfile {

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

}  // namespace plat::xfile
