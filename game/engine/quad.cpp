/*
 * Fills and reshapes four-vertex quads, one kind with 3-D positions and normals and one in screen
 * coordinates, and places a screen quad over a projected 3-D point. The vertex setters take the
 * index modulo 4, so every write lands in the array. ProjectToScreen divides by view depth and
 * multiplies by g_screenScale, which ComputeScreenScale sets from the viewport and the projection.
 * It must run for the current projection before ProjectToScreen or PlaceAtPoint is used.
 */
#include "game/engine/quad.h"

#include <cmath>

#include "game/engine/direct_graphics.h"

namespace {

plat::Vector2 g_screenScale;

// The two quads grow the same way about their centre.
template <class V>
void ScaleAboutCentre(V (&v)[4], float sx, float sy) {
  // The half growth per side is the width times (s - 1) / 2: width 100 at sx 2 moves each side 50
  // out, giving width 200.
  const float gx = (v[1].x - v[0].x) * (sx - 1) / 2;
  // The height is bottom-left y minus top-right y, which is the height for an axis-aligned quad.
  const float gy = (v[2].y - v[1].y) * (sy - 1) / 2;
  v[0].x -= gx, v[2].x -= gx;
  v[1].x += gx, v[3].x += gx;
  v[0].y -= gy, v[1].y -= gy;
  v[2].y += gy, v[3].y += gy;
}

template <class V>
void SetCorners(V (&v)[4], float ua, float va, float ub, float vb) {
  v[0].u = ua, v[0].v = va;
  v[1].u = ub, v[1].v = va;
  v[2].u = ua, v[2].v = vb;
  v[3].u = ub, v[3].v = vb;
}

}  // namespace

void CQuad3D::SetVertex(int index, float x, float y, float z, float u, float v, std::uint32_t colour) {
  // The normal is set to (0, 1, 0); index 5 writes vertex 1.
  vertex[index & 3] = {x, y, z, 0, 1, 0, colour, u, v};
}

void CQuad3D::SetQuadXY(float x1, float y1, float x2, float y2, float z, float ua, float va, float ub,
                        float vb, std::uint32_t colour) {
  SetVertex(0, x1, y1, z, ua, va, colour);
  SetVertex(1, x2, y1, z, ub, va, colour);
  SetVertex(2, x1, y2, z, ua, vb, colour);
  SetVertex(3, x2, y2, z, ub, vb, colour);
}

void CQuad3D::SetQuadXZ(float x1, float z1, float x2, float z2, float y, float ua, float va, float ub,
                        float vb, std::uint32_t colour) {
  SetVertex(0, x1, y, z1, ua, va, colour);
  SetVertex(1, x2, y, z1, ub, va, colour);
  SetVertex(2, x1, y, z2, ua, vb, colour);
  SetVertex(3, x2, y, z2, ub, vb, colour);
}

void CQuad3D::SetQuadYZ(float y1, float z1, float y2, float z2, float x, float ua, float va, float ub,
                        float vb, std::uint32_t colour) {
  SetVertex(0, x, y1, z1, ua, va, colour);
  SetVertex(1, x, y2, z1, ub, va, colour);
  SetVertex(2, x, y1, z2, ua, vb, colour);
  SetVertex(3, x, y2, z2, ub, vb, colour);
}

void CQuad3D::SetColour(std::uint32_t colour) {
  for (Vertex3D& v : vertex) v.diffuse = colour;
}

void CQuad3D::SetVertexColour(std::uint32_t colour, int index) { vertex[index & 3].diffuse = colour; }

void CQuad3D::SetUV(float ua, float va, float ub, float vb) { SetCorners(vertex, ua, va, ub, vb); }

void CQuad3D::Scale(float sx, float sy) { ScaleAboutCentre(vertex, sx, sy); }

void CQuad3D::SetNormal(float nx, float ny, float nz) {
  for (Vertex3D& v : vertex) v.nx = nx, v.ny = ny, v.nz = nz;
}

void CScreenQuad::SetColour(std::uint32_t colour) {
  for (ScreenVertex& v : vertex) v.diffuse = colour;
}

void CScreenQuad::SetVertexColour(std::uint32_t colour, int index) { vertex[index & 3].diffuse = colour; }

void CScreenQuad::SetUV(float ua, float va, float ub, float vb) { SetCorners(vertex, ua, va, ub, vb); }

void CScreenQuad::Scale(float sx, float sy) { ScaleAboutCentre(vertex, sx, sy); }

void CScreenQuad::ScaleRotate(float sx, float sy, float angle) {
  // The pivot is vertex 0, the top-left corner, not the centre.
  const float px = vertex[0].x, py = vertex[0].y;
  const float c = std::cos(angle), s = std::sin(angle);
  for (ScreenVertex& v : vertex) {
    const float dx = (v.x - px) * sx, dy = (v.y - py) * sy;
    v.x = px + c * dx - s * dy;
    v.y = py + s * dx + c * dy;
  }
}

plat::Vector3 ProjectToScreen(const plat::Vector3& point, const plat::Matrix& view) {
  const plat::Vector3 p = plat::TransformPoint(point, view);
  // At depth 0 there is no division, and the point comes back at the centre of a 640x480 screen.
  if (p.z == 0) return {320, 240, 0};
  // Screen y grows downward, so view y is subtracted from 240.
  return {p.x * g_screenScale.x / p.z + 320, 240 - p.y * g_screenScale.y / p.z, p.z};
}

void CScreenQuad::PlaceAtPoint(const plat::Matrix& projection, const plat::Matrix& view, float x, float y,
                               float z, float width, float height) {
  const plat::Vector3 s = ProjectToScreen({x, y, z}, view);
  // A point at view depth 0 has no depth: it is left where it was, like one behind the camera.
  if (s.z != 0) {
    // The projection's depth for view depth z is (z*m22 + m32) / z; only values from 0 to 1 place
    // the quad.
    const float depth = (s.z * projection.m[2][2] + projection.m[3][2]) / s.z;
    if (depth >= 0 && depth <= 1) {
      const float hw = width / 2, hh = height / 2;
      const float xs[4] = {s.x - hw, s.x + hw, s.x - hw, s.x + hw};
      const float ys[4] = {s.y - hh, s.y - hh, s.y + hh, s.y + hh};
      for (int i = 0; i < 4; ++i) {
        vertex[i].x = xs[i];
        vertex[i].y = ys[i];
        vertex[i].z = depth;
        vertex[i].rhw = 1 / s.z;
      }
    }
  }
  // UV and colour are reset even when the position was left unchanged.
  SetUV(0, 0, 1, 1);
  SetColour(0xFFFFFFFFu);
}

void ComputeScreenScale(kvrCDirectGraphics* holder, const plat::Matrix& projection) {
  plat::Device* device = holder ? holder->GetDevice() : nullptr;
  if (!device) return;
  // The projected (1, 1, 1) gives the projection's x and y scale factors, and half the viewport
  // turns them into pixels.
  const plat::Vector4 w = plat::Transform({1, 1, 1}, projection);
  const plat::Viewport vp = device->GetViewport();
  g_screenScale.x = static_cast<float>(vp.width) * w.x / 2;
  g_screenScale.y = static_cast<float>(vp.height) * w.y / 2;
}

plat::Vector2 GetScreenScale() { return g_screenScale; }
