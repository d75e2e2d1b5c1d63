#include "game/model3d/x_animation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "game/model3d/x_frame.h"
#include "game/model3d/x_frame_index.h"
#include "game/model3d/x_ids.h"
#include "game/model3d/x_load_budget.h"
#include "game/model3d/x_scene.h"
#include "platform/xfile/x_file.h"

namespace {

// Where time t falls among the keys: the two keys around it and the fraction between.
struct Span {
  std::size_t prev = 0, next = 0;
  float s = 0;
};

template <class Key>
std::vector<std::uint32_t> LatestTimes(const std::vector<Key>& keys, std::uint64_t& visits) {
  std::vector<std::uint32_t> latest(keys.size());
  std::uint32_t most = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) latest[k] = most = std::max(most, keys[k].time);
  visits += keys.size();
  return latest;
}

template <class Key>
Span Locate(const std::vector<Key>& keys, const std::vector<std::uint32_t>& latest, float t,
            std::uint64_t& visits) {
  Span span;
  const std::size_t n = keys.size();
  const auto period = static_cast<float>(keys[n - 1].time);
  // A time that is no number is read as the start.
  if (!std::isfinite(t)) t = 0;
  std::size_t i = n;
  float local = 0;
  if (period != 0) {
    local = std::fmod(t, period);
    // The first key whose time is not below `local` is the first whose latest time so far
    // is not below it: the keys before it are all below.
    std::size_t low = 0, high = n;
    while (low < high) {
      const std::size_t mid = low + (high - low) / 2;
      ++visits;
      if (static_cast<float>(latest[mid]) >= local) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    i = low;
  }
  span.prev = i == 0 ? 0 : i - 1;
  span.next = i == n ? 0 : i;
  const auto t0 = static_cast<float>(keys[span.prev].time);
  const auto t1 = static_cast<float>(keys[span.next].time);
  // Keys out of order could put the time outside its two keys: never extrapolate.
  span.s = t0 == t1 ? 0 : std::clamp((local - t0) / (t1 - t0), 0.0f, 1.0f);
  return span;
}

plat::Vector3 Lerp(const plat::Vector3& a, const plat::Vector3& b, float s) { return a + (b - a) * s; }

}  // namespace

void kvrCXAnimation::Load(const plat::xfile::DataObject& data, kvrCXFrameIndex* frames,
                          kvrCXLoadBudget& budget) {
  for (const plat::xfile::Child& child : data.GetChildren()) {
    if (!child.object) continue;  // a reference to nothing
    const plat::xfile::DataObject& object = *child.object;
    if (child.reference) {
      if (object.GetType() != xids::Frame()) continue;
      xids::CopyName(frameName_, object.GetName().c_str());
      if (frames) frames->Attach(frameName_, this);
    } else if (object.GetType() == xids::AnimationKey()) {
      if (!LoadKeys(object, budget)) return;
    }
  }
}

namespace {

// `count` keys of `values` values each, made by `make` from a key's time and values; false,
// leaving `out` as it was, for a block whose keys do not all hold that many values.
template <class Key, class Make>
bool ReadKeys(plat::xfile::DataCursor& c, std::uint32_t count, std::uint32_t values, std::vector<Key>& out,
              Make make) {
  std::vector<Key> keys;
  keys.reserve(count);
  float v[16] = {};
  for (std::uint32_t k = 0; k < count; ++k) {
    std::uint32_t time, n;
    if (!c.Dword(time) || !c.Dword(n) || n != values) return false;
    for (std::uint32_t j = 0; j < values; ++j) c.Float(v[j]);
    keys.push_back(make(time, v));
  }
  out = std::move(keys);
  return true;
}

}  // namespace

bool kvrCXAnimation::LoadKeys(const plat::xfile::DataObject& key, kvrCXLoadBudget& budget) {
  plat::xfile::DataCursor c(key.GetData());
  std::uint32_t type, count;
  if (!c.Dword(type) || !c.Dword(count)) return true;
  static constexpr std::uint32_t kValues[5] = {4, 3, 3, 0, 16};
  if (type > 4 || kValues[type] == 0) return true;
  const std::uint32_t values = kValues[type];
  // Each key takes its time, its value count and its values.
  if (count > c.Left() / (8 + 4 * values)) return true;
  if (!budget.Keys(type, count)) return false;
  const std::size_t before = type == 0   ? rotation_.size()
                             : type == 1 ? scale_.size()
                             : type == 2 ? position_.size()
                                         : matrix_.size();
  bool read = false;
  switch (type) {
    case 0:
      read = ReadKeys(c, count, values, rotation_, [](std::uint32_t t, const float* v) {
        return RotationKey{t, {v[1], v[2], v[3], v[0]}};
      });
      if (read) rotationLatest_ = LatestTimes(rotation_, keyVisits_);
      break;
    case 1:
    case 2: {
      std::vector<VectorKey>& keys = type == 1 ? scale_ : position_;
      read = ReadKeys(c, count, values, keys, [](std::uint32_t t, const float* v) {
        return VectorKey{t, {v[0], v[1], v[2]}};
      });
      if (read) (type == 1 ? scaleLatest_ : positionLatest_) = LatestTimes(keys, keyVisits_);
      break;
    }
    default:
      read = ReadKeys(c, count, values, matrix_, [](std::uint32_t t, const float* v) {
        MatrixKey m{t, {}};
        for (int j = 0; j < 16; ++j) m.m.m[j / 4][j % 4] = v[j];
        return m;
      });
      if (read) matrixLatest_ = LatestTimes(matrix_, keyVisits_);
      break;
  }
  // The block it replaced is freed; a malformed block is skipped whole.
  budget.FreeKeys(type, read ? before : count);
  return true;
}

