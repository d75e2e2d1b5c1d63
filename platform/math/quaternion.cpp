#include "platform/math/quaternion.h"

#include <cmath>

namespace plat {

// The product yaw * pitch * roll of the three half-angle rotations, expanded.
Quaternion Quaternion::FromYawPitchRoll(float yaw, float pitch, float roll) {
  const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
  const float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
  const float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
  return {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
          cy * cp * cr + sy * sp * sr};
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const float sign = d < 0 ? -1.0f : 1.0f;
  d *= sign;
  float wa = 1 - t, wb = t;
  // Nearly equal rotations: the straight blend is as good and never divides by ~0.
  if (d < 0.9999f) {
    const float angle = std::acos(d);
    const float s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  wb *= sign;
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

}  // namespace plat
