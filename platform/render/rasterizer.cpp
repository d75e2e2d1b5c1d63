#include "platform/render/rasterizer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/colour.h"

namespace plat {
namespace {

// Vertices snap to 1/256 pixel, so coverage is decided in exact integers.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kOne = std::int64_t{1} << kSubpixelBits;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

std::int64_t Snap(float v) { return std::llround(static_cast<double>(v) * kOne); }

// One edge of a clockwise triangle: the inside is where the edge function is positive.
// A pixel centre exactly on the edge belongs to the triangle only on a top or left edge,
// so two triangles sharing an edge draw each pixel once.
struct Edge {
  std::int64_t dx = 0, dy = 0, ax = 0, ay = 0, bias = 0;

  Edge() = default;
  Edge(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
      : dx(x1 - x0), dy(y1 - y0), ax(x0), ay(y0), bias((dy == 0 && dx > 0) || dy < 0 ? 0 : 1) {}

  // Narrows [lo, hi] to the pixel columns of row `rowY` (in subpixels) on the inside; false when none.
  bool Narrow(std::int64_t rowY, std::int64_t& lo, std::int64_t& hi) const {
    const std::int64_t k = dx * (rowY - ay) + dy * ax;  // edge function is k - dy * x
    if (dy < 0) {
      lo = std::max(lo, CeilDiv(bias - k, -dy * kOne));
    } else if (dy > 0) {
      hi = std::min(hi, FloorDiv(k - bias, dy * kOne));
    } else if (k < bias) {
      return false;
    }
    return lo <= hi;
  }
};

// An attribute as a plane over the screen: value = base + dx * (x - x0) + dy * (y - y0).
struct Plane {
  double base = 0, dx = 0, dy = 0;
  double At(double x, double y, double x0, double y0) const { return base + dx * (x - x0) + dy * (y - y0); }
};

struct Geometry {
  double x0, y0, e1x, e1y, e2x, e2y, area;
  Plane Fit(double a0, double a1, double a2) const {
    Plane p;
    p.base = a0;
    p.dx = ((a1 - a0) * e2y - (a2 - a0) * e1y) / area;
    p.dy = ((a2 - a0) * e1x - (a1 - a0) * e2x) / area;
    return p;
  }
};

// Texel: white vertex colour. Uniform: the vertex colour repeats one byte, as the game's alpha does.
enum class ShadeKind { Texel, Uniform, Modulate, General };
enum class MergeKind { Replace, Over, Add, General };

bool IsModulateOfTextureAndDiffuse(const StageCombine& c) {
  auto diffuse = [](StageInput in) { return in == StageInput::Diffuse || in == StageInput::Current; };
  return c.op == StageOp::Modulate && ((c.first == StageInput::Texture && diffuse(c.second)) ||
                                       (c.second == StageInput::Texture && diffuse(c.first)));
}

std::uint32_t StageInputValue(StageInput in, std::uint32_t texel, std::uint32_t diffuse) {
  return in == StageInput::Texture ? texel : diffuse;
}

std::uint32_t ShadeGeneral(const PipelineState& s, std::uint32_t texel, std::uint32_t diffuse) {
  std::uint32_t rgb = 0;
  const std::uint32_t c1 = StageInputValue(s.colour.first, texel, diffuse);
  const std::uint32_t c2 = StageInputValue(s.colour.second, texel, diffuse);
  switch (s.colour.op) {
    case StageOp::Disable: rgb = diffuse & 0xFFFFFF; break;
    case StageOp::SelectFirst: rgb = c1 & 0xFFFFFF; break;
    case StageOp::SelectSecond: rgb = c2 & 0xFFFFFF; break;
    case StageOp::Modulate: rgb = ModulateRgb(c1, c2); break;
  }
  std::uint32_t a = 0;
  const std::uint32_t a1 = AlphaOf(StageInputValue(s.alpha.first, texel, diffuse));
  const std::uint32_t a2 = AlphaOf(StageInputValue(s.alpha.second, texel, diffuse));
  switch (s.alpha.op) {
    case StageOp::Disable: a = AlphaOf(diffuse); break;
    case StageOp::SelectFirst: a = a1; break;
    case StageOp::SelectSecond: a = a2; break;
    case StageOp::Modulate: a = Mul8(a1, a2); break;
  }
  return (a << 24) | rgb;
}

std::uint32_t Factor(BlendFactor f, std::uint32_t sourceAlpha) {
  switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SourceAlpha: return sourceAlpha;
    case BlendFactor::InverseSourceAlpha: return 255 - sourceAlpha;
  }
  return 0;
}

std::uint32_t MergeChannels(std::uint32_t src, std::uint32_t dst, std::uint32_t fs, std::uint32_t fd) {
  return 0xFF000000u | AddRgbSaturate(MulRgb(src, fs), MulRgb(dst, fd));
}

struct Triangle {
  const RasterTarget* target = nullptr;
  const PipelineState* state = nullptr;
  ShadeKind shade = ShadeKind::General;
  MergeKind merge = MergeKind::General;
  bool depth = false;
  // Texture.
  const std::uint32_t* texels = nullptr;
  std::int64_t texWidth = 1, texHeight = 1, maskW = -1, maskH = -1;
  double biasW = 0, biasH = 0;
  // Attributes; with perspective, s, t, colour are premultiplied by q.
  double x0 = 0, y0 = 0;
  Plane s, t, q, z, colour[4];
  std::uint32_t flatColour = 0;
  // Coverage.
  Edge e0, e1, e2;
  std::int64_t colLo = 0, colHi = 0, rowLo = 0, rowHi = 0;

