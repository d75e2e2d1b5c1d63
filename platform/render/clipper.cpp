#include "platform/render/clipper.h"

namespace plat {
namespace {

constexpr int kPlanes = 6;

// Signed distance to a plane of the view volume; inside where it is 0 or more.
float Distance(const Vector4& p, int plane) {
  switch (plane) {
    case 0: return p.w + p.x;
    case 1: return p.w - p.x;
    case 2: return p.w + p.y;
    case 3: return p.w - p.y;
    case 4: return p.z;
    default: return p.w - p.z;
  }
}

unsigned Outcode(const Vector4& p) {
  unsigned code = 0;
  for (int i = 0; i < kPlanes; ++i)
    if (Distance(p, i) < 0) code |= 1u << i;
  return code;
}

ShadedVertex Lerp(const ShadedVertex& a, const ShadedVertex& b, float t) {
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  ShadedVertex r;
  r.clip = {mix(a.clip.x, b.clip.x), mix(a.clip.y, b.clip.y), mix(a.clip.z, b.clip.z),
            mix(a.clip.w, b.clip.w)};
  for (int i = 0; i < 4; ++i) r.colour[i] = mix(a.colour[i], b.colour[i]);
  r.u = mix(a.u, b.u);
  r.v = mix(a.v, b.v);
  return r;
}

// The crossing of an edge with a plane, always worked out from the inside end, so two
// triangles sharing the edge get the same point whichever way they walk it.
ShadedVertex Crossing(const ShadedVertex& inside, const ShadedVertex& outside, int plane) {
  const float di = Distance(inside.clip, plane), dout = Distance(outside.clip, plane);
  return Lerp(inside, outside, di / (di - dout));
}

}  // namespace

int ClipTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c,
                 ShadedVertex (&out)[kMaxClippedVertices]) {
  const unsigned ca = Outcode(a.clip), cb = Outcode(b.clip), cc = Outcode(c.clip);
  if (ca & cb & cc) return 0;
  out[0] = a;
  out[1] = b;
  out[2] = c;
  if ((ca | cb | cc) == 0) return 3;
  int count = 3;
  ShadedVertex scratch[kMaxClippedVertices];
  for (int plane = 0; plane < kPlanes; ++plane) {
    if (!(((ca | cb | cc) >> plane) & 1u)) continue;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const ShadedVertex& cur = out[i];
      const ShadedVertex& next = out[(i + 1) % count];
      const bool curIn = Distance(cur.clip, plane) >= 0, nextIn = Distance(next.clip, plane) >= 0;
      if (curIn) scratch[kept++] = cur;
      if (curIn != nextIn && kept < kMaxClippedVertices)
        scratch[kept++] = curIn ? Crossing(cur, next, plane) : Crossing(next, cur, plane);
    }
    count = kept;
    for (int i = 0; i < count; ++i) out[i] = scratch[i];
    if (count < 3) return 0;
  }
  return count;
}

}  // namespace plat
