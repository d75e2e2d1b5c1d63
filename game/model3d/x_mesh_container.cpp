/*
 * Loads one mesh of an X-file scene into a container and draws it with generated vertex programs.
 * Load runs Build, which charges each step to the file's shared kvrCXLoadBudget and makes one
 * kvrCXMaterial per material record. A mesh with bones then becomes an indexed-blended mesh with
 * bone combinations; a mesh without bones is reformatted and sorted, and its unused materials are
 * dropped. Build ends by creating a device program from one of four texts, each assembled once.
 * BindBoneMatrices must run once the frames exist, so that Render can build the palette from the
 * offsets and the frame matrices.
 */
#include "game/model3d/x_mesh_container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "game/model3d/x_frame.h"
#include "game/model3d/x_frame_index.h"
#include "game/model3d/x_ids.h"
#include "game/model3d/x_load_budget.h"
#include "platform/render/device.h"
#include "platform/render/vertex_format.h"
#include "platform/render/vertex_program.h"
#include "platform/xfile/x_file.h"

namespace {

// The tail every program shares: the position through c16..c19, the texture coordinates,
// and the colour lit by the normal: (0.6 - 0.4 n.L) times the light and the diffuse colour.
std::string Output(const std::string& position, const std::string& normal) {
  std::string s;
  // Render fills c16..c19 with the transposed world-view-projection, so each dp4 here gives one
  // clip coordinate.
  for (int row = 0; row < 4; ++row) {
    s +=
        "dp4 oPos." + std::string(1, "xyzw"[row]) + ", " + position + ", c" + std::to_string(16 + row) + "\n";
  }
  s += "mov oT0.xy, v4\n";
  // c0.w holds 0.6, and the skinned programs set the normal's w to 1 (r5.w from c15.x), so one dp4
  // adds that 0.6 to -0.4 n.L.
  s += "dp4 r0.x, " + normal + ", c0\n";
  // The light colour (c1) times the material diffuse (c14) is then scaled by the light term; alpha
  // comes from the diffuse alone.
  s += "mov r7, c1\n";
  s += "mul r7, r7, c14\n";
  s += "mul oD0.xyz, r7, r0.x\n";
  s += "mov oD0.w, c14.w\n";
  return s;
}

// One bone of a skinned program: its palette entry transforms the position and normal,
// weighted into r4 (position) and r5 (normal).
std::string BoneStep(int k, const char* weight, bool first) {
  // r1 holds the scaled bone indices, and a0.x picks bone k's palette entry, whose three rows
  // start at c20.
  std::string s = "mov a0.x, r1." + std::string(1, "xyzw"[k]) + "\n";
  for (int row = 0; row < 3; ++row) {
    const std::string reg = "c[a0.x + " + std::to_string(20 + row) + "]";
    const std::string axis(1, "xyz"[row]);
    s += "dp4 r2." + axis + ", v0, " + reg + "\n";
    s += "dp3 r3." + axis + ", v3, " + reg + "\n";
  }
  // The first bone starts the weighted sums with mul, and each later bone adds to them with mad.
  const std::string op = first ? "mul" : "mad";
  const std::string add4 = first ? "" : ", r4.xyz", add5 = first ? "" : ", r5.xyz";
  s += op + " r4.xyz, r2.xyz, " + weight + add4 + "\n";
  s += op + " r5.xyz, r3.xyz, " + weight + add5 + "\n";
  return s;
}

// Position, 1 to 3 explicit weights, the four bone indices as a colour, normal and
// texture coordinates in v0 to v4.
std::string SkinnedProgram(int bones) {
  static const char* const kWeight[] = {"v1.x", "v1.y", "v1.z"};
  std::string s = "vs.1.1\n";
  s += "mul r1, v2.zyxw, c15.wwww\n";  // each index times 3, the size of a palette entry
  // The last weight is 1 minus the explicit ones.
  s += "mov r6.x, c15.x\n";
  // Example for three bones: r6.x = 1 - v1.x - v1.y, and bones 0, 1 and 2 are weighted by v1.x,
  // v1.y and r6.x.
  for (int k = 0; k < bones - 1; ++k) s += std::string("add r6.x, r6.x, -") + kWeight[k] + "\n";
  for (int k = 0; k < bones; ++k) s += BoneStep(k, k < bones - 1 ? kWeight[k] : "r6.x", k == 0);
  // w is set to 1 so the position dp4s add the transform's last column and the normal's dp4 adds
  // c0.w.
  s += "mov r4.w, c15.x\n";
  s += "mov r5.w, c15.x\n";
  return s + Output("r4", "r5");
}

// Index 1 or lower is the unskinned layout; indices 2 to 4 carry one to three explicit weights in
// element 1, which matches SkinnedProgram(2..4), and an index above 4 is held at three weights.
plat::VertexDeclaration Declaration(std::int32_t shaderIndex) {
  using plat::DeclType;
  if (shaderIndex <= 1) return {{{0, DeclType::Float3}, {3, DeclType::Float3}, {4, DeclType::Float2}}};
  static constexpr DeclType kWeights[] = {DeclType::Float1, DeclType::Float2, DeclType::Float3};
  return {{{0, DeclType::Float3},
           {1, kWeights[std::min(shaderIndex, 4) - 2]},
           {2, DeclType::Colour},
           {3, DeclType::Float3},
           {4, DeclType::Float2}}};
}

// The registers lie within the program's constants, which the device checks again.
void SetVector(plat::Device& device, int reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  (void)device.SetVertexShaderConstant(reg, v, 1);
}

// Writes `rows` consecutive registers from the matrix's rows in order; callers pass a transposed
// matrix, so each register holds one column.
void SetRows(plat::Device& device, int reg, const plat::Matrix& m, int rows) {
  (void)device.SetVertexShaderConstant(reg, &m.m[0][0], rows);
}

// Example: for a\b\c.bmp the result is c.bmp; a name without a backslash is returned whole.
std::string LastPart(const std::string& name) {
  const std::size_t slash = name.rfind('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

void NormalizeMatrixAxes(plat::Matrix& m) {
  for (int c = 0; c < 4; ++c) {
    const plat::Vector3 n = plat::Normalize({m.m[0][c], m.m[1][c], m.m[2][c]});
    m.m[0][c] = n.x;
    m.m[1][c] = n.y;
    m.m[2][c] = n.z;
  }
}

// White is the colour a textured material keeps, since SetMaterial ignores new colours once a
// texture is set.
kvrCXMaterial::kvrCXMaterial() {
  material_.diffuse = {1, 1, 1, 1};
  material_.ambient = {1, 1, 1, 1};
}

void kvrCXMaterial::SetFaceRange(std::uint32_t startIndex, std::uint32_t faceCount) {
  startIndex_ = startIndex;
  faceCount_ = faceCount;
}

// Records the face range current at the call; a later SetFaceRange with other values makes
// GetMinIndex and GetVertexCount return 0, so Render then draws over the mesh's whole vertex
// range.
void kvrCXMaterial::SetVertexRange(std::uint32_t minIndex, std::uint32_t count) {
  minIndex_ = minIndex;
  vertexCount_ = count;
  rangeStart_ = startIndex_;
  rangeFaces_ = faceCount_;
}

void kvrCXMaterial::SetMaterial(const plat::Material& material) {
  if (!texture_) material_ = material;
}

void kvrCXMaterial::SetTexture(std::shared_ptr<plat::Texture> texture) { texture_ = std::move(texture); }

kvrCXMeshContainer::kvrCXMeshContainer() = default;

// The program is deleted on the device this container holds a reference to; Clear then releases
// each material.
kvrCXMeshContainer::~kvrCXMeshContainer() {
  if (device_ && vertexShader_ != kNoShader) (void)device_->DeleteVertexProgram(vertexShader_);
  materials_.Clear();
}

// Built on the first call. Index 1 is the unskinned program and indices 2 to 4 are skinned with
// that many bones per vertex; any other index is clamped into 1..4, so 0 or a negative index gives
// the unskinned text.
const char* kvrCXMeshContainer::ProgramText(std::int32_t shaderIndex) {
  static const std::string kPrograms[4] = {"vs.1.0\n" + Output("v0", "v3"), SkinnedProgram(2),
                                           SkinnedProgram(3), SkinnedProgram(4)};
  return kPrograms[std::clamp(shaderIndex, 1, 4) - 1].c_str();
}

kvrCXMaterial* kvrCXMeshContainer::MaterialAt(std::uint32_t position) {
  // The position index is rebuilt when the list's change count has moved, as after Plain releases
  // unused materials; each rebuild counts one visit per material, and each call counts one more.
  if (!materialIndexed_ || materialChanges_ != materials_.GetChangeCount()) {
    materialAt_.clear();
    for (kvrCXObject* o = materials_.GetFirst(); o; o = o->GetNext())
      materialAt_.push_back(static_cast<kvrCXMaterial*>(o));
    work_.materialVisits += materialAt_.size();
    materialChanges_ = materials_.GetChangeCount();
    materialIndexed_ = true;
  }
  ++work_.materialVisits;
  return position < materialAt_.size() ? materialAt_[position] : nullptr;
}

const char* kvrCXMeshContainer::Load(const plat::xfile::DataObject& data, kvrCXFrame* frame,
                                     plat::Device* device, std::uint32_t software, kvrCXLoadBudget& budget) {
  frame_ = frame;
  // A null device leaves device_ as it was, and Build then fails on it when device_ is still null.
  if (device) device_ = device->shared_from_this();
  xids::CopyName(name_, data.GetName().c_str());
  const char* error = Build(data, software, budget);
  // Whatever step ran past the allowance, the file is refused as one the scene cannot load.
  return error && budget.Spent() ? xids::kFileRefused : error;
}

const char* kvrCXMeshContainer::Build(const plat::xfile::DataObject& data, std::uint32_t software,
                                      kvrCXLoadBudget& budget) {
  std::vector<plat::MaterialRecord> records;
  std::string why;
  // The container, the skin mesh and the materials are charged in this order before any material
  // object exists; a refusal by any of them returns the same read failure.
  if (!device_ || !budget.MeshContainer() || !budget.LoadSkinMesh(data, skin_, records, why) ||
      !budget.Materials(records.size(), skin_.bones))
    return "ファイルが読めませんでした";
  for (const plat::MaterialRecord& record : records) {
    auto* material = new kvrCXMaterial;
    materials_.PushBack(material);
    if (!record.textureFile.empty()) {
      // Only the last part of a '\' path is looked for, in the current folder.
      if (auto texture = budget.Texture(LastPart(record.textureFile))) material->SetTexture(texture);
    }
    plat::Material copy = record.material;
    // Ambient follows the record's diffuse colour.
    copy.ambient = copy.diffuse;
    material->SetMaterial(copy);
  }
  const auto bones = static_cast<std::uint32_t>(skin_.bones.size());
  if (bones > 0) {
    hasSkin_ = true;
    // The entries stay null until BindBoneMatrices finds the frames, and Render treats a null
    // entry as the identity.
    boneMatrices_.assign(bones, nullptr);
    boneNames_.reserve(bones);
    offsets_.reserve(bones);
    for (const plat::Bone& bone : skin_.bones) {
      boneNames_.push_back(bone.name);
      offsets_.push_back(bone.offset);
    }
    // Plain returns its own failure texts; on this branch only the conversion can fail.
    if (!ConvertToIndexedBlended(software, budget)) return "メッシュの生成に失敗";
  } else if (const char* error = Plain(records.size(), budget)) {
    return error;
  }
  // Charged once the drawn mesh is final, for the copies the device makes at its first draw.
  if (!budget.DeviceCopy(mesh_)) return "ファイルが読めませんでした";
  if (!CreateVertexShader(software)) return "頂点シェーダーの生成に失敗";
  return nullptr;
}

const char* kvrCXMeshContainer::Plain(std::size_t materials, kvrCXLoadBudget& budget) {
  plat::Mesh clone;
  // The skin is freed only once its clone exists.
  if (!budget.CloneMeshFvf(skin_.original, plat::kPlainFvf, clone)) return "メッシュのFVF変更に失敗";
  budget.Free(skin_);
  skin_ = plat::SkinMesh{};
  if (!budget.OptimizeByAttribute(clone, materials, mesh_)) return "メッシュの最適化に失敗";
  budget.Free(clone);
  clone = plat::Mesh{};
  if (!budget.ComputeNormals(mesh_)) return "ファイルが読めませんでした";
  for (const plat::AttributeRange& range : mesh_.AttributeTable()) {
    // An attribute past the materials has nothing to draw it with.
    kvrCXMaterial* material = MaterialAt(range.attribId);
    if (!material) continue;
    // Attribute ranges count faces, while materials count indices, three per triangle: faceStart
    // 10 becomes start index 30.
    material->SetFaceRange(range.faceStart * 3, range.faceCount);
    // This must follow SetFaceRange, because it records the face range current at the call.
    material->SetVertexRange(range.vertexStart, range.vertexCount);
  }
  for (kvrCXObject* o = materials_.GetFirst(); o;) {
    // next is read before Release, which may delete the material and unlink it from the list.
    kvrCXObject* next = o->GetNext();
    // Materials that no attribute range reached keep a face count of 0 and are released here; the
    // list change also makes MaterialAt rebuild its index.
    if (static_cast<kvrCXMaterial*>(o)->GetFaceCount() == 0) o->Release();
    o = next;
  }
  return nullptr;
}

bool kvrCXMeshContainer::ConvertToIndexedBlended(std::uint32_t /*software*/, kvrCXLoadBudget& budget) {
  // The palette also has to fit the device's constant registers, three per entry after c20.
  const auto registers =
      static_cast<std::uint32_t>(std::max(0, device_->Caps().maxVertexShaderConst - kRegPalette));
  paletteSize_ = std::min({GetBoneCount(), kMaxPalette, registers / 3});
  std::string why;
  if (!budget.ConvertToIndexedBlended(skin_, paletteSize_, mesh_, combinations_, why)) return false;
  // shaderIndex_ stays 1 for plain positions; otherwise it is derived from the position code, and
  // its users clamp it to 1..4.
  const std::uint32_t position = mesh_.Fvf() & plat::kFvfPositionMask;
  if (position != plat::kFvfXyz) shaderIndex_ = static_cast<std::int32_t>((position - 4) / 2);
  const std::uint32_t wanted = position | plat::kFvfNormal | plat::FvfTex(1) | plat::kFvfLastBetaUByte4;
  plat::Mesh clone;
  // A failed clone is not an error: the converted mesh is kept in its own format.
  if (mesh_.Fvf() != wanted && budget.CloneMeshFvf(mesh_, wanted, clone)) {
    budget.Free(mesh_);
    mesh_ = std::move(clone);
  }
  return true;
}

bool kvrCXMeshContainer::CreateVertexShader(std::uint32_t /*software*/) {
  // The four texts never change, so each is assembled once and its code shared by every
  // container's own program.
  static const std::array<std::shared_ptr<const plat::VertexProgram>, 4> kAssembled = [] {
    std::array<std::shared_ptr<const plat::VertexProgram>, 4> out;
    for (std::int32_t index = 1; index <= 4; ++index) {
      auto program = std::make_shared<plat::VertexProgram>();
      std::string error;
      if (plat::AssembleVertexProgram(ProgramText(index), *program, error))
        out[index - 1] = std::move(program);
    }
    return out;
  }();
  const std::shared_ptr<const plat::VertexProgram>& program = kAssembled[std::clamp(shaderIndex_, 1, 4) - 1];
  if (!program) return false;
  // Only the device's slot visits made by this call are added to the container's work.
  const std::uint64_t visited = device_->Work().programSlotVisits;
  std::uint32_t handle = 0;
  const bool made = device_->CreateVertexProgram(Declaration(shaderIndex_), program, handle);
  work_.programSlotVisits += device_->Work().programSlotVisits - visited;
  if (!made) return false;
  vertexShader_ = handle;
  return true;
}

void kvrCXMeshContainer::BindBoneMatrices(kvrCXFrameIndex* frames) {
  // Must run after the frames exist; a bone whose name has no frame keeps a null matrix.
  if (!hasSkin_) return;
  for (std::size_t i = 0; i < boneMatrices_.size(); ++i)
    boneMatrices_[i] = FindFrameMatrix(boneNames_[i].c_str(), frames);
}

plat::Matrix* kvrCXMeshContainer::FindFrameMatrix(const char* name, kvrCXFrameIndex* frames) {
  // A null index gives null, as an unknown name does.
  kvrCXFrame* frame = frames ? frames->First(name) : nullptr;
  return frame ? &frame->GetCombinedMatrix() : nullptr;
}

std::uint32_t kvrCXMeshContainer::Render(const plat::Matrix& world, const plat::Matrix& viewProjection,
                                         const float (&light)[3], const float (&lightColour)[3],
                                         std::uint32_t software) {
  // Before a successful Load, or for an empty mesh, nothing is drawn and 0 is returned.
  if (!device_ || vertexShader_ == kNoShader || mesh_.FaceCount() == 0) return 0;
  plat::Device& device = *device_;
  // What the device refuses it does not draw; the count says what was drawn.
  (void)device.SetVertexShader(vertexShader_);
  (void)device.SetStreamSource(0, mesh_.GetVertexBuffer(device), static_cast<std::uint32_t>(mesh_.Stride()));
  (void)device.SetIndices(mesh_.GetIndexBuffer(device), 0);
  device.VertexStage().softwareProcessing = software != 0;

  plat::Matrix w = world;
  // An unskinned mesh takes its frame's combined matrix here, while a skinned one gets its frames
  // through the palette, so its w is the world alone.
  if (!hasSkin_ && frame_) w = frame_->GetCombinedMatrix() * w;
  plat::Matrix toModel = plat::Matrix::Identity();
  // The light is moved into model space by the inverse placement; normalising its axes keeps a
  // uniformly scaled placement from changing the light's length.
  plat::Inverse(w, toModel);
  NormalizeMatrixAxes(toModel);
  const plat::Vector3 l = plat::TransformNormal({light[0], light[1], light[2]}, toModel);
  // Example: with L = (0, 0, 1) and a normal (0, 0, -1) the term is 0.6 + 0.4 = 1.0, full light,
  // and a normal along L gives 0.2.
  SetVector(device, kRegLight, -0.4f * l.x, -0.4f * l.y, -0.4f * l.z, 0.6f);
  SetVector(device, kRegLightColour, lightColour[0], lightColour[1], lightColour[2], 1);
  // c15.x is the 1 the programs use for w and for the last weight.
  SetVector(device, kRegConstants, 1, 0, 3, 765.01f);
  SetRows(device, kRegTransform, plat::Transpose(w * viewProjection), 4);

  auto useMaterial = [&](const kvrCXMaterial* material) {
    if (!material) return false;  // an attribute past the materials draws nothing
    const plat::ColourValue& d = material->GetMaterial().diffuse;
    SetVector(device, kRegDiffuse, d.r, d.g, d.b, d.a);
    device.SetTexture(material->GetTexture());
    return true;
  };
  // The device's shaded-vertex counter is read before and after drawing, so only this call's
  // vertices join work_.
  const std::uint64_t shaded = device.Work().shadedVertices;
  std::uint32_t total = 0;
  if (hasSkin_) {
    for (const plat::BoneCombination& combination : combinations_) {
      // A combination whose attribute has no material is skipped before its palette is set.
      if (!useMaterial(MaterialAt(combination.attribId))) continue;
      for (std::uint32_t j = 0; j < paletteSize_ && j < combination.boneId.size(); ++j) {
        const std::uint32_t b = combination.boneId[j];
        if (b == plat::kNoBone || b >= offsets_.size()) continue;
        // A bone no frame is named after stays where the model put it: its entry is the
        // identity, as if its frame undid the offset into bone space.
        const plat::Matrix entry =
            boneMatrices_[b] ? offsets_[b] * *boneMatrices_[b] : plat::Matrix::Identity();
        // Entry j goes to three registers from c20 + 3j, where BoneStep reads it: j = 2 fills
        // c26..c28.
        SetRows(device, kRegPalette + 3 * static_cast<int>(j), plat::Transpose(entry), 3);
      }
      (void)device.DrawIndexedPrimitive(plat::PrimitiveType::TriangleList, combination.vertexStart,
                                        combination.vertexCount, combination.faceStart * 3,
                                        combination.faceCount);
      total += combination.faceCount;
    }
    work_.shadedVertices += device.Work().shadedVertices - shaded;
    return total;
  }
  for (kvrCXObject* o = materials_.GetFirst(); o; o = o->GetNext()) {
    auto* material = static_cast<kvrCXMaterial*>(o);
    ++work_.materialVisits;
    useMaterial(material);
    // The vertices its faces use, when the faces are still the ones they were found for.
    const std::uint32_t count = material->GetVertexCount();
    (void)device.DrawIndexedPrimitive(plat::PrimitiveType::TriangleList, count ? material->GetMinIndex() : 0,
                                      count ? count : mesh_.VertexCount(), material->GetStartIndex(),
                                      material->GetFaceCount());
    total += material->GetFaceCount();
  }
  work_.shadedVertices += device.Work().shadedVertices - shaded;
  return total;
}
