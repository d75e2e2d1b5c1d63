#pragma once
// What building a mesh from X-file objects may cost: steps of work and bytes held, counted
// as the work is done. Both grow with the size of the objects the mesh is read from and
// stop at a ceiling, so a small hostile mesh can neither hang the build nor exhaust memory.
#include <algorithm>
#include <cstdint>

namespace plat {

// The meshes of a whole file share one allowance, sized from the file's bytes as the
// reader's is: a part many meshes name costs each of them, but the file pays for it once,
// so the sum of the builds, and what the scene keeps of them, is what the file's size must
// cover. A packed file is allowed for the bytes it unpacks to, which its reader holds to
// what the packed bytes are worth; a texture the file names adds what it is worth. The
// memory counts the file and its document too, all a scene holds while it loads: 16 bytes
// a byte in all, less what no count sees (allocators' slack, the device's draw buffers).
// The base covers the fixed costs of a small file.
constexpr std::uint64_t kFileMeshWorkPerByte = 12;
constexpr std::uint64_t kFileMeshMemoryPerByte = 14;
constexpr std::uint64_t kFileMeshBase = 1u << 20;
constexpr std::uint64_t kMaxMeshWork = 1u << 28;
constexpr std::uint64_t kMaxMeshMemory = 256u << 20;

// An object's size for the budget: its data, its strings' text and a reference's worth
// for each child, which the file spells out too.
constexpr std::uint64_t kMeshBytesPerChild = 16;

// What a build has cost so far.
struct MeshCost {
  std::uint64_t source = 0;  // bytes of the objects read, each once
  std::uint64_t file = 0;    // what the file whose meshes share the budget is worth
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
