#pragma once
// A scene read from an X file: its frames, skinned meshes and animations, placed in the
// world and drawn with vertex-program skinning.
#include <cstdint>
#include <memory>

#include "game/model3d/x_object.h"
#include "platform/math/matrix.h"

class kvrCXFrame;

class kvrCXScene : public kvrCXObject {
 public:
  kvrCXScene();
  ~kvrCXScene() override;

  virtual void LoadAnimationSets(const plat::xfile::DataObject& data);
  // Null, or the text of the first failure; what was read before it stays in the lists.
  virtual const char* LoadFromFile(const char* name, plat::Device* device);
  virtual void SetViewProjection(const plat::Matrix& view, const plat::Matrix& projection);
  virtual void ResetPose();
  virtual void SetTime(float time);
  virtual std::uint32_t Render();
  virtual void GetWorld(plat::Matrix& out) const { out = world_; }
  virtual void SetWorld(const plat::Matrix& m) { world_ = m; }
  virtual void MultiplyWorld(const plat::Matrix& m) { world_ = world_ * m; }
  virtual void Translate(float x, float y, float z);
  virtual void Scale(float x, float y, float z);
  virtual void RotateX(float angle);
  virtual void RotateY(float angle);
  virtual void RotateZ(float angle);
  virtual bool LookAt(plat::Vector3& target, plat::Vector3& up);
  virtual void GetPosition(plat::Vector3& out) const;
  virtual bool GetScreenPosition(float (&out)[4]) const;
  virtual void SetLight(const plat::Vector3& direction, float r, float g, float b);

  kvrCXFrame* GetRootFrame() const { return root_; }
  kvrCXList& GetFrames() { return frames_; }
  kvrCXList& GetMeshContainers() { return meshes_; }
  kvrCXList& GetAnimations() { return animations_; }
  std::uint32_t GetSoftwareFlag() const { return software_; }

 private:
  std::shared_ptr<plat::Device> device_;  // a reference taken by LoadFromFile
  kvrCXFrame* root_ = nullptr;
  kvrCXList frames_;
  kvrCXList meshes_;
  kvrCXList animations_;
  std::uint32_t software_ = 0;
  plat::Matrix world_ = plat::Matrix::Identity();
  plat::Matrix viewProjection_ = plat::Matrix::Identity();
  plat::Matrix view_ = plat::Matrix::Identity();
  plat::Matrix projection_ = plat::Matrix::Identity();
  float light_[3] = {0, 0, 1};
  float lightColour_[3] = {1, 1, 1};
};
