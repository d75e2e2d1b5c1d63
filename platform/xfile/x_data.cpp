/*
 * Reads an object's raw data by its template: DataCursor checks every read against the bytes left,
 * and VisitValuesOf takes members in declaration order, gets each array's length from
 * MemberCounts, recurses into nested templates and notes every value so later arrays sized by it
 * find their length.
 */
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/xfile/x_file.h"
#include "platform/xfile/x_members.h"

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
  MemberCounts counts(t);
  for (const Member& m : t.members) {
    std::uint64_t n = 0;
    // The cap is one more than the bytes left, and a length past it comes back as cap + 1: with 10
    // bytes left the cap is 11, a longer array reports 12, and the check below refuses it.
    if (!counts.Length(m, cursor.Left() + 1, &n)) return false;
    if (m.type == Primitive::Template) {
      if (!m.templ) return false;
      if (m.templ->valueless) continue;
    }
    // Every element of a template that holds values takes a byte of the data at least.
    if (n > cursor.Left() + 1) return false;
    for (std::uint64_t i = 0; i < n; ++i) {
      if (m.type == Primitive::Template) {
        if (!VisitValuesOf(*m.templ, cursor, visit, context)) return false;
        continue;
      }
      std::uint8_t bytes[8] = {};
      const std::size_t size = PrimitiveSize(m.type);
      const std::uint8_t* at = cursor.Take(size);
      if (!at) return false;
      std::memcpy(bytes, at, size);
      visit(context, m.type, bytes);
      std::uint32_t value = 0;
      std::memcpy(&value, bytes, std::min<std::size_t>(size, 4));
      counts.Note(m, value);
    }
  }
  return true;
}

}  // namespace plat::xfile
