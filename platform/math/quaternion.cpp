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

}  // namespace plat