  // Texel index of a coordinate in texels, repeating the texture in both directions. The
  // bias, a multiple of the size, makes every coordinate positive so truncation is floor.
  static std::int64_t Wrap(double v, double bias, std::int64_t size, std::int64_t mask) {
    const double biased = v + bias;
    if (!(biased >= 0 && biased < 2 * bias)) return 0;
    const auto i = static_cast<std::int64_t>(biased);
    return mask >= 0 ? i & mask : i % size;
  }

  static std::uint32_t ToByte(double v) {
    const double r = std::floor(v + 0.5);
    return r <= 0 ? 0 : r >= 255 ? 255 : static_cast<std::uint32_t>(r);
  }

  std::uint32_t Shade(ShadeKind kind, std::uint32_t texel, std::uint32_t diffuse) const {
    switch (kind) {
      case ShadeKind::Texel: return texel;
      case ShadeKind::Uniform: {
        const std::uint32_t f = diffuse & 0xFF;
        return (Mul8(AlphaOf(texel), f) << 24) | MulRgb(texel, f);
      }
      case ShadeKind::Modulate:
        return (Mul8(AlphaOf(texel), AlphaOf(diffuse)) << 24) | ModulateRgb(texel, diffuse);
      default: return ShadeGeneral(*state, texel, diffuse);
    }
  }

