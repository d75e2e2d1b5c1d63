#pragma once
// What building a mesh from X-file objects may cost: steps of work and bytes held, counted
// as the work is done. Both grow with what the file the mesh is read from is worth and
// stop at a ceiling, so a small hostile mesh can neither hang the build nor exhaust memory.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/xfile/x_limits.h"

namespace plat {

// The meshes of a whole file share one allowance, sized from the file's bytes as the
// reader's is: a part many meshes name costs each of them, but the file pays for it once,
// so the sum of the builds, and what the scene keeps of them, is what the file's size must
// cover. A packed file is allowed for the bytes it unpacks to, which its reader holds to
// what the packed bytes are worth; a texture the file names adds what it is worth. The
// memory counts the file and its document too, all a scene holds while it loads: 14 bytes
// a byte. What no count sees (allocators' slack, the device's draw buffers) comes on top.
// The base covers the fixed costs of a small file.
constexpr std::uint64_t kFileMeshWorkPerByte = 12;
constexpr std::uint64_t kFileMeshMemoryPerByte = 14;
constexpr std::uint64_t kFileMeshBase = 1u << 20;
constexpr std::uint64_t kMaxMeshWork = 1u << 28;
// The reader's ceiling: a file, its document and what is built of it fit under it together,
// since the reader holds the file and its document under it and the builds' allowance
// carries both.
constexpr std::uint64_t kMaxMeshMemory = xfile::kMaxMemory;

// How the document of a file read for building may grow: as the builds' allowance does,
// over a small base, since the document is held in that allowance. A file of empty objects
// is then refused while it is read.
constexpr xfile::MemoryRule kFileReadMemory{kFileMeshMemoryPerByte, 64u << 10};

// What the heap holds for an entry of a container, from the node it is kept in: a hash
// set's or map's node (the next link beside the value, with no hash kept for a pointer or an
// integer) and its bucket, twice over while the buckets grow; a tree's node (its colour and
// three links beside the value); a vector's element when the vector grows as it is filled
// (twice its size, and the old block beside the new one while it moves).
template <class Value>
constexpr std::uint64_t kHashEntryBytes = xfile::HeapBytes(sizeof(void*) + sizeof(Value)) + 2 * sizeof(void*);
template <class Value>
constexpr std::uint64_t kTreeEntryBytes = xfile::HeapBytes(4 * sizeof(void*) + sizeof(Value));
template <class Value>
constexpr std::uint64_t kGrownEntryBytes = 3 * sizeof(Value);
// What a string of this length holds besides itself: its text, once it no longer fits inside.
inline std::uint64_t StringBytes(std::size_t length) {
  static const std::size_t inside = std::string().capacity();
  return length > inside ? xfile::HeapBytes(length + 1) : 0;
}

// What a build has cost so far.
struct MeshCost {
  std::uint64_t file = 0;  // what the file whose meshes share the budget is worth
  std::uint64_t steps = 0;
  std::uint64_t bytes = 0;  // held now
  std::uint64_t peak = 0;   // the most held at once

  std::uint64_t AllowedSteps() const {
    return std::min(kMaxMeshWork, kFileMeshWorkPerByte * file + kFileMeshBase);
  }
  std::uint64_t AllowedBytes() const {
    return std::min(kMaxMeshMemory, kFileMeshMemoryPerByte * file + kFileMeshBase);
  }
};

}  // namespace plat
