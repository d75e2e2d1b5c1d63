#pragma once
// The key frames of one animated frame of an X-file scene, with their lookup.
#include <cstdint>
#include <vector>

#include "game/model3d/x_object.h"
#include "platform/math/matrix.h"
#include "platform/math/quaternion.h"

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

  virtual void Load(const plat::xfile::DataObject& data, kvrCXList* frames);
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

 private:
  void LoadKeys(const plat::xfile::DataObject& key);

  char frameName_[256] = {};
  std::vector<RotationKey> rotation_;
  std::vector<VectorKey> scale_;
  std::vector<VectorKey> position_;
  std::vector<MatrixKey> matrix_;
  plat::Matrix matrixResult_ = plat::Matrix::Identity();
  plat::Matrix scaleResult_ = plat::Matrix::Identity();
  plat::Matrix positionResult_ = plat::Matrix::Identity();
  plat::Matrix rotationResult_ = plat::Matrix::Identity();
};
