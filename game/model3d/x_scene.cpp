#include "game/model3d/x_scene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/model3d/x_animation.h"
#include "game/model3d/x_frame.h"
#include "game/model3d/x_ids.h"
#include "game/model3d/x_load_budget.h"
#include "game/model3d/x_mesh_container.h"
#include "platform/file_reader.h"
#include "platform/mesh/mesh.h"
#include "platform/render/device.h"
#include "platform/xfile/x_file.h"

kvrCXScene::kvrCXScene() = default;

kvrCXScene::~kvrCXScene() {
  animations_.Clear();
  frames_.Clear();
  meshes_.Clear();
  device_.reset();
}

const char* kvrCXScene::LoadFromFile(const char* name, plat::Device* device) {
  if (!device) return "Xファイルインスタンスの作成に失敗";
  software_ = device->Caps().vertexShaderVersion < plat::DeviceCaps::ShaderVersion(1, 1) ? 1 : 0;
  device_ = device->shared_from_this();
  root_ = new kvrCXFrame;
  root_->SetName("MASTER_FRAME");
  frames_.PushBack(root_);

  // The standard templates never change: they are registered once for every scene.
  struct Standard {
    plat::xfile::TemplateSet templates;
    bool registered = false;
  };
  static const Standard standard = [] {
    Standard s;
    std::string why;
    s.registered = s.templates.RegisterStandard(&why);
    return s;
  }();
  if (!standard.registered) return "D3DRMテンプレートの登録に失敗";
  const plat::xfile::TemplateSet& templates = standard.templates;
  std::string why;
  // There are no resources to fall back on: a file that cannot be read fails here.
  std::vector<std::uint8_t> bytes;
  plat::xfile::Document document;
  plat::xfile::ReadCost read;
  // The document is held in the scene's one allowance: it may grow only as that allowance
  // does, over a small base, so that a file of empty objects is refused while it is read.
  constexpr plat::xfile::MemoryRule kSceneRead{plat::kFileMeshMemoryPerByte, 64u << 10};
  const bool loaded = name && plat::ReadWholeFile(name, plat::kMaxMeshMemory, bytes) &&
                      plat::xfile::Load(bytes, templates, &document, &why, &read, kSceneRead);
  cost_.readSteps += read.steps;
  cost_.readHeld = std::max(cost_.readHeld, read.held);
  if (!loaded) return xids::kFileRefused;
  // Everything the scene makes of the file is charged against one allowance, sized from
  // the file as the reader's is (a packed file by what it unpacked to, which the reader
  // held to its worth), and from the textures it names. The file and what the reader made
  // of it are held while the scene is built from them.
  kvrCXLoadBudget budget(read.Worth(bytes.size()));
  const std::uint64_t held = bytes.size() + read.document;
  budget.mesh.Carry(held);
  const char* error = nullptr;
  for (const auto& object : document.Objects()) {
    if (object->GetType() == xids::Frame()) {
      auto* frame = kvrCXFrame::Make(*object, budget);
      if (!frame) {
        error = xids::kFileRefused;
        break;
      }
      frames_.PushBack(frame);
      error = frame->Load(*object, root_, &frames_, &meshes_, device_.get(), software_, budget);
    } else if (object->GetType() == xids::Mesh()) {
      auto* mesh = new kvrCXMeshContainer;
      meshes_.PushBack(mesh);
      error = mesh->Load(*object, root_, device_.get(), software_, budget);
    } else if (object->GetType() == xids::AnimationSet()) {
      ReadAnimationSet(*object, budget);
    }
    if (error) break;
  }
  budget.mesh.GiveBack(held);
  cost_.meshSteps += budget.mesh.cost.steps;
  cost_.meshBytes = std::max(cost_.meshBytes, budget.mesh.cost.peak - held);
  cost_.keptBytes += budget.mesh.cost.bytes;
  // The animations read before a failure still drive their frames.
  frameIndex_.Apply();
  if (error) return error;
  frameIndex_.Update(frames_);
  for (kvrCXObject* o = meshes_.GetFirst(); o; o = o->GetNext()) {
    static_cast<kvrCXMeshContainer*>(o)->BindBoneMatrices(&frameIndex_);
  }
  return nullptr;
}

