#pragma once
// Cuts a triangle in clip space to the view volume (-w <= x, y <= w, 0 <= z <= w), so
// that what reaches the rasterizer lies on the screen and in front of the near plane.
#include "platform/render/geometry_state.h"

namespace plat {

// Room for a triangle cut by six planes.
constexpr int kMaxClippedVertices = 9;

// Writes the polygon that remains, in the triangle's winding, and returns its vertex
// count: 0 when nothing is visible, else 3 or more.
int ClipTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c,
                 ShadedVertex (&out)[kMaxClippedVertices]);

}  // namespace plat
