#include <new>
#include <vector>

#include "game/engine/direct_graphics.h"
#include "game/model3d/model.h"
#include "platform/render/device.h"

bool kvrCModel::CreatePose() {
  ReleasePose();
  if (boneCount_ == 0) return true;
  pose_.reset(new (std::nothrow) kvrCPose[boneCount_]());
  if (!pose_) return false;
  poseCount_ = boneCount_;
  return true;
}

void kvrCModel::ReleasePose() {
  pose_.reset();
  poseCount_ = 0;
}

bool kvrCModel::UpdateBones(kvrCDirectGraphics* graphics) {
  if (boneCount_ == 0 || !pose_ || poseCount_ != boneCount_) return false;
  for (std::uint32_t i = 0; i < boneCount_; ++i) {
    const kvrCPose& p = pose_[i];
    const plat::Quaternion q = plat::Quaternion::FromYawPitchRoll(p.rotation.y, p.rotation.x, p.rotation.z);
    plat::Matrix local;
    bones_[i].GetLocalMatrix(local);
    bones_[i].SetCombinedMatrix(plat::Matrix::AffineTransform(1.0f, nullptr, &q, &p.position) * local);
  }
  if (rootBone_ < 0) return true;
  // The links are checked as they are walked: a caller may have changed them since the load.
  if (!BonesFormATree()) return false;
  std::vector<std::int16_t> stack{rootBone_};
  while (!stack.empty()) {
    kvrCBone& b = bones_[static_cast<std::size_t>(stack.back())];
    stack.pop_back();
    if (b.GetParent() >= 0) {
      plat::Matrix own, parent;
      b.GetCombinedMatrix(own);
      bones_[static_cast<std::size_t>(b.GetParent())].GetCombinedMatrix(parent);
      b.SetCombinedMatrix(own * parent);
    }
    // The sibling goes below the child, so the child's whole subtree is finished first.
    if (b.GetNextSibling() >= 0) stack.push_back(b.GetNextSibling());
    if (b.GetFirstChild() >= 0) stack.push_back(b.GetFirstChild());
  }
  plat::Device* device = graphics ? graphics->GetDevice() : nullptr;
  if (!device) return true;
  // A matrix the device refuses leaves its bone drawn as it was.
  for (std::uint32_t i = 0; i < boneCount_; ++i)
    (void)device->SetWorldMatrix(static_cast<int>(i), bones_[i].GetSkinMatrix());
  return true;
}
