#include "game/model3d/x_load_budget.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "game/model3d/x_animation.h"
#include "game/model3d/x_frame.h"
#include "game/model3d/x_frame_index.h"
#include "game/model3d/x_mesh_container.h"
#include "platform/image/image_file.h"
#include "platform/render/buffers.h"
#include "platform/render/geometry_state.h"
#include "platform/render/vertex_program.h"
#include "platform/xfile/x_file.h"

namespace {

using plat::xfile::HeapBytes;

// A frame, its name's entry in the scene's index with its place among the frames of that
// name, and its place in the pose's walk: a flag, and an entry in the set of frames seen.
std::uint64_t FrameBytes(std::size_t nameLength) {
  using IndexEntry = std::pair<const std::string, kvrCXFrameIndex::Named>;
  return HeapBytes(sizeof(kvrCXFrame)) + plat::kTreeEntryBytes<IndexEntry> + plat::StringBytes(nameLength) +
         HeapBytes(sizeof(kvrCXFrame*)) + 1 + plat::kHashEntryBytes<const kvrCXFrame*>;
}

// An animation, and its place among the frames' names waiting for it.
constexpr std::uint64_t kAnimationBytes =
    HeapBytes(sizeof(kvrCXAnimation)) + plat::kGrownEntryBytes<kvrCXFrameIndex::Named*>;

// A key of each AnimationKey type; 0 for a type that is not kept.
constexpr std::uint64_t kKeySize[5] = {sizeof(kvrCXAnimation::RotationKey), sizeof(kvrCXAnimation::VectorKey),
                                       sizeof(kvrCXAnimation::VectorKey), 0,
                                       sizeof(kvrCXAnimation::MatrixKey)};

// A block of keys and the latest time up to each, both held at their size.
std::uint64_t KeyBytes(std::uint32_t type, std::uint64_t count) {
  return type < 5 ? HeapBytes(kKeySize[type] * count) + HeapBytes(sizeof(std::uint32_t) * count) : 0;
}

// A container and its program's slot on the device: the slot in the device's growing list,
// its declaration's elements (five at most) and its place among the free slots once deleted.
constexpr std::uint64_t kContainerBytes = HeapBytes(sizeof(kvrCXMeshContainer)) +
                                          plat::kGrownEntryBytes<plat::GeometryState::Program> +
                                          HeapBytes(5 * sizeof(plat::DeclElement)) + sizeof(std::uint32_t);

// A material and its place in the index by position.
constexpr std::uint64_t kMaterialBytes =
    HeapBytes(sizeof(kvrCXMaterial)) + plat::kGrownEntryBytes<kvrCXMaterial*>;

// What a container keeps of a bone: its name, its offset and its frame's matrix pointer.
std::uint64_t BoneBytes(const plat::Bone& bone) {
  return sizeof(std::string) + plat::StringBytes(bone.name.size()) + sizeof(plat::Matrix) +
         sizeof(plat::Matrix*);
}

// A texture's name in the scene's map of them.
std::uint64_t TextureNameBytes(std::size_t length) {
  using Entry = std::pair<const std::string, std::shared_ptr<plat::Texture>>;
  return plat::kTreeEntryBytes<Entry> + plat::StringBytes(length);
}

}  // namespace

bool kvrCXLoadBudget::Frame(const plat::xfile::DataObject& data) {
  return mesh_.Keep(1, FrameBytes(std::min<std::size_t>(data.GetName().size(), 255)));
}

bool kvrCXLoadBudget::Animation() { return mesh_.Keep(1, kAnimationBytes); }

bool kvrCXLoadBudget::Keys(std::uint32_t type, std::uint32_t count) {
  // Each key is read, then visited for the latest times.
  return mesh_.Keep(2ull * count, KeyBytes(type, count));
}

void kvrCXLoadBudget::FreeKeys(std::uint32_t type, std::uint64_t count) {
  mesh_.GiveBack(KeyBytes(type, count));
}

bool kvrCXLoadBudget::MeshContainer() { return mesh_.Keep(1, kContainerBytes); }

bool kvrCXLoadBudget::Materials(std::size_t records, const std::vector<plat::Bone>& bones) {
  std::uint64_t bytes = kMaterialBytes * records;
  for (const plat::Bone& bone : bones) bytes += BoneBytes(bone);
  return mesh_.Keep(records + bones.size(), bytes);
}

