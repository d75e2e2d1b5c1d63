// Screen-aligned quads: the union of a strip's two triangles is then a rectangle of pixels,
// and when every number the reference works out is exact, both triangles sample from the
// same plane, so whole rows go through the span loops with no per-pixel interpolation.
#include "platform/render/span_kernels.h"

namespace plat::raster {
namespace {

// Texture coordinates on a 1/4096 grid below these bounds, vertices within 8192 pixels of
// the origin: then each product and sum the reference forms is exact in a double, and so is
// the addition of the wrap bias (below 2^32 on a 2^-20 grid).
constexpr double kGrid = 4096;
constexpr double kMaxBase = 1 << 26;
constexpr double kMaxStep = 1 << 12;
constexpr std::int64_t kMaxVertex = std::int64_t{8192} * kOne;
constexpr int kFixedBits = 20;  // fixed-point texel coordinates: 2^-20 units

bool OnGrid(double v, double limit) {
  const double scaled = v * kGrid;
  return std::fabs(v) < limit && scaled == std::floor(scaled);
}

struct Mapping {
  std::int64_t base = 0, dx = 0, dy = 0;  // base in 2^-20 units, slopes in 2^-12 per pixel
  bool exact = false;
};

// The plane of one texture coordinate over one triangle as the reference fits it.
Mapping MappingOf(const Plane& p) {
  Mapping m;
  if (!OnGrid(p.base, kMaxBase) || !OnGrid(p.dx, kMaxStep) || !OnGrid(p.dy, kMaxStep)) return m;
  m.base = static_cast<std::int64_t>(p.base * (1 << kFixedBits));
  m.dx = static_cast<std::int64_t>(p.dx * kGrid);
  m.dy = static_cast<std::int64_t>(p.dy * kGrid);
  m.exact = true;
  return m;
}

// Value at the subpixel position (x, y), in 2^-20 units, of a mapping whose origin is (x0, y0).
std::int64_t ValueAt(const Mapping& m, std::int64_t x, std::int64_t y, std::int64_t x0, std::int64_t y0) {
  return m.base + m.dx * (x - x0) + m.dy * (y - y0);
}

struct Side {
  Mapping s, t;
  std::int64_t x0 = 0, y0 = 0;
};

bool SideOf(const Snapped& tri, const Texture& texture, Side& out) {
  const Geometry g = GeometryOf(tri);
  double sv[3], tv[3];
  for (int i = 0; i < 3; ++i) {
    sv[i] = static_cast<double>(tri.v[i]->u) * static_cast<double>(texture.Width()) * 1.0;
    tv[i] = static_cast<double>(tri.v[i]->v) * static_cast<double>(texture.Height()) * 1.0;
  }
  out.s = MappingOf(g.Fit(sv[0], sv[1], sv[2]));
  out.t = MappingOf(g.Fit(tv[0], tv[1], tv[2]));
  out.x0 = tri.X[0];
  out.y0 = tri.Y[0];
  return out.s.exact && out.t.exact;
}

bool SameMapping(const Mapping& a, const Mapping& b, const Side& sa, const Side& sb) {
  return a.dx == b.dx && a.dy == b.dy && ValueAt(a, sb.x0, sb.y0, sa.x0, sa.y0) == b.base;
}

std::int64_t WrapIndex(std::int64_t fixed, int size, std::int64_t mask) {
  const std::int64_t i = fixed >> kFixedBits;
  if (mask >= 0) return i & mask;
  const std::int64_t r = i % size;
  return r < 0 ? r + size : r;
}

constexpr int kChunk = 256;

struct Rows {
  SpanFunction blend;
  SpanParams params;
  const PipelineState* state;
  bool generalShade;
  std::uint32_t diffuse;
  // The part of the current row over a pending clear, as offsets from the quad's first column.
  int pendingFrom = 0, pendingTo = 0;
  bool haveClear = false;
  std::uint32_t clearColour = 0;
  std::uint32_t clearRun[kChunk];