  void Merge(MergeKind kind, std::uint32_t src, std::uint32_t& dst) const {
    switch (kind) {
      case MergeKind::Replace: dst = src | 0xFF000000u; break;
      case MergeKind::Over: {
        const std::uint32_t a = AlphaOf(src);
        if (a == 255) {
          dst = src | 0xFF000000u;
        } else if (a != 0) {
          dst = MergeChannels(src, dst, a, 255 - a);
        }
        break;
      }
      case MergeKind::Add: dst = 0xFF000000u | AddRgbSaturate(src, dst); break;
      case MergeKind::General: {
        const std::uint32_t a = AlphaOf(src);
        dst = MergeChannels(src, dst, Factor(state->sourceBlend, a), Factor(state->targetBlend, a));
        break;
      }
    }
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
      const double fx = static_cast<double>(lo), fy = static_cast<double>(py);
      double sv = s.At(fx, fy, x0, y0), tv = t.At(fx, fy, x0, y0);
      double qv = kPerspective ? q.At(fx, fy, x0, y0) : 1.0;
      double zv = z.At(fx, fy, x0, y0);
      double cv[4] = {};
      if constexpr (kGouraud)
        for (int i = 0; i < 4; ++i) cv[i] = colour[i].At(fx, fy, x0, y0);
      std::uint32_t* row = target->pixels + py * width;
      float* zrow = depth ? target->depth + py * width : nullptr;
      for (std::int64_t px = lo; px <= hi; ++px, sv += s.dx, tv += t.dx, zv += z.dx) {
        if constexpr (kPerspective) {
          if (px > lo) qv += q.dx;
          if (!(qv > 0)) continue;
        }
        if constexpr (kGouraud) {
          if (px > lo)
            for (int i = 0; i < 4; ++i) cv[i] += colour[i].dx;
        }
        if (zrow) {
          const float zf = static_cast<float>(zv);
          if (!(zf <= zrow[px])) continue;
          zrow[px] = zf;
        }
        const double w = kPerspective ? 1.0 / qv : 1.0;
        std::uint32_t diffuse = flatColour;
        if constexpr (kGouraud) {
          diffuse = (ToByte(cv[0] * w) << 24) | (ToByte(cv[1] * w) << 16) | (ToByte(cv[2] * w) << 8) |
                    ToByte(cv[3] * w);
        }
        std::uint32_t texel = 0xFFFFFFFFu;
        if constexpr (kTextured) {
          const std::int64_t ix = Wrap(sv * w, biasW, texWidth, maskW);
          const std::int64_t iy = Wrap(tv * w, biasH, texHeight, maskH);
          texel = texels[iy * texWidth + ix];
        }
        Merge(mergeKind, Shade(shadeKind, texel, diffuse), row[px]);
      }
    }
  }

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

bool Usable(const ScreenVertex& v) {
  auto within = [](float f, float limit) { return std::isfinite(f) && std::fabs(f) <= limit; };
  return within(v.x, kMaxScreenCoordinate) && within(v.y, kMaxScreenCoordinate) && std::isfinite(v.z) &&
         std::isfinite(v.rhw) && within(v.u, kMaxTextureRepeat) && within(v.v, kMaxTextureRepeat);
}

std::int64_t PowerOfTwoMask(int size) { return (size & (size - 1)) == 0 ? size - 1 : -1; }

// The smallest multiple of the size not below 2^31, beyond any coordinate a usable vertex gives.
double WrapBias(int size) {
  constexpr std::int64_t kFloor = std::int64_t{1} << 31;
  return static_cast<double>((kFloor + size - 1) / size * size);
}

}  // namespace

void DrawTriangle(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                  const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  if (!Usable(a) || !Usable(b) || !Usable(c)) return;
  const ScreenVertex* v[3] = {&a, &b, &c};
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = Snap(v[i]->x);
    Y[i] = Snap(v[i]->y);
  }
  const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  if ((state.cull == CullMode::CounterClockwise && area < 0) ||
      (state.cull == CullMode::Clockwise && area > 0))
    return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }

  const bool perspective = !(a.rhw == b.rhw && a.rhw == c.rhw);
  if (perspective && !(a.rhw > 0 && b.rhw > 0 && c.rhw > 0)) return;
  const bool gouraud = !(a.diffuse == b.diffuse && a.diffuse == c.diffuse);

  Triangle tri;
  tri.target = &target;
  tri.state = &state;
  tri.depth = state.depthTest && target.depth != nullptr;
  tri.e0 = Edge(X[0], Y[0], X[1], Y[1]);
  tri.e1 = Edge(X[1], Y[1], X[2], Y[2]);
  tri.e2 = Edge(X[2], Y[2], X[0], Y[0]);

  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  tri.colLo = std::max<std::int64_t>(0, CeilDiv(minX, kOne));
  tri.colHi = std::min<std::int64_t>(target.width - 1, FloorDiv(maxX, kOne));
  tri.rowLo = std::max<std::int64_t>(0, CeilDiv(minY, kOne));
  tri.rowHi = std::min<std::int64_t>(target.height - 1, FloorDiv(maxY, kOne));
  if (tri.colLo > tri.colHi || tri.rowLo > tri.rowHi) return;

  double px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = static_cast<double>(X[i]) / kOne;
    py[i] = static_cast<double>(Y[i]) / kOne;
  }
  const Geometry g{px[0],
                   py[0],
                   px[1] - px[0],
                   py[1] - py[0],
                   px[2] - px[0],
                   py[2] - py[0],
                   (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0])};
  tri.x0 = px[0];
  tri.y0 = py[0];

  if (texture) {
    tri.texels = texture->Texels();
    tri.texWidth = texture->Width();
    tri.texHeight = texture->Height();
    tri.maskW = PowerOfTwoMask(texture->Width());
    tri.maskH = PowerOfTwoMask(texture->Height());
    tri.biasW = WrapBias(texture->Width());
    tri.biasH = WrapBias(texture->Height());
  }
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
  tri.flatColour = a.diffuse;
  if (gouraud) {
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = 24 - 8 * ch;
      double cv[3];
      for (int i = 0; i < 3; ++i) cv[i] = static_cast<double>((v[i]->diffuse >> shift) & 0xFF) * q[i];
      tri.colour[ch] = g.Fit(cv[0], cv[1], cv[2]);
    }
  }

  if (IsModulateOfTextureAndDiffuse(state.colour) && IsModulateOfTextureAndDiffuse(state.alpha)) {
    const bool uniform = a.diffuse == (a.diffuse & 0xFF) * 0x01010101u;
    tri.shade = gouraud                    ? ShadeKind::Modulate
                : a.diffuse == 0xFFFFFFFFu ? ShadeKind::Texel
                : uniform                  ? ShadeKind::Uniform
                                           : ShadeKind::Modulate;
  }
  const BlendFactor fs = state.sourceBlend, fd = state.targetBlend;
  if (!state.blending || (fs == BlendFactor::One && fd == BlendFactor::Zero)) {
    tri.merge = MergeKind::Replace;
  } else if (fs == BlendFactor::SourceAlpha && fd == BlendFactor::InverseSourceAlpha) {
    tri.merge = MergeKind::Over;
  } else if (fs == BlendFactor::One && fd == BlendFactor::One) {
    tri.merge = MergeKind::Add;
  }

  if (texture)
    tri.Run<true>(perspective, gouraud);
  else
    tri.Run<false>(perspective, gouraud);
}

}  // namespace plat
