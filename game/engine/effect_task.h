#pragma once
// The task-scheduler base of the game object, which also sets up the 3-D view: world,
// view and projection transforms and one directional light, chosen so that the surface
// z = 0 maps one world unit to one window pixel.
#include <cstdint>

#include "game/engine/task_scheduler.h"
#include "platform/math/matrix.h"
#include "platform/render/device.h"

class kvrCDirectGraphics;
class CGameData;
class kvrCResource;

// The view state shared by the view operations.
struct ViewState {
  plat::Matrix world = plat::Matrix::Identity();
  plat::Matrix view = plat::Matrix::Identity();
  plat::Matrix projection = plat::Matrix::Identity();
  plat::DirectionalLight light{};
};
ViewState& CurrentViewState();

class CEffectTask : public kvrCTask {
 public:
  // Starts the tasks of one popup (banners 1 to 4, a hit's result 5) and plays its sound.
  // Defined with the popups in the widget layer, which knows the game object.
  static void ShowEffect(std::int32_t type, CGameData* gameData, kvrCResource* game);

  static void SetupView(kvrCDirectGraphics* holder);
  static void SetWorldTransform(kvrCDirectGraphics* holder, float tx, float ty, float tz, float yaw,
                                float pitch, float roll);
  static void SetViewTransform(kvrCDirectGraphics* holder, float eyeX, float eyeY, float eyeZ, float atX,
                               float atY, float atZ);
  static void SetProjectionTransform(kvrCDirectGraphics* holder);
  static void SetDirectionalLight(kvrCDirectGraphics* holder, float x, float y, float z, float range);
  static void MoveWorld(kvrCDirectGraphics* holder, float dx, float dy, float dz);
};
