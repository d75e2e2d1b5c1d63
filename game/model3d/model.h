#pragma once
// A skinned model of the system's own file format: one vertex array, subsets of
// triangles each with a material and a texture, and a first-child, next-sibling tree
// of bones that indexed vertex blending draws with.
#include <cstdint>
#include <memory>
#include <string>

#include "game/engine/texture.h"
#include "game/model3d/fixed_string.h"
#include "platform/math/matrix.h"
#include "platform/render/buffers.h"
#include "platform/render/geometry_state.h"

class kvrCDirectGraphics;
namespace plat {
class Device;
}

// The file's vertex types and the vertex formats they are drawn with.
enum ModelVertexType : std::uint16_t {
  kModelVertexPlain = 0,
  kModelVertexSpecular = 1,
  kModelVertexBlended = 2,
  kModelVertexSpecular2 = 3,
  kModelVertexBlended2 = 4,
};
std::uint32_t ModelFvf(std::uint16_t vertexType);

class kvrCVertexData {
 public:
  kvrCVertexData() = default;
  ~kvrCVertexData() { Release(); }
  kvrCVertexData(const kvrCVertexData&) = delete;
  kvrCVertexData& operator=(const kvrCVertexData&) = delete;

  // Zero-filled system copy of stride x count bytes; false for a 0 stride or count, or no memory.
  bool Allocate(std::uint32_t stride, std::uint32_t count);
  bool Create(plat::Device* device, std::uint32_t stride, std::uint32_t count, const void* data);
  void Release();

  std::uint16_t GetVertexType() const { return vertexType_; }
  void SetVertexType(std::uint16_t type) { vertexType_ = type; }
  std::uint32_t GetFvf() const { return fvf_; }
  std::uint32_t GetStride() const { return stride_; }
  std::uint32_t GetVertexCount() const { return count_; }
  const std::uint8_t* GetSystemCopy() const { return system_.get(); }
  const std::shared_ptr<plat::VertexBuffer>& GetVertexBuffer() const { return buffer_; }

 private:
  std::uint16_t vertexType_ = 0;
  std::uint32_t fvf_ = 0;
  std::uint32_t stride_ = 0;
  std::uint32_t count_ = 0;
  std::unique_ptr<std::uint8_t[]> system_;
  std::shared_ptr<plat::VertexBuffer> buffer_;
};

struct kvrCSubset {
  plat::Material material;
  std::uint32_t requiredCount = 0;
  std::uint32_t stripIndexCount = 0;
  std::uint32_t listIndexCount = 0;
  std::shared_ptr<plat::IndexBuffer> indexBuffer;
  kvrCTexture texture;
  std::uint32_t textureFlag = 0;  // 0: no texture named, else the subset's index + 1
};

class kvrCBone {
 public:
  kvrCBone() = default;

  kvrCFixedString& Name() { return name_; }
  const kvrCFixedString& Name() const { return name_; }
  const plat::Matrix& GetOffsetMatrix() const { return offset_; }
  void SetOffsetMatrix(const plat::Matrix& m) { offset_ = m; }
  void GetLocalMatrix(plat::Matrix& out) const { out = local_; }
  void SetLocalMatrix(const plat::Matrix& m) { local_ = m; }
  void GetCombinedMatrix(plat::Matrix& out) const { out = combined_; }
  void SetCombinedMatrix(const plat::Matrix& m) { combined_ = m; }
  // Offset x combined: what the bone's vertices are drawn with.
  plat::Matrix GetSkinMatrix() const { return offset_ * combined_; }

  std::int16_t GetParent() const { return parent_; }
  std::int16_t GetFirstChild() const { return firstChild_; }
  std::int16_t GetThirdLink() const { return thirdLink_; }
  std::int16_t GetNextSibling() const { return nextSibling_; }
  void SetLinks(std::int16_t parent, std::int16_t firstChild, std::int16_t thirdLink,
                std::int16_t nextSibling) {
    parent_ = parent, firstChild_ = firstChild, thirdLink_ = thirdLink, nextSibling_ = nextSibling;
  }

 private:
  kvrCFixedString name_;
  plat::Matrix offset_ = plat::Matrix::Identity();
  plat::Matrix local_ = plat::Matrix::Identity();
  plat::Matrix combined_ = plat::Matrix::Identity();
  std::int16_t parent_ = -1;
  std::int16_t firstChild_ = -1;
  std::int16_t thirdLink_ = -1;
  std::int16_t nextSibling_ = -1;
};

// Angles in radians: x pitch, y yaw, z roll.
struct kvrCPose {
  plat::Vector3 position;
  plat::Vector3 rotation;
};

class kvrCModel {
 public:
  // One world matrix of the device per bone.
  static constexpr std::uint32_t kMaxBones = plat::GeometryState::kWorldMatrices;
  // Longest texture folder and texture path.
  static constexpr std::size_t kMaxPath = 127;

  kvrCModel() = default;
  ~kvrCModel();
  kvrCModel(const kvrCModel&) = delete;
  kvrCModel& operator=(const kvrCModel&) = delete;

  bool Load(kvrCDirectGraphics* graphics, const std::string& path);
  void Clear();
  bool CreateSubsets(std::uint32_t count);
  bool CreateBones(std::uint32_t count);
  // `indices` holds S + L little-endian 16-bit indices.
  bool CreateSubsetIndices(plat::Device* device, std::uint32_t subset, std::uint32_t requiredCount,
                           std::uint32_t stripCount, std::uint32_t listCount, const void* indices);

  bool CreatePose();
  void ReleasePose();
  // Combined matrices from the pose and the tree, then offset x combined to world matrix i
  // of bone i. False with no bones or no pose, and for links that leave the bones or loop.
  bool UpdateBones(kvrCDirectGraphics* graphics);

  kvrCVertexData& GetVertexData() { return vertexData_; }
  const kvrCVertexData& GetVertexData() const { return vertexData_; }
  std::uint16_t GetVertexType() const { return vertexData_.GetVertexType(); }
  void SetVertexType(std::uint16_t type) { vertexData_.SetVertexType(type); }
  std::uint32_t GetSubsetCount() const { return subsetCount_; }
  kvrCSubset* GetSubset(std::uint32_t i) { return i < subsetCount_ ? &subsets_[i] : nullptr; }
  const kvrCSubset* GetSubset(std::uint32_t i) const { return i < subsetCount_ ? &subsets_[i] : nullptr; }
  std::uint32_t GetBoneCount() const { return boneCount_; }
  kvrCBone* GetBones() { return bones_.get(); }
  const kvrCBone* GetBones() const { return bones_.get(); }
  std::int16_t GetRootBone() const { return rootBone_; }
  void SetRootBone(std::int16_t root) { rootBone_ = root; }
  // Bone-count records once CreatePose has run; the caller writes them.
  kvrCPose* GetPose() { return pose_.get(); }

 private:
  void ReleaseSubsets();
  // Every link in range and the walk from the root visits no bone twice.
  bool BonesFormATree() const;

  kvrCVertexData vertexData_;
  std::uint32_t subsetCount_ = 0;
  std::uint32_t boneCount_ = 0;
  std::unique_ptr<kvrCBone[]> bones_;
  std::int16_t rootBone_ = -1;
  std::unique_ptr<kvrCSubset[]> subsets_;
  std::unique_ptr<kvrCPose[]> pose_;
  std::uint32_t poseCount_ = 0;
};
