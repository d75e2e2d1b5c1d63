#pragma once
// Vectors in the left-handed, row-vector convention of the 3-D view: x right, y up, z into the screen.
#include <cmath>

namespace plat {

struct Vector2 {
  float x = 0, y = 0;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }

// A zero vector stays zero rather than turning into NaNs.
inline Vector3 Normalize(const Vector3& a) {
  const float len = Length(a);
  return len > 0 ? a * (1.0f / len) : Vector3{};
}

}  // namespace plat