bool kvrCXLoadBudget::DeviceCopy(const plat::Mesh& mesh) {
  return mesh_.Keep(1, HeapBytes(static_cast<std::uint64_t>(mesh.Stride()) * mesh.VertexCount()) +
                           HeapBytes(2 * mesh.Indices().size()) + HeapBytes(sizeof(plat::VertexBuffer)) +
                           HeapBytes(sizeof(plat::IndexBuffer)));
}

bool kvrCXLoadBudget::LoadSkinMesh(const plat::xfile::DataObject& data, plat::SkinMesh& skin,
                                   std::vector<plat::MaterialRecord>& records, std::string& why) {
  return plat::LoadSkinMesh(data, skin, records, why, mesh_);
}

bool kvrCXLoadBudget::ConvertToIndexedBlended(const plat::SkinMesh& skin, std::uint32_t paletteSize,
                                              plat::Mesh& out,
                                              std::vector<plat::BoneCombination>& combinations,
                                              std::string& why) {
  return plat::ConvertToIndexedBlended(skin, paletteSize, out, combinations, why, mesh_);
}

bool kvrCXLoadBudget::CloneMeshFvf(const plat::Mesh& in, std::uint32_t fvf, plat::Mesh& out) {
  const std::uint32_t vertices = in.VertexCount(), faces = in.FaceCount();
  const std::uint64_t bytes = plat::Mesh::BytesFor(fvf, vertices, faces);
  if (!mesh_.Keep(vertices + faces, bytes)) return false;
  if (plat::CloneMeshFvf(in, fvf, out)) return true;
  mesh_.GiveBack(bytes);
  return false;
}

bool kvrCXLoadBudget::OptimizeByAttribute(const plat::Mesh& in, std::size_t materials, plat::Mesh& out) {
  const std::uint32_t vertices = in.VertexCount(), faces = in.FaceCount();
  // The sorted copy with its ranges, and the order it is sorted by meanwhile.
  const std::uint64_t bytes = plat::Mesh::BytesFor(in.Fvf(), vertices, faces) +
                              sizeof(plat::AttributeRange) * std::min<std::uint64_t>(faces, materials);
  if (!mesh_.Keep(2ull * faces + vertices, bytes) || !mesh_.Hold(0, 4ull * faces)) return false;
  if (plat::OptimizeByAttribute(in, out)) return true;
  mesh_.GiveBack(bytes);
  return false;
}

bool kvrCXLoadBudget::ComputeNormals(plat::Mesh& mesh) {
  // A sum for each vertex.
  return mesh_.Hold(mesh.VertexCount() + mesh.FaceCount(), 12ull * mesh.VertexCount()) &&
         plat::ComputeNormals(mesh);
}

void kvrCXLoadBudget::Free(const plat::Mesh& mesh) { mesh_.GiveBack(mesh.HeldBytes()); }

void kvrCXLoadBudget::Free(const plat::SkinMesh& skin) {
  mesh_.GiveBack(skin.original.HeldBytes() + sizeof(std::uint32_t) * skin.origin.size());
}

std::shared_ptr<plat::Texture> kvrCXLoadBudget::Texture(const std::string& name) {
  // A texture left out is no reason to refuse the file: these charges never spend it.
  constexpr auto kLeftOut = plat::MeshBudget::Refusal::kLeavesOut;
  if (!mesh_.Keep(name.size(), 0, kLeftOut)) return nullptr;
  if (const auto it = textures_.find(name); it != textures_.end()) return it->second;
  if (!mesh_.Keep(1, TextureNameBytes(name.size()), kLeftOut)) return nullptr;
  std::shared_ptr<plat::Texture>& texture = textures_[name];
  // The file is held while it is decoded, so it must fit what is left before its worth
  // is known; its texels then count against the allowance its worth has joined.
  plat::ImageFile file;
  if (!file.Read(name, mesh_.Left().bytes, nullptr)) return nullptr;
  mesh_.Allow(file.Worth());
  // The texels and each row's span of ink.
  const std::uint64_t kept = file.TextureBytes() + 4ull * static_cast<std::uint64_t>(file.Height());
  if (!mesh_.Keep(file.TextureBytes() / 4, kept, kLeftOut)) return nullptr;
  if (!mesh_.Hold(0, file.FileBytes() + file.DecodingBytes(), kLeftOut)) {
    mesh_.GiveBack(kept);
    return nullptr;
  }
  texture = file.Decode(nullptr);
  if (!texture) mesh_.GiveBack(kept);
  return texture;
}
