#pragma once
// One frame of an X-file scene: a named transform in a tree, animated or not.
#include <cstdint>

#include "game/model3d/x_object.h"
#include "platform/math/matrix.h"

class kvrCXAnimation;
class kvrCXLoadBudget;

class kvrCXFrame : public kvrCXObject {
 public:
  kvrCXFrame();

  virtual void LoadTransformMatrix(const plat::xfile::DataObject& data);
  // Null, or the text of the first failure of a nested load. The nested frames and meshes
  // are charged to `budget`, which the whole file's objects share.
  virtual const char* Load(const plat::xfile::DataObject& data, kvrCXFrame* parent, kvrCXList* frames,
                           kvrCXList* meshes, plat::Device* device, std::uint32_t software,
                           kvrCXLoadBudget& budget);
  virtual const char* GetName() const { return name_; }
  virtual plat::Matrix& GetCombinedMatrix() { return combined_; }
  virtual void SetName(const char* name);
  virtual bool NameEquals(const char* name) const;
  virtual void SetAnimation(kvrCXAnimation* animation) { animation_ = animation; }

  // A new frame for `data`, charged to the budget at what the scene keeps of it; null past
  // the allowance.
  static kvrCXFrame* Make(const plat::xfile::DataObject& data, kvrCXLoadBudget& budget);

  kvrCXFrame* GetParent() const { return parent_; }
  const plat::Matrix& GetTransform() const { return transform_; }
  kvrCXAnimation* GetAnimation() const { return animation_; }

 private:
  kvrCXFrame* parent_ = nullptr;
  char name_[256] = {};
  plat::Matrix transform_ = plat::Matrix::Identity();
  plat::Matrix combined_ = plat::Matrix::Identity();
  kvrCXAnimation* animation_ = nullptr;
};
