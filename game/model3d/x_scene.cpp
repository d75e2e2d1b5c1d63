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
#include "platform/mesh/file_build.h"
#include "platform/mesh/mesh_limits.h"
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
  // There are no resources to fall back on: a file that cannot be read fails here. The
  // file is held in the scene's allowance, which never passes the ceiling, so a larger one
  // is refused by its size before any of it is read. Its document is read by the rule of
  // that allowance, which then carries both while the scene is built from them.
  std::vector<std::uint8_t> bytes;
  plat::FileBuild file;
  std::string why;
  const bool loaded = name && plat::ReadWholeFile(name, plat::kMaxMeshMemory, bytes) &&
                      plat::ReadForBuild(bytes, standard.templates, file, &why);
  cost_.readSteps += file.read.steps;
  cost_.readHeld = std::max(cost_.readHeld, file.read.held);
  if (!loaded) return xids::kFileRefused;
  kvrCXLoadBudget budget(std::move(file.budget));
  const char* error = nullptr;
  for (const auto& object : file.document.Objects()) {
    error = LoadObject(*object, budget);
    // Past the allowance, whichever object ran past it, the file is refused.
    if (budget.Spent()) error = xids::kFileRefused;
    if (error) break;
  }
  cost_.meshSteps += budget.Steps();
  cost_.meshBytes = std::max(cost_.meshBytes, budget.PeakBesideFile());
  cost_.keptBytes += budget.Kept();
  // The animations read before a failure still drive their frames.
  frameIndex_.Apply();
  if (error) return error;
  frameIndex_.Update(frames_);
  for (kvrCXObject* o = meshes_.GetFirst(); o; o = o->GetNext()) {
    static_cast<kvrCXMeshContainer*>(o)->BindBoneMatrices(&frameIndex_);
  }
  return nullptr;
}

const char* kvrCXScene::LoadObject(const plat::xfile::DataObject& object, kvrCXLoadBudget& budget) {
  if (object.GetType() == xids::Frame()) {
    auto* frame = kvrCXFrame::Make(object, budget);
    if (!frame) return xids::kFileRefused;
    frames_.PushBack(frame);
    return frame->Load(object, root_, &frames_, &meshes_, device_.get(), software_, budget);
  }
  if (object.GetType() == xids::Mesh()) {
    auto* mesh = new kvrCXMeshContainer;
    meshes_.PushBack(mesh);
    return mesh->Load(object, root_, device_.get(), software_, budget);
  }
  if (object.GetType() == xids::AnimationSet()) ReadAnimationSet(object, budget);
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