  // Starts row py, of which offsets from..to-1 from column colLo will be drawn.
  void Begin(const RasterTarget& target, std::int64_t py, std::int64_t colLo, int from, int to) {
    pendingFrom = pendingTo = 0;
    int p = 0, q = 0;
    std::uint32_t colour = 0;
    const int y = static_cast<int>(py), a = static_cast<int>(colLo) + from, b = static_cast<int>(colLo) + to;
    if (!target.clear || !target.clear->Waiting(y) ||
        !target.clear->Take(target.pixels, target.width, y, a, b, p, q, colour))
      return;
    if (!haveClear || colour != clearColour) {
      std::fill_n(clearRun, kChunk, colour);
      clearColour = colour;
      haveClear = true;
    }
    pendingFrom = p - static_cast<int>(colLo);
    pendingTo = q - static_cast<int>(colLo);
  }

  // n pixels from offset `at` of the current row; those over the pending clear merge with its
  // colour, so the clear is never written where the quad covers it.
  void Put(std::uint32_t* dst, const std::uint32_t* texels, int n, int at) const {
    const int a = std::clamp(pendingFrom - at, 0, n), b = std::clamp(pendingTo - at, 0, n);
    if (a >= b) {
      Blend(dst, texels, n, nullptr);
      return;
    }
    if (a > 0) Blend(dst, texels, a, nullptr);
    for (int o = a; o < b; o += kChunk) Blend(dst + o, texels + o, std::min(kChunk, b - o), clearRun);
    if (b < n) Blend(dst + b, texels + b, n - b, nullptr);
  }

  void Blend(std::uint32_t* dst, const std::uint32_t* texels, int n, const std::uint32_t* under) const {
    SpanParams p = params;
    p.under = under;
    if (!generalShade) {
      blend(dst, texels, n, p);
      return;
    }
    std::uint32_t shaded[kChunk];
    for (int done = 0; done < n;) {
      const int k = std::min(kChunk, n - done);
      for (int i = 0; i < k; ++i) shaded[i] = ShadeGeneral(*state, texels[done + i], diffuse);
      p.under = under ? under + done : nullptr;
      blend(dst + done, shaded, k, p);
      done += k;
    }
  }
};

}  // namespace

bool DrawAlignedQuad(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                     const ScreenVertex* v) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return true;
  if (state.depthTest && target.depth) return false;
  for (int i = 0; i < 4; ++i)
    if (!Usable(v[i])) return false;
  const std::uint32_t diffuse = v[0].diffuse;
  if (v[1].diffuse != diffuse || v[2].diffuse != diffuse || v[3].diffuse != diffuse) return false;
  if (!(v[1].rhw == v[0].rhw && v[2].rhw == v[0].rhw && v[3].rhw == v[0].rhw)) return false;
  std::int64_t X[4], Y[4];
  for (int i = 0; i < 4; ++i) {
    X[i] = Snap(v[i].x);
    Y[i] = Snap(v[i].y);
    if (X[i] <= -kMaxVertex || X[i] >= kMaxVertex || Y[i] <= -kMaxVertex || Y[i] >= kMaxVertex) return false;
  }
  if (X[0] != X[2] || X[1] != X[3] || Y[0] != Y[1] || Y[2] != Y[3]) return false;

  Snapped first, second;
  if (!SnapTriangle(state, v[0], v[1], v[2], first)) return true;  // no area, or culled
  if (!SnapTriangle(state, v[1], v[3], v[2], second)) return true;

  // Pixel centres on the left and top sides are inside, on the right and bottom outside.
  const std::int64_t colLo = std::max<std::int64_t>(0, CeilDiv(std::min(X[0], X[1]), kOne));
  const std::int64_t colHi = std::min<std::int64_t>(target.width, CeilDiv(std::max(X[0], X[1]), kOne)) - 1;
  const std::int64_t rowLo =
      std::max<std::int64_t>(std::max(0, target.rowBegin), CeilDiv(std::min(Y[0], Y[2]), kOne));
  const std::int64_t rowHi =
      std::min<std::int64_t>(std::min(target.height, target.rowEnd), CeilDiv(std::max(Y[0], Y[2]), kOne)) - 1;

