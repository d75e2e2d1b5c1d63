#pragma once
// A scene read from an X file: its frames, skinned meshes and animations, placed in the
// world and drawn with vertex-program skinning.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/model3d/x_frame_index.h"
#include "game/model3d/x_object.h"
#include "platform/math/matrix.h"

class kvrCXFrame;
class kvrCXLoadBudget;

// What a scene's load, poses and draws have cost so far, counted as the work was done, so
// that a file's price can be held against its size without a clock.
struct kvrXSceneCost {
  std::uint64_t readSteps = 0;          // the X reader's steps
  std::uint64_t readHeld = 0;           // the X reader's peak bytes held
  std::uint64_t meshSteps = 0;          // the scene's builds, one allowance for all
  std::uint64_t meshBytes = 0;          // peak bytes the scene's builds held beside the document
  std::uint64_t keptBytes = 0;          // what the scene keeps of its objects and textures
  std::uint64_t frameVisits = 0;        // entries visited finding frames by name
  std::uint64_t keyVisits = 0;          // keys visited finding an animation's key by time
  std::uint64_t programSlotVisits = 0;  // device program slots visited for a free one
  std::uint64_t materialVisits = 0;     // list entries visited finding materials by position
  std::uint64_t shadedVertices = 0;     // vertices the draws shaded
};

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
  kvrXSceneCost Cost() const;

 private:
  // One top-level object of the file: null, or the text of its load's failure.
  const char* LoadObject(const plat::xfile::DataObject& data, kvrCXLoadBudget& budget);
  // Reads one set's animations, each charged to the budget, and stops where it is spent;
  // the frames they name take them at the index's next Apply.
  void ReadAnimationSet(const plat::xfile::DataObject& data, kvrCXLoadBudget& budget);

  std::shared_ptr<plat::Device> device_;  // a reference taken by LoadFromFile
  kvrCXFrame* root_ = nullptr;
  kvrCXList frames_;
  kvrCXFrameIndex frameIndex_;     // of frames_, brought up to date as the file is read
  std::vector<bool> parentFirst_;  // per frame: its parent comes before it in frames_
  kvrCXList meshes_;
  kvrCXList animations_;
  std::uint32_t software_ = 0;
  kvrXSceneCost cost_;  // what the scene counts itself; Cost() adds its parts' counters
  plat::Matrix world_ = plat::Matrix::Identity();
  plat::Matrix viewProjection_ = plat::Matrix::Identity();
  float light_[3] = {0, 0, 1};
  float lightColour_[3] = {1, 1, 1};
};
