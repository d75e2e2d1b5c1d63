/*
 * Rasterizes one screen-space triangle pixel by pixel and manages the deferred clear around it.
 * DrawTriangleReference snaps the vertices, builds three edges and a clipped pixel bounding box,
 * fits attribute planes, and fills a Triangle. The Triangle's Run picks a Draw instantiation that
 * walks each row between the edges, then depth-tests, shades and merges each pixel. DrawTriangle
 * first writes any pending clear on the rows the triangle may touch, and DrawQuadStrip tries the
 * aligned-quad path before splitting into two triangles. The chosen pixel path is one relaxed
 * atomic shared by all callers.
 */
#include "platform/render/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/render/raster_setup.h"
#include "platform/render/span_kernels.h"

namespace plat {

using namespace raster;

namespace {

// One edge of a clockwise triangle: the inside is where the edge function is positive.
// A pixel centre exactly on the edge belongs to the triangle only on a top or left edge,
// so two triangles sharing an edge draw each pixel once.
struct Edge {
  // dx, dy run from the start vertex (ax, ay) to the end, all in subpixels; bias is 0 when dy < 0
  // or the edge is horizontal with dx > 0, so there an edge function of exactly 0 counts as
  // inside, and 1 elsewhere.
  std::int64_t dx = 0, dy = 0, ax = 0, ay = 0, bias = 0;

  Edge() = default;
  Edge(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
      : dx(x1 - x0), dy(y1 - y0), ax(x0), ay(y0), bias((dy == 0 && dx > 0) || dy < 0 ? 0 : 1) {}

  // Narrows [lo, hi] to the pixel columns of row `rowY` (in subpixels) on the inside; false when none.
  bool Narrow(std::int64_t rowY, std::int64_t& lo, std::int64_t& hi) const {
    const std::int64_t k = dx * (rowY - ay) + dy * ax;  // edge function is k - dy * x
    // With x = px * kOne the edge function k - dy * px * kOne must reach bias: dy < 0 gives a
    // lowest column, dy > 0 a highest one. For example, bias - k = 40 and -dy * kOne = 32 raise lo
    // to ceil(40 / 32) = 2. A horizontal edge keeps or drops the whole row.
    if (dy < 0) {
      lo = std::max(lo, CeilDiv(bias - k, -dy * kOne));
    } else if (dy > 0) {
      hi = std::min(hi, FloorDiv(k - bias, dy * kOne));
    } else if (k < bias) {
      return false;
    }
    // lo and hi are shared by the three calls, so an empty range from any edge ends the row.
    return lo <= hi;
  }
};

// Everything one triangle needs while drawing, filled by DrawTriangleReference and only read by
// Draw; target and state point at that call's arguments.
struct Triangle {
  const RasterTarget* target = nullptr;
  const PipelineState* state = nullptr;
  ShadeKind shade = ShadeKind::General;
  MergeKind merge = MergeKind::General;
  bool depth = false;
  // Texture.
  const std::uint32_t* texels = nullptr;
  // maskW and maskH stay -1 unless PowerOfTwoMask gives a mask, which makes Wrap use i & mask
  // instead of i % size; without a texture width and height stay 1.
  std::int64_t texWidth = 1, texHeight = 1, maskW = -1, maskH = -1;
  double biasW = 0, biasH = 0;
  // Attributes; with perspective, s, t, colour are premultiplied by q.
  double x0 = 0, y0 = 0;
  // Each Plane is evaluated with At relative to (x0, y0) at a row's first covered pixel, then
  // stepped by its dx per pixel.
  Plane s, t, q, z, colour[4];
  std::uint32_t flatColour = 0;
  // Coverage.
  Edge e0, e1, e2;
  // Pixel bounding box, already clipped to the target and its row band.
  std::int64_t colLo = 0, colHi = 0, rowLo = 0, rowHi = 0;

  // Texel index of a coordinate in texels, repeating the texture in both directions. The
  // bias, a multiple of the size, makes every coordinate positive so truncation is floor.
  static std::int64_t Wrap(double v, double bias, std::int64_t size, std::int64_t mask) {
    const double biased = v + bias;
    // A coordinate outside the biased range, or NaN, which fails both comparisons, samples texel 0
    // instead of indexing past the texture.
    if (!(biased >= 0 && biased < 2 * bias)) return 0;
    const auto i = static_cast<std::int64_t>(biased);
    return mask >= 0 ? i & mask : i % size;
  }

  static std::uint32_t ToByte(double v) {
    // Rounds half up and clamps: 254.6 gives 255, -3 gives 0.
    const double r = std::floor(v + 0.5);
    return r <= 0 ? 0 : r >= 255 ? 255 : static_cast<std::uint32_t>(r);
  }