  Side side;
  if (texture) {
    Side other;
    if (!SideOf(first, *texture, side) || !SideOf(second, *texture, other)) return false;
    if (!SameMapping(side.s, other.s, side, other) || !SameMapping(side.t, other.t, side, other))
      return false;
  }
  if (colLo > colHi || rowLo > rowHi) return true;

  Rows rows;
  rows.blend = ChosenSpanFunction();
  rows.state = &state;
  rows.diffuse = diffuse;
  const ShadeKind shade = ShadeOf(state, false, diffuse);
  rows.generalShade = shade == ShadeKind::General;
  rows.params.modulate = shade == ShadeKind::Uniform || shade == ShadeKind::Modulate;
  rows.params.diffuse = diffuse;
  rows.params.merge = MergeOf(state);
  rows.params.sourceBlend = state.sourceBlend;
  rows.params.targetBlend = state.targetBlend;

  const int n = static_cast<int>(colHi - colLo + 1);
  std::uint32_t buffer[kChunk];
  if (!texture) {
    std::fill_n(buffer, kChunk, 0xFFFFFFFFu);
    for (std::int64_t py = rowLo; py <= rowHi; ++py) {
      rows.Begin(target, py, colLo, 0, n);
      std::uint32_t* dst = target.pixels + py * target.width + colLo;
      for (int done = 0; done < n; done += kChunk)
        rows.Put(dst + done, buffer, std::min(kChunk, n - done), done);
    }
    return true;
  }

  const std::uint32_t* texels = texture->Texels();
  const int w = texture->Width(), h = texture->Height();
  const std::int64_t maskW = PowerOfTwoMask(w), maskH = PowerOfTwoMask(h);
  const std::int64_t stepS = side.s.dx * kOne, stepT = side.t.dx * kOne;
  const bool unitRows = stepS == (std::int64_t{1} << kFixedBits) && stepT == 0;
  // Under alpha blending a texel of alpha 0 leaves its pixel as it was, whatever the vertex
  // colour, unless the stage takes its alpha from elsewhere.
  const Texture::InkSpan* ink =
      rows.params.merge == MergeKind::Over && !rows.generalShade ? texture->InkRows() : nullptr;
  for (std::int64_t py = rowLo; py <= rowHi; ++py) {
    std::uint32_t* dst = target.pixels + py * target.width + colLo;
    std::int64_t s = ValueAt(side.s, colLo * kOne, py * kOne, side.x0, side.y0);
    std::int64_t t = ValueAt(side.t, colLo * kOne, py * kOne, side.x0, side.y0);
    if (unitRows) {
      // One texel per pixel along the row: runs of the texture row, split where it wraps.
      const std::int64_t ty = WrapIndex(t, h, maskH);
      const std::uint32_t* texRow = texels + ty * w;
      std::int64_t ix = WrapIndex(s, w, maskW);
      if (ink && n <= w - ix) {
        const int from = static_cast<int>(std::clamp<std::int64_t>(ink[ty].first - ix, 0, n));
        const int to = static_cast<int>(std::clamp<std::int64_t>(ink[ty].end - ix, 0, n));
        if (from >= to) continue;
        rows.Begin(target, py, colLo, from, to);
        rows.Put(dst + from, texRow + ix + from, to - from, from);
        continue;
      }
      rows.Begin(target, py, colLo, 0, n);
      for (int done = 0; done < n;) {
        const int k = static_cast<int>(std::min<std::int64_t>(n - done, w - ix));
        rows.Put(dst + done, texRow + ix, k, done);
        done += k;
        ix = 0;
      }
      continue;
    }
    rows.Begin(target, py, colLo, 0, n);
    for (int done = 0; done < n;) {
      const int k = std::min(kChunk, n - done);
      for (int i = 0; i < k; ++i, s += stepS, t += stepT)
        buffer[i] = texels[WrapIndex(t, h, maskH) * w + WrapIndex(s, w, maskW)];
      rows.Put(dst + done, buffer, k, done);
      done += k;
    }
  }
  return true;
}

}  // namespace plat::raster
