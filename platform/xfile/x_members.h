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
  // False when a size names no earlier member. The sizes are folded (x_file.h), so this
  // walks one fixed size and each named one once, however many the declaration wrote.
  bool Length(const Member& m, std::uint64_t cap, std::uint64_t* n) {
    std::uint64_t product = 1;
    bool zero = false, over = false;
    for (const ArrayDim& d : m.dims) {
      if (!d.member.empty() && d.slot < 0) return false;
      const std::uint64_t size = d.member.empty() ? d.fixed : At(d.slot);
      const std::uint32_t times = d.member.empty() ? 1 : d.times;
      if (size == 0) zero = true;
      // A size of 2 or more passes any cap within 64 of its repeats.
      for (std::uint32_t i = 0; i < times && size > 1 && !over && !zero; ++i) {
        over = product > cap / size;
        product *= over ? 1 : size;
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
