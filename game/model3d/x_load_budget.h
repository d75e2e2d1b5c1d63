#pragma once
// What loading one X-file scene may spend, and what each object the scene makes of the file
// costs: one allowance for everything the scene makes and holds while it loads, sized from
// the file and the texture files it names, each of those textures read once however many
// materials name it. Past the allowance the scene refuses the file; only a texture past it
// is left out, as a texture that cannot be read is.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/mesh/mesh.h"
#include "platform/render/texture.h"

class kvrCXLoadBudget {
 public:
  // The budget a file's builds share (plat::ReadForBuild); an empty one allows what a small
  // file is allowed.
  explicit kvrCXLoadBudget(plat::MeshBudget mesh) : mesh_(std::move(mesh)) {}
  kvrCXLoadBudget(const kvrCXLoadBudget&) = delete;
  kvrCXLoadBudget& operator=(const kvrCXLoadBudget&) = delete;

  // Each charges what the scene keeps of one object before the object is made. False past
  // the allowance, which is then spent: every later charge is refused, and so is the file.
  bool Frame(const plat::xfile::DataObject& data);
  bool Animation();
  // A block of `count` keys of an AnimationKey type; FreeKeys when a block is dropped.
  bool Keys(std::uint32_t type, std::uint32_t count);
  void FreeKeys(std::uint32_t type, std::uint64_t count);
  bool MeshContainer();
  // The container's materials and what it keeps of each bone.
  bool Materials(std::size_t records, const std::vector<plat::Bone>& bones);
  // The device's copies of the mesh's vertices and indices, made at its first draw.
  bool DeviceCopy(const plat::Mesh& mesh);

  // The mesh services against the file's one budget, each false with the reason, and the
  // copies of a mesh they make, charged before they are made.
  bool LoadSkinMesh(const plat::xfile::DataObject& data, plat::SkinMesh& skin,
                    std::vector<plat::MaterialRecord>& records, std::string& why);
  bool ConvertToIndexedBlended(const plat::SkinMesh& skin, std::uint32_t paletteSize, plat::Mesh& out,
                               std::vector<plat::BoneCombination>& combinations, std::string& why);
  bool CloneMeshFvf(const plat::Mesh& in, std::uint32_t fvf, plat::Mesh& out);
  // Sorted by attribute into `out`, with a range for each of at most `materials`.
  bool OptimizeByAttribute(const plat::Mesh& in, std::size_t materials, plat::Mesh& out);
  bool ComputeNormals(plat::Mesh& mesh);
  // A copy freed: a mesh, or the unskinned mesh of a skin.
  void Free(const plat::Mesh& mesh);
  void Free(const plat::SkinMesh& skin);

  // The texture of the file of this name, read the first time any material names it; null
  // when it cannot be read, or when its file or its texels pass the allowance, which each
  // file's worth joins once it is read. A texture left out never spends the allowance, but
  // what it took before it was left out stays taken: its name's steps and its entry among
  // the names, and the worth of a file refused for its texels stays joined.
  std::shared_ptr<plat::Texture> Texture(const std::string& name);

  bool Spent() const { return mesh_.Spent(); }
  // The work counted, the most held beside the file and its document, and what is kept.
  std::uint64_t Steps() const { return mesh_.Cost().steps; }
  std::uint64_t PeakBesideFile() const { return mesh_.Cost().peak - mesh_.Carried(); }
  std::uint64_t Kept() const { return mesh_.Cost().bytes - std::min(mesh_.Carried(), mesh_.Cost().bytes); }

 private:
  plat::MeshBudget mesh_;
  // Each name once, read or not.
  std::map<std::string, std::shared_ptr<plat::Texture>, std::less<>> textures_;
};