  // The shade and merge kinds are template arguments on the common paths, so the
  // compiler drops the switches there; kAny leaves them to the run-time values.
  static constexpr int kAny = -1;

  template <bool kTextured, bool kPerspective, bool kGouraud, int kShade, int kMerge>
  void Draw() const {
    const ShadeKind shadeKind = kShade == kAny ? shade : static_cast<ShadeKind>(kShade);
    const MergeKind mergeKind = kMerge == kAny ? merge : static_cast<MergeKind>(kMerge);
    const int width = target->width;
    for (std::int64_t py = rowLo; py <= rowHi; ++py) {
      std::int64_t lo = colLo, hi = colHi;
      const std::int64_t rowY = py * kOne;
      if (!e0.Narrow(rowY, lo, hi) || !e1.Narrow(rowY, lo, hi) || !e2.Narrow(rowY, lo, hi)) continue;
      // Attributes start at the row's first covered pixel, lo, not at the bounding box edge.
      const double fx = static_cast<double>(lo), fy = static_cast<double>(py);
      double sv = s.At(fx, fy, x0, y0), tv = t.At(fx, fy, x0, y0);
      double qv = kPerspective ? q.At(fx, fy, x0, y0) : 1.0;
      double zv = z.At(fx, fy, x0, y0);
      double cv[4] = {};
      if constexpr (kGouraud)
        for (int i = 0; i < 4; ++i) cv[i] = colour[i].At(fx, fy, x0, y0);
      std::uint32_t* row = target->pixels + py * width;
      float* zrow = depth ? target->depth + py * width : nullptr;
      // s, t and z step in the loop header on every pixel, skipped ones included, so they stay in
      // line with px after a continue.
      for (std::int64_t px = lo; px <= hi; ++px, sv += s.dx, tv += t.dx, zv += z.dx) {
        if constexpr (kPerspective) {
          // q steps before the check, so a pixel with q <= 0 or NaN is skipped but still advances
          // q; px > lo keeps the first pixel at its evaluated value.
          if (px > lo) qv += q.dx;
          if (!(qv > 0)) continue;
        }
        if constexpr (kGouraud) {
          if (px > lo)
            for (int i = 0; i < 4; ++i) cv[i] += colour[i].dx;
        }
        // The test passes when the new depth is less than or equal to the stored one; a NaN depth
        // fails. The depth is written before the colour.
        if (zrow) {
          const float zf = static_cast<float>(zv);
          if (!(zf <= zrow[px])) continue;
          zrow[px] = zf;
        }
        // Dividing by q undoes the premultiplication, giving perspective-correct s, t and colour;
        // on the affine path w is 1.
        const double w = kPerspective ? 1.0 / qv : 1.0;
        std::uint32_t diffuse = flatColour;
        if constexpr (kGouraud) {
          // Channel 0 goes to the top byte, the same shifts 24, 16, 8, 0 used when the colour
          // planes were fitted.
          diffuse = (ToByte(cv[0] * w) << 24) | (ToByte(cv[1] * w) << 16) | (ToByte(cv[2] * w) << 8) |
                    ToByte(cv[3] * w);
        }
        std::uint32_t texel = 0xFFFFFFFFu;
        if constexpr (kTextured) {
          const std::int64_t ix = Wrap(sv * w, biasW, texWidth, maskW);
          const std::int64_t iy = Wrap(tv * w, biasH, texHeight, maskH);
          texel = texels[iy * texWidth + ix];
        }
        // Merge updates row[px] in place with the shaded colour.
        Merge(mergeKind, *state, Shade(shadeKind, *state, texel, diffuse), row[px]);
      }
    }
  }

  // Flat affine triangles fix the merge kind at compile time for Replace, Over and Add; any other
  // kind reads the run-time value.
  template <bool kTextured, int kShade>
  void DrawFlatWithMerge() const {
    switch (merge) {
      case MergeKind::Replace: return Draw<kTextured, false, false, kShade, int(MergeKind::Replace)>();
      case MergeKind::Over: return Draw<kTextured, false, false, kShade, int(MergeKind::Over)>();
      case MergeKind::Add: return Draw<kTextured, false, false, kShade, int(MergeKind::Add)>();
      default: return Draw<kTextured, false, false, kShade, kAny>();
    }
  }

