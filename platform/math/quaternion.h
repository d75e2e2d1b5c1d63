#pragma once
// Rotations as unit quaternions (x, y, z, w), composed like the matrices they stand for.
namespace plat {

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  // Roll about z first, then pitch about x, then yaw about y. Angles are radians; a positive
  // angle turns clockwise as seen from the positive axis looking at the origin.
  static Quaternion FromYawPitchRoll(float yaw, float pitch, float roll);
};

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

}  // namespace plat
