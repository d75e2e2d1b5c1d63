#pragma once
// 4x4 matrices for row vectors (a point is transformed as p * M, so A * B applies A first),
// with the left-handed camera and projection the 3-D view is built from.
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace plat {

struct Matrix {
  float m[4][4] = {};

  static Matrix Identity();
  // Rows: the view's right, up and forward axes in columns, then the eye moved to the origin.
  static Matrix LookAt(const Vector3& eye, const Vector3& at, const Vector3& up);
  // Maps view depth near..far to 0..1; w takes the view depth.
  static Matrix PerspectiveFov(float fovY, float aspect, float nearZ, float farZ);
  static Matrix Rotation(const Quaternion& q);
  static Matrix Translation(const Vector3& t);
  static Matrix Scaling(const Vector3& s);
  // Turns about one axis; a positive angle is clockwise seen from the axis toward the origin.
  static Matrix RotationX(float angle);
  static Matrix RotationY(float angle);
  static Matrix RotationZ(float angle);
  // Uniform scale, then the rotation about `centre` (nullptr: the origin), then the
  // translation (nullptr: none); a null rotation is no rotation.
  static Matrix AffineTransform(float scale, const Vector3* centre, const Quaternion* rotation,
                                const Vector3* translation);
};

Matrix operator*(const Matrix& a, const Matrix& b);
Matrix Transpose(const Matrix& m);
// The inverse; a singular matrix gives false and leaves `out` untouched.
bool Inverse(const Matrix& m, Matrix& out);

// p * M with w = 1, divided by the resulting w (a zero w leaves the point undivided).
Vector3 TransformPoint(const Vector3& p, const Matrix& m);
// p * M with w = 1, all four components, no division.
Vector4 Transform(const Vector3& p, const Matrix& m);
// v * M with w = 0: a direction, untouched by translation.
Vector3 TransformNormal(const Vector3& v, const Matrix& m);

}  // namespace plat