const plat::Matrix& kvrCXAnimation::MatrixAt(float time) {
  if (matrix_.empty()) return matrixResult_ = plat::Matrix::Identity();
  const Span span = Locate(matrix_, matrixLatest_, time, keyVisits_);
  matrixResult_ = span.s > 0.5f ? matrix_[span.next].m : matrix_[span.prev].m;
  return matrixResult_;
}

const plat::Matrix& kvrCXAnimation::ScaleAt(float time) {
  if (scale_.empty()) return scaleResult_ = plat::Matrix::Identity();
  const Span span = Locate(scale_, scaleLatest_, time, keyVisits_);
  scaleResult_ = plat::Matrix::Scaling(Lerp(scale_[span.prev].v, scale_[span.next].v, span.s));
  return scaleResult_;
}

const plat::Matrix& kvrCXAnimation::PositionAt(float time) {
  if (position_.empty()) return positionResult_ = plat::Matrix::Identity();
  const Span span = Locate(position_, positionLatest_, time, keyVisits_);
  positionResult_ = plat::Matrix::Translation(Lerp(position_[span.prev].v, position_[span.next].v, span.s));
  return positionResult_;
}

const plat::Matrix& kvrCXAnimation::RotationAt(float time) {
  if (rotation_.empty()) return rotationResult_ = plat::Matrix::Identity();
  const Span span = Locate(rotation_, rotationLatest_, time, keyVisits_);
  const plat::Quaternion& a = rotation_[span.prev].q;
  const plat::Quaternion& b = rotation_[span.next].q;
  const plat::Quaternion q0{-a.x, -a.y, -a.z, a.w};
  const plat::Quaternion q1{-b.x, -b.y, -b.z, b.w};
  rotationResult_ = plat::Matrix::Rotation(plat::Slerp(q0, q1, span.s));
  return rotationResult_;
}

std::uint64_t KeyVisits(const kvrCXList& animations) {
  std::uint64_t visits = 0;
  for (kvrCXObject* o = animations.GetFirst(); o; o = o->GetNext())
    visits += static_cast<kvrCXAnimation*>(o)->KeyVisits();
  return visits;
}

void kvrCXScene::LoadAnimationSets(const plat::xfile::DataObject& data) {
  // A set read on its own is allowed what a small file is.
  kvrCXLoadBudget budget{plat::MeshBudget(0)};
  ReadAnimationSet(data, budget);
  frameIndex_.Apply();
}

void kvrCXScene::ReadAnimationSet(const plat::xfile::DataObject& data, kvrCXLoadBudget& budget) {
  frameIndex_.Update(frames_);
  for (const plat::xfile::Child& child : data.GetChildren()) {
    if (child.reference || !child.object || child.object->GetType() != xids::Animation()) continue;
    if (!budget.Animation()) return;
    auto* animation = new kvrCXAnimation;
    animations_.PushBack(animation);
    animation->Load(*child.object, &frameIndex_, budget);
    if (budget.Spent()) return;
  }
}

namespace {

// A frame's own matrix at a time: from its animation's keys, or its transform.
plat::Matrix LocalAt(kvrCXFrame& node, float time) {
  plat::Matrix local = plat::Matrix::Identity();
  kvrCXAnimation* a = node.GetAnimation();
  if (!a) return node.GetTransform();
  if (a->GetMatrixKeyCount() > 0) return a->MatrixAt(time);
  if (a->GetScaleKeyCount() > 0) local = local * a->ScaleAt(time);
  if (a->GetRotationKeyCount() > 0) local = local * a->RotationAt(time);
  if (a->GetPositionKeyCount() > 0) {
    local = local * a->PositionAt(time);
  } else {
    for (int j = 0; j < 3; ++j) local.m[3][j] += node.GetTransform().m[3][j];
  }
  return local;
}

}  // namespace

void kvrCXScene::SetTime(float time) {
  // A frame's combined matrix is its local one times its parent's combined one. The list
  // holds a parent before its children, so the parent's is made by the time its child's
  // is; a frame whose parent comes later, or is in no list, walks up to the root itself.
  if (parentFirst_.size() != frames_.GetCount()) {
    std::unordered_set<const kvrCXFrame*> seen;
    parentFirst_.clear();
    for (kvrCXObject* o = frames_.GetFirst(); o; o = o->GetNext()) {
      auto* frame = static_cast<kvrCXFrame*>(o);
      parentFirst_.push_back(seen.contains(frame->GetParent()));
      seen.insert(frame);
    }
  }
  std::size_t i = 0;
  for (kvrCXObject* o = frames_.GetFirst(); o; o = o->GetNext(), ++i) {
    auto* frame = static_cast<kvrCXFrame*>(o);
    if (parentFirst_[i]) {
      frame->GetCombinedMatrix() = LocalAt(*frame, time) * frame->GetParent()->GetCombinedMatrix();
      continue;
    }
    plat::Matrix combined = plat::Matrix::Identity();
    for (kvrCXFrame* node = frame; node; node = node->GetParent()) combined = combined * LocalAt(*node, time);
    frame->GetCombinedMatrix() = combined;
  }
}
