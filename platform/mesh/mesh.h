#pragma once
// Meshes over the device's vertex formats, and the services a skinned X-file scene needs:
// loading a skinned mesh from a Mesh data object, normals, cloning to another format,
// sorting by attribute, and converting to an indexed-blended mesh with bone combinations.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/matrix.h"
#include "platform/mesh/mesh_limits.h"
#include "platform/render/buffers.h"
#include "platform/render/geometry_state.h"
#include "platform/render/vertex_format.h"

namespace plat {

class Device;
namespace xfile {
class DataObject;
}

// Position, normal and one texture coordinate set: the format a mesh is read in, and the
// one a mesh drawn without blending is given.
inline constexpr std::uint32_t kPlainFvf = kFvfXyz | kFvfNormal | FvfTex(1);

// Faces FaceStart.. of one attribute, using vertices VertexStart..VertexStart+VertexCount-1.
struct AttributeRange {
  std::uint32_t attribId = 0;
  std::uint32_t faceStart = 0;
  std::uint32_t faceCount = 0;
  std::uint32_t vertexStart = 0;
  std::uint32_t vertexCount = 0;
};

// A triangle list with 16-bit indices and one attribute per face.
class Mesh {
 public:
  static constexpr std::uint32_t kMaxVertices = 0x10000;

  // False for a format the device does not accept or with no position in model space.
  [[nodiscard]] bool Create(std::uint32_t fvf, std::uint32_t vertexCount, std::uint32_t faceCount);
  std::uint32_t Fvf() const { return fvf_; }
  int Stride() const { return stride_; }
  std::uint32_t VertexCount() const { return vertexCount_; }
  std::uint32_t FaceCount() const { return static_cast<std::uint32_t>(attributes_.size()); }
  std::uint32_t Options() const { return options_; }
  void SetOptions(std::uint32_t options) { options_ = options; }

  std::uint8_t* Vertex(std::uint32_t i) { return vertices_.data() + static_cast<std::size_t>(i) * stride_; }
  const std::uint8_t* Vertex(std::uint32_t i) const {
    return vertices_.data() + static_cast<std::size_t>(i) * stride_;
  }
  std::vector<std::uint16_t>& Indices() { return indices_; }
  const std::vector<std::uint16_t>& Indices() const { return indices_; }
  std::vector<std::uint32_t>& Attributes() { return attributes_; }
  const std::vector<std::uint32_t>& Attributes() const { return attributes_; }
  // Filled by OptimizeByAttribute; empty before.
  const std::vector<AttributeRange>& AttributeTable() const { return table_; }
  std::vector<AttributeRange>& AttributeTable() { return table_; }
  // What its vertices, faces and attribute table hold.
  std::uint64_t HeldBytes() const;
  // What the vertices and faces of such a mesh hold; 0 for a format Create refuses.
  static std::uint64_t BytesFor(std::uint32_t fvf, std::uint32_t vertexCount, std::uint32_t faceCount);

  // The device's copies, made on first use; the mesh must not change after.
  std::shared_ptr<VertexBuffer> GetVertexBuffer(Device& device);
  std::shared_ptr<IndexBuffer> GetIndexBuffer(Device& device);