  template <bool kTextured>
  void Run(bool perspective, bool gouraud) const {
    // Perspective and Gouraud draws keep both kinds at run time; only the flat path is specialized
    // on the shade kinds Texel, Uniform and Modulate.
    if (perspective)
      gouraud ? Draw<kTextured, true, true, kAny, kAny>() : Draw<kTextured, true, false, kAny, kAny>();
    else if (gouraud)
      Draw<kTextured, false, true, kAny, kAny>();
    else if (shade == ShadeKind::Texel)
      DrawFlatWithMerge<kTextured, int(ShadeKind::Texel)>();
    else if (shade == ShadeKind::Uniform)
      DrawFlatWithMerge<kTextured, int(ShadeKind::Uniform)>();
    else if (shade == ShadeKind::Modulate)
      DrawFlatWithMerge<kTextured, int(ShadeKind::Modulate)>();
    else
      DrawFlatWithMerge<kTextured, kAny>();
  }
};

}  // namespace

void DrawTriangleReference(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                           const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  Snapped sn;
  // SnapTriangle fills sn with subpixel positions X, Y and matching vertex pointers v; false drops
  // the triangle.
  if (!SnapTriangle(state, a, b, c, sn)) return;
  const ScreenVertex* const* v = sn.v;
  const std::int64_t* X = sn.X;
  const std::int64_t* Y = sn.Y;

  // Equal rhw on all three vertices means q is constant and the affine path is exact. Otherwise
  // every rhw must be positive; a NaN rhw fails both tests and drops the triangle.
  const bool perspective = !(a.rhw == b.rhw && a.rhw == c.rhw);
  if (perspective && !(a.rhw > 0 && b.rhw > 0 && c.rhw > 0)) return;
  const bool gouraud = !(a.diffuse == b.diffuse && a.diffuse == c.diffuse);

  Triangle tri;
  tri.target = &target;
  tri.state = &state;
  tri.depth = state.depthTest && target.depth != nullptr;
  // Edges run 0 to 1, 1 to 2 and 2 to 0 over the snapped order.
  tri.e0 = Edge(X[0], Y[0], X[1], Y[1]);
  tri.e1 = Edge(X[1], Y[1], X[2], Y[2]);
  tri.e2 = Edge(X[2], Y[2], X[0], Y[0]);

  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  // Columns whose centre lies inside the box run from ceil(minX / kOne) to floor(maxX / kOne),
  // clipped to the target.
  tri.colLo = std::max<std::int64_t>(0, CeilDiv(minX, kOne));
  tri.colHi = std::min<std::int64_t>(target.width - 1, FloorDiv(maxX, kOne));
  // Rows are clipped to the target and the band; a 480-row target with the default band stops at
  // row 479.
  tri.rowLo = std::max<std::int64_t>(std::max(0, target.rowBegin), CeilDiv(minY, kOne));
  tri.rowHi = std::min<std::int64_t>(std::min(target.height, target.rowEnd) - 1, FloorDiv(maxY, kOne));
  // A triangle wholly off the target or its band stops before any plane fitting.
  if (tri.colLo > tri.colHi || tri.rowLo > tri.rowHi) return;

  // GeometryOf supplies the reference point (x0, y0) and Fit, which turns three vertex values into
  // a Plane.
  const Geometry g = GeometryOf(sn);
  tri.x0 = g.x0;
  tri.y0 = g.y0;

  if (texture) {
    tri.texels = texture->Texels();
    tri.texWidth = texture->Width();
    tri.texHeight = texture->Height();
    tri.maskW = PowerOfTwoMask(texture->Width());
    tri.maskH = PowerOfTwoMask(texture->Height());
    tri.biasW = WrapBias(texture->Width());
    tri.biasH = WrapBias(texture->Height());
  }
  // Texture coordinates are scaled to texels and, like the colours below, multiplied by q so they
  // interpolate linearly in screen space.
  double q[3], sv[3], tv[3];
  for (int i = 0; i < 3; ++i) {
    q[i] = perspective ? v[i]->rhw : 1.0;
    sv[i] = static_cast<double>(v[i]->u) * static_cast<double>(tri.texWidth) * q[i];
    tv[i] = static_cast<double>(v[i]->v) * static_cast<double>(tri.texHeight) * q[i];
  }
  tri.s = g.Fit(sv[0], sv[1], sv[2]);
  tri.t = g.Fit(tv[0], tv[1], tv[2]);
  tri.q = g.Fit(q[0], q[1], q[2]);
  tri.z = g.Fit(v[0]->z, v[1]->z, v[2]->z);
  // Used when the three diffuse values match, so a's value stands for all of them.
  tri.flatColour = a.diffuse;
  if (gouraud) {
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      double cv[3];
      // Channel ch takes byte 3 - ch, premultiplied by q like s and t.
      for (int i = 0; i < 3; ++i) cv[i] = static_cast<double>((v[i]->diffuse >> shift) & 0xFF) * q[i];
      tri.colour[ch] = g.Fit(cv[0], cv[1], cv[2]);
    }
  }
  tri.shade = ShadeOf(state, gouraud, a.diffuse);
  tri.merge = MergeOf(state);

