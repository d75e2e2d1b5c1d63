#pragma once
// The key frames of one animated frame of an X-file scene, with their lookup.
#include <cstdint>
#include <vector>

#include "game/model3d/x_object.h"
#include "platform/math/matrix.h"
#include "platform/math/quaternion.h"

class kvrCXFrameIndex;
class kvrCXLoadBudget;

class kvrCXAnimation : public kvrCXObject {
 public:
  struct RotationKey {
    std::uint32_t time;
    plat::Quaternion q;
  };
  struct VectorKey {
    std::uint32_t time;
    plat::Vector3 v;
  };
  struct MatrixKey {
    std::uint32_t time;
    plat::Matrix m;
  };

  // The frames named by the reference take this animation when the index applies it. The
  // keys are charged to `budget`; past its allowance the rest is not read, and the scene
  // refuses the file.
  virtual void Load(const plat::xfile::DataObject& data, kvrCXFrameIndex* frames, kvrCXLoadBudget& budget);
  // Each returns the matrix its last call computed; identity without keys.
  virtual const plat::Matrix& MatrixAt(float time);
  virtual const plat::Matrix& ScaleAt(float time);
  virtual const plat::Matrix& PositionAt(float time);
  virtual const plat::Matrix& RotationAt(float time);

  const char* GetFrameName() const { return frameName_; }
  std::uint32_t GetRotationKeyCount() const { return static_cast<std::uint32_t>(rotation_.size()); }
  std::uint32_t GetScaleKeyCount() const { return static_cast<std::uint32_t>(scale_.size()); }
  std::uint32_t GetPositionKeyCount() const { return static_cast<std::uint32_t>(position_.size()); }
  std::uint32_t GetMatrixKeyCount() const { return static_cast<std::uint32_t>(matrix_.size()); }
  // Keys visited by the lookups so far, and by building what they search.
  std::uint64_t KeyVisits() const { return keyVisits_; }

 private:
  // False past the allowance; a malformed block is skipped.
  bool LoadKeys(const plat::xfile::DataObject& key, kvrCXLoadBudget& budget);

  char frameName_[256] = {};
  std::vector<RotationKey> rotation_;
  std::vector<VectorKey> scale_;
  std::vector<VectorKey> position_;
  std::vector<MatrixKey> matrix_;
  // For each kind, the latest time among its keys up to each key: never decreasing, so the
  // first key not before a time is found by halving, in any order of the keys' own times.
  std::vector<std::uint32_t> rotationLatest_, scaleLatest_, positionLatest_, matrixLatest_;
  std::uint64_t keyVisits_ = 0;
  plat::Matrix matrixResult_ = plat::Matrix::Identity();
  plat::Matrix scaleResult_ = plat::Matrix::Identity();
  plat::Matrix positionResult_ = plat::Matrix::Identity();
  plat::Matrix rotationResult_ = plat::Matrix::Identity();
};

// The keys visited by all the animations of a list.
std::uint64_t KeyVisits(const kvrCXList& animations);