kvrXSceneCost kvrCXScene::Cost() const {
  kvrXSceneCost cost = cost_;
  cost.frameVisits += frameIndex_.Visits();
  cost.keyVisits += KeyVisits(animations_);
  for (kvrCXObject* o = meshes_.GetFirst(); o; o = o->GetNext()) {
    const kvrCXMeshContainer::Work& work = static_cast<const kvrCXMeshContainer*>(o)->GetWork();
    cost.programSlotVisits += work.programSlotVisits;
    cost.materialVisits += work.materialVisits;
    cost.shadedVertices += work.shadedVertices;
  }
  return cost;
}

void kvrCXScene::SetViewProjection(const plat::Matrix& view, const plat::Matrix& projection) {
  view_ = view;
  projection_ = projection;
  viewProjection_ = view * projection;
}

void kvrCXScene::ResetPose() {
  world_ = plat::Matrix::Identity();
  for (kvrCXObject* o = frames_.GetFirst(); o; o = o->GetNext()) {
    static_cast<kvrCXFrame*>(o)->GetCombinedMatrix() = plat::Matrix::Identity();
  }
}

std::uint32_t kvrCXScene::Render() {
  std::uint32_t total = 0;
  for (kvrCXObject* o = meshes_.GetFirst(); o; o = o->GetNext()) {
    total +=
        static_cast<kvrCXMeshContainer*>(o)->Render(world_, viewProjection_, light_, lightColour_, software_);
  }
  return total;
}

void kvrCXScene::Translate(float x, float y, float z) { MultiplyWorld(plat::Matrix::Translation({x, y, z})); }
void kvrCXScene::Scale(float x, float y, float z) { MultiplyWorld(plat::Matrix::Scaling({x, y, z})); }
void kvrCXScene::RotateX(float angle) { MultiplyWorld(plat::Matrix::RotationX(angle)); }
void kvrCXScene::RotateY(float angle) { MultiplyWorld(plat::Matrix::RotationY(angle)); }
void kvrCXScene::RotateZ(float angle) { MultiplyWorld(plat::Matrix::RotationZ(angle)); }

void kvrCXScene::GetPosition(plat::Vector3& out) const {
  out = {world_.m[3][0], world_.m[3][1], world_.m[3][2]};
}

bool kvrCXScene::LookAt(plat::Vector3& target, plat::Vector3& up) {
  constexpr float kTiny = 0.000001f;
  plat::Vector3 pos;
  GetPosition(pos);
  plat::Vector3 d = target - pos;
  float length = plat::Length(d);
  if (length < kTiny) return false;
  d = d * (1 / length);
  plat::Vector3 u = up - d * plat::Dot(up, d);
  length = plat::Length(u);
  if (length < kTiny) {
    u = plat::Vector3{0, 1, 0} - d * d.y;
    length = plat::Length(u);
    if (length < kTiny) {
      u = plat::Vector3{0, 0, 1} - d * d.z;
      length = plat::Length(u);
      if (length < kTiny) return false;
    }
  }
  u = u * (1 / length);
  up = u;
  const plat::Vector3 right = plat::Cross(u, d);
  const float rows[4][3] = {
      {right.x, right.y, right.z}, {u.x, u.y, u.z}, {d.x, d.y, d.z}, {pos.x, pos.y, pos.z}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) world_.m[r][c] = rows[r][c];
    world_.m[r][3] = r == 3 ? 1.0f : 0.0f;
  }
  return true;
}

bool kvrCXScene::GetScreenPosition(float (&out)[4]) const {
  const plat::Matrix m = world_ * viewProjection_;
  const float x = m.m[3][0], y = m.m[3][1], z = m.m[3][2], w = m.m[3][3];
  if (w == 0) return false;
  const float depth = z / w;
  if (depth < 0 || !(depth < w)) return false;
  out[0] = (x / w + 1) * 0.5f;
  out[1] = (1 - y / w) * 0.5f;
  out[2] = depth;
  out[3] = w;
  return true;
}

void kvrCXScene::SetLight(const plat::Vector3& direction, float r, float g, float b) {
  const plat::Vector3 n = plat::Normalize(direction);
  light_[0] = n.x;
  light_[1] = n.y;
  light_[2] = n.z;
  lightColour_[0] = r;
  lightColour_[1] = g;
  lightColour_[2] = b;
}