 private:
  std::uint32_t fvf_ = 0;
  int stride_ = 0;
  std::uint32_t vertexCount_ = 0;
  std::uint32_t options_ = 0;
  std::vector<std::uint8_t> vertices_;
  std::vector<std::uint16_t> indices_;
  std::vector<std::uint32_t> attributes_;
  std::vector<AttributeRange> table_;
  std::shared_ptr<VertexBuffer> vertexBuffer_;
  std::shared_ptr<IndexBuffer> indexBuffer_;
};

// Every component the two formats share is copied; the others take their defaults
// (white diffuse, zero for the rest). False when `fvf` is not a model-space format.
[[nodiscard]] bool CloneMeshFvf(const Mesh& in, std::uint32_t fvf, Mesh& out);
// Faces sorted by attribute, keeping their order within one; the attribute table filled.
[[nodiscard]] bool OptimizeByAttribute(const Mesh& in, Mesh& out);
// Each vertex's normal: the sum of its faces' normals weighted by area, normalised.
[[nodiscard]] bool ComputeNormals(Mesh& mesh);

struct MaterialRecord {
  Material material;
  std::string textureFile;  // empty: none
};

struct Bone {
  std::string name;
  Matrix offset = Matrix::Identity();  // model space to the bone's space
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;
};

struct SkinMesh {
  Mesh original;  // kPlainFvf
  std::vector<Bone> bones;
  // Vertex i of the original mesh came from position origin[i] of the file.
  std::vector<std::uint32_t> origin;
};

// What the meshes built against it, and what else a file's load keeps or holds, have cost
// against the file's one allowance (mesh_limits.h). A file's meshes share one, so every copy
// a mesh makes of a part, however many meshes name it, is charged against the file.
// ReadForBuild (file_build.h) makes the one for a file. Once a charge is refused the budget
// is spent, as a scene that refuses the file: every later charge is refused too, except
// that a charge for what may be left out (a texture) is refused without spending it.
class MeshBudget {
 public:
  // Steps of work and bytes held.
  struct Amount {
    std::uint64_t steps = 0;
    std::uint64_t bytes = 0;
  };
  enum class Refusal : std::uint8_t { kSpends, kLeavesOut };

  explicit MeshBudget(std::uint64_t fileWorth) { cost_.file = fileWorth; }

  // What is left of the allowance, the one figure every charge is held to.
  Amount Left() const;
  // Work done and bytes kept until given back: false, spending nothing, past what is left.
  [[nodiscard]] bool Keep(std::uint64_t steps, std::uint64_t bytes, Refusal refusal = Refusal::kSpends);
  // Work done and bytes held only while it is done, given back at once.
  [[nodiscard]] bool Hold(std::uint64_t steps, std::uint64_t bytes, Refusal refusal = Refusal::kSpends);
  // Kept bytes freed.
  void GiveBack(std::uint64_t bytes) { cost_.bytes -= std::min(bytes, cost_.bytes); }
  // Bytes held before any build and beside them all, such as the file and its document:
  // counted whether they pass the allowance or not.
  void Carry(std::uint64_t bytes);
  // Another file's worth that the load reads, such as a texture, joins the allowance.
  void Allow(std::uint64_t worth) { cost_.file += worth; }

  bool Spent() const { return spent_; }
  const MeshCost& Cost() const { return cost_; }
  // Of Cost().bytes, what Carry counted.
  std::uint64_t Carried() const { return carried_; }

 private:
  MeshCost cost_;
  std::uint64_t carried_ = 0;
  bool spent_ = false;
};

// Reads a Mesh data object with its normals, texture coordinates, materials and skin
// weights. Polygons become fans of triangles; a corner whose normal differs from the
// position's first one gets a vertex of its own. An object the mesh names more than once
// (by reference or not) is read once: a material is one record however many times its list
// names it, and only the first material list counts. False with the reason for anything
// the object does not hold consistently, or when the build costs more than the file's
// allowance (mesh_limits.h), which the file's other meshes share, or another build of it
// already did.
[[nodiscard]] bool LoadSkinMesh(const xfile::DataObject& mesh, SkinMesh& out,
                                std::vector<MaterialRecord>& materials, std::string& error,
                                MeshBudget& budget);

struct BoneCombination {
  std::uint32_t attribId = 0;
  std::uint32_t faceStart = 0;
  std::uint32_t faceCount = 0;
  std::uint32_t vertexStart = 0;
  std::uint32_t vertexCount = 0;
  std::vector<std::uint32_t> boneId;  // palette size entries; kNoBone where unused
};
inline constexpr std::uint32_t kNoBone = 0xFFFFFFFFu;

// Splits the faces of each attribute into combinations of at most `paletteSize` bones and
// gives each vertex its weights and palette slots: the format is XYZB2 to XYZB4 (the most
// bones any vertex has, at least two) with the slots as the last beta's four bytes, then
// normal and texture coordinates. False when a face needs more bones than the palette holds,
// or when the build runs past the budget, which the skin's own cost is in.
[[nodiscard]] bool ConvertToIndexedBlended(const SkinMesh& skin, std::uint32_t paletteSize, Mesh& out,
                                           std::vector<BoneCombination>& combinations, std::string& error,
                                           MeshBudget& budget);

}  // namespace plat
