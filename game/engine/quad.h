#pragma once
// Quads built by hand, in 3-D space and on the screen, and the projection that puts a
// screen quad over a 3-D point. Vertices: 0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right, drawn as a triangle strip.
#include <cstdint>

#include "game/engine/graphics.h"
#include "platform/math/matrix.h"

class kvrCDirectGraphics;

struct Vertex3D {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t diffuse;
  float u, v;
};

class CQuad3D {
 public:
  void SetVertex(int index, float x, float y, float z, float u, float v, std::uint32_t colour);
  void SetQuadXY(float x1, float y1, float x2, float y2, float z, float ua, float va, float ub, float vb,
                 std::uint32_t colour);
  void SetQuadXZ(float x1, float z1, float x2, float z2, float y, float ua, float va, float ub, float vb,
                 std::uint32_t colour);
  void SetQuadYZ(float y1, float z1, float y2, float z2, float x, float ua, float va, float ub, float vb,
                 std::uint32_t colour);
  void SetColour(std::uint32_t colour);
  void SetVertexColour(std::uint32_t colour, int index);
  void SetUV(float ua, float va, float ub, float vb);
  void Scale(float sx, float sy);
  void SetNormal(float nx, float ny, float nz);

  Vertex3D vertex[4];
};

class CScreenQuad {
 public:
  void SetColour(std::uint32_t colour);
  void SetVertexColour(std::uint32_t colour, int index);
  void SetUV(float ua, float va, float ub, float vb);
  void Scale(float sx, float sy);
  void ScaleRotate(float sx, float sy, float angle);
  void PlaceAtPoint(const plat::Matrix& projection, const plat::Matrix& view, float x, float y, float z,
                    float width, float height);

  ScreenVertex vertex[4];
};

// The screen position of a point (x, y) and its view depth (z); a point at depth 0
// has no screen position and comes back at the screen centre.
plat::Vector3 ProjectToScreen(const plat::Vector3& point, const plat::Matrix& view);
void ComputeScreenScale(kvrCDirectGraphics* holder, const plat::Matrix& projection);
plat::Vector2 GetScreenScale();
