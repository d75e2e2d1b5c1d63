/*
 * Keeps the world, view and projection matrices and one directional light in a single process-wide
 * ViewState. Each setter updates that state and then pushes the new value to the holder's device,
 * if there is one. With a null holder or no device, only the state changes. MoveWorld shifts the
 * stored world matrix, so its effect builds on the last SetWorldTransform. SetupView applies all
 * four settings in turn.
 */
#include "game/engine/effect_task.h"

#include <cmath>
#include <numbers>

#include "game/engine/direct_graphics.h"

// Created on first use and shared by every caller for the life of the process.
ViewState& CurrentViewState() {
  static ViewState state;
  return state;
}

namespace {
plat::Device* DeviceOf(kvrCDirectGraphics* holder) { return holder ? holder->GetDevice() : nullptr; }
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

void CEffectTask::SetupView(kvrCDirectGraphics* holder) {
  SetWorldTransform(holder, 0, 0, 0, 0, 0, 0);
  // From this distance a 45-degree view shows exactly 600 units of height at z = 0.
  SetViewTransform(holder, 400, -300, -300 / std::tan(kPi / 8), 400, -300, 0);
  SetProjectionTransform(holder);
  SetDirectionalLight(holder, 0, 0, 1, 1000);
}

void CEffectTask::SetWorldTransform(kvrCDirectGraphics* holder, float tx, float ty, float tz, float yaw,
                                    float pitch, float roll) {
  const plat::Quaternion q = plat::Quaternion::FromYawPitchRoll(yaw, pitch, roll);
  const plat::Vector3 t{tx, ty, tz};
  ViewState& v = CurrentViewState();
  // Scale 1 and no rotation centre, so the yaw, pitch and roll rotation is about the origin,
  // followed by the translation.
  v.world = plat::Matrix::AffineTransform(1, nullptr, &q, &t);
  if (plat::Device* d = DeviceOf(holder)) d->SetTransform(plat::TransformKind::World, v.world);
}

void CEffectTask::SetViewTransform(kvrCDirectGraphics* holder, float eyeX, float eyeY, float eyeZ, float atX,
                                   float atY, float atZ) {
  ViewState& v = CurrentViewState();
  v.view = plat::Matrix::LookAt({eyeX, eyeY, eyeZ}, {atX, atY, atZ}, {0, 1, 0});
  if (plat::Device* d = DeviceOf(holder)) d->SetTransform(plat::TransformKind::View, v.view);
}

void CEffectTask::SetProjectionTransform(kvrCDirectGraphics* holder) {
  ViewState& v = CurrentViewState();
  // The near plane is 0.1 and the far plane 1000, which keeps the z = 0 surface, about 724 units
  // from the eye, inside the visible depth range.
  v.projection = plat::Matrix::PerspectiveFov(kPi / 4, 4.0f / 3.0f, 0.1f, 1000.0f);
  if (plat::Device* d = DeviceOf(holder)) d->SetTransform(plat::TransformKind::Projection, v.projection);
}

void CEffectTask::SetDirectionalLight(kvrCDirectGraphics* holder, float x, float y, float z, float range) {
  ViewState& v = CurrentViewState();
  v.light.direction = {x, y, z};
  // White diffuse light with alpha 0.
  v.light.diffuse = {1, 1, 1, 0};
  v.light.range = range;
  if (plat::Device* d = DeviceOf(holder)) {
    // Light 0 always exists: these fail only for a light number out of range.
    (void)d->SetLight(0, v.light);
    (void)d->EnableLight(0, true);
    d->SetLighting(true);
  }
}

// Adds the offsets to the translation row of the stored world matrix, leaving its rotation as it
// was.
void CEffectTask::MoveWorld(kvrCDirectGraphics* holder, float dx, float dy, float dz) {
  ViewState& v = CurrentViewState();
  v.world.m[3][0] += dx;
  v.world.m[3][1] += dy;
  v.world.m[3][2] += dz;
  if (plat::Device* d = DeviceOf(holder)) d->SetTransform(plat::TransformKind::World, v.world);
}
