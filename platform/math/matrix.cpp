/*
 * Builds 4x4 row-vector matrices for the camera, projection, rotation, scale and translation,
 * multiplies and inverts them, and applies them to points and directions. Each builder starts from
 * Identity or a zeroed Matrix and sets only the entries it needs. Composite transforms multiply
 * factors in the order they apply, since p * (A * B) applies A first. Inverse works on a double
 * copy and writes `out` only once every pivot has succeeded.
 */
#include "platform/math/matrix.h"

#include <cmath>
#include <utility>

namespace plat {

Matrix Matrix::Identity() {
  Matrix r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}

// The right axis is up × forward and up is rebuilt as forward × right, so the axes come out
// orthonormal even when `up` is not square to the view. Example: eye (0,0,-5) looking at the
// origin with up (0,1,0) gives x (1,0,0), y (0,1,0), z (0,0,1), and row 3 z = -Dot(z, eye) = 5,
// which moves the eye to the origin.
Matrix Matrix::LookAt(const Vector3& eye, const Vector3& at, const Vector3& up) {
  const Vector3 zAxis = Normalize(at - eye);
  const Vector3 xAxis = Normalize(Cross(up, zAxis));
  const Vector3 yAxis = Cross(zAxis, xAxis);
  Matrix r = Identity();
  const Vector3 axes[3] = {xAxis, yAxis, zAxis};
  for (int c = 0; c < 3; ++c) {
    r.m[0][c] = axes[c].x;
    r.m[1][c] = axes[c].y;
    r.m[2][c] = axes[c].z;
    r.m[3][c] = -Dot(axes[c], eye);
  }
  return r;
}

// yScale is the cotangent of half the field of view. Setting m[2][3] to 1 copies view z into w,
// and z' = depth * (z - near). Example: near 1 and far 101 give depth 1.01; z = 1 gives 0, and z =
// 101 gives 101, which divided by w = 101 is 1. Equal near and far divide by zero.
Matrix Matrix::PerspectiveFov(float fovY, float aspect, float nearZ, float farZ) {
  const float yScale = 1.0f / std::tan(fovY * 0.5f);
  const float depth = farZ / (farZ - nearZ);
  Matrix r;
  r.m[0][0] = yScale / aspect;
  r.m[1][1] = yScale;
  r.m[2][2] = depth;
  r.m[2][3] = 1;
  r.m[3][2] = -nearZ * depth;
  return r;
}

// The entries are laid out for row vectors, so they are the transpose of the column-vector form. A
// quaternion that is not of unit length scales as well as turns.
Matrix Matrix::Rotation(const Quaternion& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix r = Identity();
  r.m[0][0] = 1 - 2 * (yy + zz);
  r.m[0][1] = 2 * (xy + wz);
  r.m[0][2] = 2 * (xz - wy);
  r.m[1][0] = 2 * (xy - wz);
  r.m[1][1] = 1 - 2 * (xx + zz);
  r.m[1][2] = 2 * (yz + wx);
  r.m[2][0] = 2 * (xz + wy);
  r.m[2][1] = 2 * (yz - wx);
  r.m[2][2] = 1 - 2 * (xx + yy);
  return r;
}

Matrix Matrix::Translation(const Vector3& t) {
  Matrix r = Identity();
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Matrix Matrix::AffineTransform(float scale, const Vector3* centre, const Quaternion* rotation,
                               const Vector3* translation) {
  Matrix r = Identity();
  // Scaling is applied before the move to `centre`, so the centre is taken in the scaled space.
  // Without a rotation, `centre` is not used.
  for (int i = 0; i < 3; ++i) r.m[i][i] = scale;
  if (rotation) {
    const Vector3 c = centre ? *centre : Vector3{};
    r = r * Translation(Vector3{} - c) * Rotation(*rotation) * Translation(c);
  }
  if (translation) r = r * Translation(*translation);
  return r;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

Vector4 Transform(const Vector3& p, const Matrix& m) {
  Vector4 r;
  r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  r.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  return r;
}

Vector3 TransformPoint(const Vector3& p, const Matrix& m) {
  const Vector4 h = Transform(p, m);
  // A point on the view plane under PerspectiveFov has w = 0 and comes back as it is.
  if (h.w == 0) return {h.x, h.y, h.z};
  return {h.x / h.w, h.y / h.w, h.z / h.w};
}

Vector3 TransformNormal(const Vector3& v, const Matrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Matrix Matrix::Scaling(const Vector3& s) {
  Matrix r = Identity();
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

Matrix Matrix::RotationX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix r = Identity();
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Matrix Matrix::RotationY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix r = Identity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Matrix Matrix::RotationZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix r = Identity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

Matrix Transpose(const Matrix& m) {
  Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  }
  return r;
}

bool Inverse(const Matrix& m, Matrix& out) {
  // Gauss-Jordan with partial pivoting, in double for well-conditioned results.
  double a[4][8];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      a[i][j] = m.m[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    // A pivot this small counts as singular, and the early return leaves `out` as it was.
    if (std::fabs(a[pivot][col]) < 1e-12) return false;
    if (pivot != col) {
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    }
    const double inv = 1.0 / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0) continue;
      const double f = a[r][col];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(a[i][j + 4]);
  }
  return true;
}

}  // namespace plat
