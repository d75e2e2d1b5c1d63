#pragma once
// One skinned mesh of an X-file scene: its materials, the indexed-blended mesh with its
// bone combinations, and the vertex program that draws it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/model3d/x_object.h"
#include "platform/math/matrix.h"
#include "platform/mesh/mesh.h"
#include "platform/render/geometry_state.h"
#include "platform/render/texture.h"

class kvrCXFrame;
class kvrCXFrameIndex;
class kvrCXLoadBudget;

class kvrCXMaterial : public kvrCXObject {
 public:
  kvrCXMaterial();
  virtual void SetFaceRange(std::uint32_t startIndex, std::uint32_t faceCount);
  // Kept only while there is no texture: a textured material stays white.
  virtual void SetMaterial(const plat::Material& material);
  virtual void SetTexture(std::shared_ptr<plat::Texture> texture);
  virtual const plat::Material& GetMaterial() const { return material_; }
  virtual const std::shared_ptr<plat::Texture>& GetTexture() const { return texture_; }
  virtual std::uint32_t GetStartIndex() const { return startIndex_; }
  virtual std::uint32_t GetFaceCount() const { return faceCount_; }

  // The vertices the material's faces use, minIndex..minIndex+count-1, told for the face
  // range it has now; a draw of other faces (count 0) takes the mesh's whole range.
  void SetVertexRange(std::uint32_t minIndex, std::uint32_t count);
  std::uint32_t GetMinIndex() const { return FacesKept() ? minIndex_ : 0; }
  std::uint32_t GetVertexCount() const { return FacesKept() ? vertexCount_ : 0; }

 private:
  bool FacesKept() const { return rangeStart_ == startIndex_ && rangeFaces_ == faceCount_; }

  std::shared_ptr<plat::Texture> texture_;
  plat::Material material_;
  std::uint32_t startIndex_ = 0;
  std::uint32_t faceCount_ = 0;
  std::uint32_t minIndex_ = 0, vertexCount_ = 0;
  std::uint32_t rangeStart_ = 0, rangeFaces_ = 0;  // the face range the vertices were told for
};

class kvrCXMeshContainer : public kvrCXObject {
 public:
  static constexpr std::uint32_t kMaxPalette = 25;
  static constexpr std::uint32_t kNoShader = 0xFFFFFFFFu;
  // Registers of the vertex programs.
  static constexpr int kRegLight = 0, kRegLightColour = 1, kRegDiffuse = 14, kRegConstants = 15,
                       kRegTransform = 16, kRegPalette = 20;

  kvrCXMeshContainer();
  ~kvrCXMeshContainer() override;

  // Null, or the text of the first failure. The build, the copies it makes, its textures
  // and what the container keeps of them are charged to `budget`, which the file's other
  // objects share; past its allowance the text is the one of a file the scene refuses.
  virtual const char* Load(const plat::xfile::DataObject& data, kvrCXFrame* frame, plat::Device* device,
                           std::uint32_t software, kvrCXLoadBudget& budget);
  virtual bool CreateVertexShader(std::uint32_t software);
  virtual bool ConvertToIndexedBlended(std::uint32_t software, kvrCXLoadBudget& budget);
  virtual void BindBoneMatrices(kvrCXFrameIndex* frames);
  // The combined matrix of the first frame in list order with this name, or null.
  virtual plat::Matrix* FindFrameMatrix(const char* name, kvrCXFrameIndex* frames);

  // Draws the mesh with the scene's placement and light; returns the triangles drawn.
  std::uint32_t Render(const plat::Matrix& world, const plat::Matrix& viewProjection, const float (&light)[3],
                       const float (&lightColour)[3], std::uint32_t software);

  const char* GetName() const { return name_; }
  kvrCXFrame* GetFrame() const { return frame_; }
  plat::Mesh& GetMesh() { return mesh_; }
  bool HasSkin() const { return hasSkin_; }
  kvrCXList& GetMaterials() { return materials_; }
  const std::vector<plat::BoneCombination>& GetBoneCombinations() const { return combinations_; }
  std::uint32_t GetBoneCombinationCount() const { return static_cast<std::uint32_t>(combinations_.size()); }
  std::uint32_t GetPaletteSize() const { return paletteSize_; }
  std::uint32_t GetBoneCount() const { return static_cast<std::uint32_t>(skin_.bones.size()); }
  const std::vector<plat::Matrix>& GetOffsetMatrices() const { return offsets_; }
  const std::vector<plat::Matrix*>& GetBoneMatrices() const { return boneMatrices_; }
  const std::vector<std::string>& GetBoneNames() const { return boneNames_; }
  std::int32_t GetShaderIndex() const { return shaderIndex_; }
  std::uint32_t GetVertexShader() const { return vertexShader_; }

  // The program text and declaration of a shader index 1 to 4.
  static const char* ProgramText(std::int32_t shaderIndex);

  // The material at list position `position`, or null past the end.
  kvrCXMaterial* MaterialAt(std::uint32_t position);

  // What the container's lookups and the device's work for it came to.
  struct Work {
    std::uint64_t programSlotVisits = 0;
    std::uint64_t materialVisits = 0;
    std::uint64_t shadedVertices = 0;
  };
  const Work& GetWork() const { return work_; }

 private:
  const char* Build(const plat::xfile::DataObject& data, std::uint32_t software, kvrCXLoadBudget& budget);
  // A mesh without bones: in the drawn format, sorted by material and given normals; the
  // materials no face uses are dropped.
  const char* Plain(std::size_t materials, kvrCXLoadBudget& budget);

  std::shared_ptr<plat::Device> device_;  // a reference taken by Load
  kvrCXFrame* frame_ = nullptr;
  char name_[256] = {};
  std::uint32_t vertexShader_ = kNoShader;
  kvrCXList materials_;
  plat::Mesh mesh_;
  plat::SkinMesh skin_;
  bool hasSkin_ = false;
  std::vector<std::string> boneNames_;
  std::vector<plat::Matrix> offsets_;
  std::uint32_t paletteSize_ = 0;
  std::int32_t shaderIndex_ = 1;
  std::vector<plat::Matrix*> boneMatrices_;
  std::vector<plat::BoneCombination> combinations_;
  // The materials by list position, good while the list's change count is the one kept.
  std::vector<kvrCXMaterial*> materialAt_;
  std::uint64_t materialChanges_ = 0;
  bool materialIndexed_ = false;
  Work work_;
};

// Normalises each of the four columns of the matrix over its first three rows.
void NormalizeMatrixAxes(plat::Matrix& m);
