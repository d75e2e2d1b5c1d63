#pragma once
// What an X file may cost its reader: every figure grows with the file's size and stops at
// a ceiling, so a small hostile file can neither hang the reader nor run it out of memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace plat::xfile {

constexpr std::size_t kHeaderSize = 16;
// Nesting of objects and of templates within templates.
constexpr int kMaxDepth = 64;

// A compressed file unpacks to at most this many times its own size (plus a little, for
// small files). X files pack about 3 to 10 times: the sample scenes, whose numbers are more
// regular than most meshes', pack 5 (binary) and 7 (text) times. 16 leaves room above
// the most packed of them for files of flat keys and repeated matrices, where a bomb packs
// hundreds of times. Every byte unpacked is lexed, so this also bounds the scanning.
constexpr std::uint64_t kMaxUnpackRatio = 16;
constexpr std::uint64_t kUnpackSlack = 64u << 10;
// The one ceiling of memory for a file: the file itself, the copy a packed one unpacks to,
// its document and all that is built of it (mesh_limits.h) never pass it together. The
// reader counts the file and its copy against it, so a document that would pass it is
// refused while it is read.
constexpr std::uint64_t kMaxMemory = 256u << 20;
// A file never unpacks to more than the ceiling either.
constexpr std::size_t kMaxUnpacked = kMaxMemory;

// The memory the objects, data and templates read so far may take, counted as the reader
// allocates it: in proportion to the bytes read, plus a little, and never past the ceiling.
// A real file's objects take about twice its bytes; an empty object about 200.
constexpr std::uint64_t kMemoryPerByte = 16;
constexpr std::uint64_t kMemoryBase = 1u << 20;

// What an allocation of n bytes takes from the heap: rounded up with the allocator's own
// header, and never less than its smallest block.
constexpr std::uint64_t HeapBytes(std::uint64_t n) {
  return n == 0 ? 0 : std::max<std::uint64_t>(32, (n + 8 + 15) / 16 * 16);
}

// The work of reading: a step per token, per member and size walked and per array element.
// Every token and value takes a byte of the file, so only members that read nothing (empty
// arrays, arrays sized by a zero count) can make the work outgrow the file.
constexpr std::uint64_t kWorkPerByte = 16;
constexpr std::uint64_t kWorkBase = 1u << 20;
constexpr std::uint64_t kMaxWork = 1u << 30;

// What a byte of a compressed file is worth: the budget grows with the bytes unpacked, but
// by no more than this many for each byte of the file, so a file of n bytes costs at most
// kPackedWorth * n times the figures above in any encoding.
constexpr std::uint64_t kPackedWorth = 8;

// How the memory allowance grows: so many bytes for each byte read, above a base, up to
// the ceiling. A caller that holds more than the document while it reads (a scene) may ask
// for less.
struct MemoryRule {
  std::uint64_t perByte = kMemoryPerByte;
  std::uint64_t base = kMemoryBase;
  std::uint64_t ceiling = kMaxMemory;
};

struct Budget {
  std::uint64_t memory;
  std::uint64_t work;
};

inline Budget BudgetFor(std::size_t bytesRead, MemoryRule memory = {}) {
  return {std::min(memory.ceiling, memory.perByte * bytesRead + memory.base),
          std::min(kMaxWork, kWorkPerByte * bytesRead + kWorkBase)};
}

}  // namespace plat::xfile