  if (texture)
    tri.Run<true>(perspective, gouraud);
  else
    tri.Run<false>(perspective, gouraud);
}

namespace {
// One process-wide choice; relaxed order suffices because no other data is published with it.
std::atomic<PixelPath> chosenPath{PixelPath::Fastest};
}  // namespace

void SetPixelPath(PixelPath path) { chosenPath.store(path, std::memory_order_relaxed); }
PixelPath CurrentPixelPath() { return chosenPath.load(std::memory_order_relaxed); }

// Rows past the size given to Resize are ignored; each started row is pending over columns
// 0..width-1.
void PendingClear::Start(int rowBegin, int rowEnd, int width, std::uint32_t colour) {
  for (int y = std::max(0, rowBegin); y < rowEnd && y < static_cast<int>(rows_.size()); ++y)
    rows_[y] = {0, width, colour | 0xFF000000u};
}

bool PendingClear::Take(std::uint32_t* pixels, int width, int y, int a, int b, int& p, int& q,
                        std::uint32_t& colour) {
  Row& r = rows_[y];
  // Nothing pending, or a range ending at or before the run's first column or starting at or after
  // its end, hands nothing over.
  if (r.first >= r.end || b <= r.first || a >= r.end) return false;
  colour = r.colour;
  // The range covers the run's left end: the handed part starts at first and the run keeps only
  // its right part.
  if (a <= r.first) {
    p = r.first;
    q = std::min(b, r.end);
    r.first = q;
  } else if (b >= r.end) {
    p = a;
    q = r.end;
    r.end = a;
  } else {
    // Inside the pending part: the part to its left is written now, so one run stays pending.
    FillPixels(pixels + static_cast<std::ptrdiff_t>(y) * width + r.first,
               static_cast<std::size_t>(a - r.first), colour);
    // For example, pending 0..639 and a..b = 100..200 fill 0..99 now, hand over p = 100, q = 200,
    // and leave 200..639 pending.
    p = a;
    q = b;
    r.first = b;
  }
  return true;
}

void PendingClear::Finish(std::uint32_t* pixels, int width, int rowBegin, int rowEnd) {
  for (int y = std::max(0, rowBegin); y < rowEnd && y < static_cast<int>(rows_.size()); ++y) {
    Row& r = rows_[y];
    if (r.first < r.end)
      FillPixels(pixels + static_cast<std::ptrdiff_t>(y) * width + r.first,
                 static_cast<std::size_t>(r.end - r.first), r.colour);
    // Leaves the row empty, so a later Take or Finish finds nothing.
    r.first = r.end = 0;
  }
}

void DrawTriangle(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                  const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  // The reference loop writes pixels directly, so pending clear on the rows it may touch is
  // written first; otherwise a later Finish would cover the drawing.
  if (target.clear && target.pixels) {
    // The rows the triangle can reach; a vertex the rasterizer drops leaves them all.
    const float top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
    int from = std::max(0, target.rowBegin), to = std::min(target.height, target.rowEnd);
    // A NaN or far coordinate fails this test and the whole band is finished. For example, top
    // 10.4 and bottom 20.6 finish rows 10 through 20 (to = 21).
    if (std::fabs(top) <= kMaxScreenCoordinate && std::fabs(bottom) <= kMaxScreenCoordinate) {
      from = std::max(from, static_cast<int>(std::floor(top)));
      to = std::min(to, static_cast<int>(std::ceil(bottom)) + 1);
    }
    target.clear->Finish(target.pixels, target.width, from, to);
  }
  DrawTriangleReference(target, state, texture, a, b, c);
}

void DrawQuadStrip(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                   const ScreenVertex* strip) {
  // The Reference path always splits into triangles; otherwise a false return from DrawAlignedQuad
  // falls back to them. strip must hold four vertices.
  if (CurrentPixelPath() != PixelPath::Reference && DrawAlignedQuad(target, state, texture, strip)) return;
  DrawTriangle(target, state, texture, strip[0], strip[1], strip[2]);
  // The second triangle of a strip swaps its last two vertices to keep the strip's winding.
  DrawTriangle(target, state, texture, strip[1], strip[3], strip[2]);
}

}  // namespace plat
