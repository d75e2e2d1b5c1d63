#pragma once
// The lengths of a template's arrays, shared by the parser that reads an instance and the
// walker that visits its data.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/xfile/x_file.h"

namespace plat::xfile {

// The counts read so far in one instance of a template: its members that size later arrays.
class MemberCounts {
 public:
  explicit MemberCounts(const Template& t) {
    if (t.slots > static_cast<int>(inline_.size())) more_.resize(static_cast<std::size_t>(t.slots));
  }
  void Note(const Member& m, std::uint32_t value) {
    if (m.slot >= 0) At(m.slot) = value;
  }
  // The elements of member m (1 when it is no array), or cap + 1 when they pass `cap`.
  // False when a size names no earlier member.
  bool Length(const Member& m, std::uint64_t cap, std::uint64_t* n) {
    std::uint64_t product = 1;
    bool zero = false, over = false;
    for (const ArrayDim& d : m.dims) {
      if (!d.member.empty() && d.slot < 0) return false;
      const std::uint64_t size = d.member.empty() ? d.fixed : At(d.slot);
      zero = zero || size == 0;
      product *= size;
      if (product > cap) {
        over = true;
        product = 1;
      }
    }
    *n = zero ? 0 : over ? cap + 1 : product;
    return true;
  }

 private:
  std::uint32_t& At(int slot) {
    const auto i = static_cast<std::size_t>(slot);
    return more_.empty() ? inline_[i] : more_[i];
  }
  std::array<std::uint32_t, 4> inline_{};
  std::vector<std::uint32_t> more_;
};

}  // namespace plat::xfile
