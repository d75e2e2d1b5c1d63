#pragma once
// One frame of an X-file scene: a named transform in a tree, animated or not.
#include <cstdint>

#include "game/model3d/x_object.h"
#include "platform/math/matrix.h"

class kvrCXAnimation;
namespace plat {
struct MeshBudget;
}

class kvrCXFrame : public kvrCXObject {
 public:
  kvrCXFrame();

  virtual void LoadTransformMatrix(const plat::xfile::DataObject& data);
  // Null, or the text of the first failure of a nested load. The meshes are built against
  // `budget`, which the whole file's meshes share.
  virtual const char* Load(const plat::xfile::DataObject& data, kvrCXFrame* parent, kvrCXList* frames,
                           kvrCXList* meshes, plat::Device* device, std::uint32_t software,
                           plat::MeshBudget& budget);
  virtual const char* GetName() const { return name_; }
  virtual plat::Matrix& GetCombinedMatrix() { return combined_; }
  virtual void SetName(const char* name);
  virtual bool NameEquals(const char* name) const;
  virtual void SetAnimation(kvrCXAnimation* animation) { animation_ = animation; }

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
