/*
 * SnapTriangle checks a triangle's vertices, snaps them to integers, culls it by the sign of its
 * integer area and turns it clockwise. GeometryOf then turns the snapped positions into edge
 * vectors and a doubled signed area, from which Fit builds each attribute's screen plane. ShadeOf
 * and MergeOf sort a pipeline state into kinds once per draw, and Shade and Merge do the per-pixel
 * work for each kind. The general kinds fall back to ShadeGeneral and to the blend factors.
 */
#pragma once
// Inside the rasterizer: snapping, edge and plane set-up and the per-pixel shade and merge,
// shared by the reference loops and the fast paths so both start from the same numbers.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/render/colour.h"
#include "platform/render/rasterizer.h"

namespace plat::raster {

// Vertices snap to 1/256 pixel, so coverage is decided in exact integers.
constexpr int kSubpixelBits = 8;
// One pixel in subpixel units, 256: a coordinate of 1.5 snaps to 384.
constexpr std::int64_t kOne = std::int64_t{1} << kSubpixelBits;

// Integer division truncates toward zero; this rounds toward minus infinity instead, so
// FloorDiv(-3, 256) is -1 where -3 / 256 is 0. The correction is meant for a positive divisor.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
// Ceiling by negation: CeilDiv(384, 256) = -FloorDiv(-384, 256) = -(-2) = 2.
inline std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Rounds in double to the nearest 1/256 pixel; llround takes halves away from zero.
inline std::int64_t Snap(float v) { return std::llround(static_cast<double>(v) * kOne); }

// An attribute as a plane over the screen: value = base + dx * (x - x0) + dy * (y - y0).
struct Plane {
  double base = 0, dx = 0, dy = 0;
  double At(double x, double y, double x0, double y0) const { return base + dx * (x - x0) + dy * (y - y0); }
};

// Set-up in pixels: the first vertex, the edges from it to the second and third, and their cross
// product, the doubled signed area, which is positive for a triangle turned by SnapTriangle.
struct Geometry {
  double x0, y0, e1x, e1y, e2x, e2y, area;
  // Solves the plane through the three values by Cramer's rule: with e1 = (2,0), e2 = (0,2) and
  // area 4, the values 0, 2, 6 give dx = (2*2 - 6*0)/4 = 1 and dy = (6*2 - 2*0)/4 = 3.
  Plane Fit(double a0, double a1, double a2) const {
    Plane p;
    p.base = a0;
    p.dx = ((a1 - a0) * e2y - (a2 - a0) * e1y) / area;
    p.dy = ((a2 - a0) * e1x - (a1 - a0) * e2x) / area;
    return p;
  }
};

// z and rhw need only be finite; position and texture coordinates must also lie within their
// limits.
inline bool Usable(const ScreenVertex& v) {
  auto within = [](float f, float limit) { return std::isfinite(f) && std::fabs(f) <= limit; };
  return within(v.x, kMaxScreenCoordinate) && within(v.y, kMaxScreenCoordinate) && std::isfinite(v.z) &&
         std::isfinite(v.rhw) && within(v.u, kMaxTextureRepeat) && within(v.v, kMaxTextureRepeat);
}

// A triangle snapped and turned clockwise, or dropped: unusable vertices, no area, culled.
struct Snapped {
  // Points at the caller's vertices, so a Snapped is only good while they live.
  const ScreenVertex* v[3];
  std::int64_t X[3], Y[3];
};

// The integer cross product decides the winding. (0,0), (256,0), (0,256) give 256*256 - 0 = 65536,
// which the default CounterClockwise cull keeps. Listing the last two the other way gives -65536:
// that cull drops it, and under None it is swapped back to the positive order.
inline bool SnapTriangle(const PipelineState& state, const ScreenVertex& a, const ScreenVertex& b,
                         const ScreenVertex& c, Snapped& out) {
  if (!Usable(a) || !Usable(b) || !Usable(c)) return false;
  out.v[0] = &a;
  out.v[1] = &b;
  out.v[2] = &c;
  for (int i = 0; i < 3; ++i) {
    out.X[i] = Snap(out.v[i]->x);
    out.Y[i] = Snap(out.v[i]->y);
  }
  const std::int64_t area =
      (out.X[1] - out.X[0]) * (out.Y[2] - out.Y[0]) - (out.X[2] - out.X[0]) * (out.Y[1] - out.Y[0]);
  // Rejecting zero area here also keeps Fit from dividing by zero.
  if (area == 0) return false;
  if ((state.cull == CullMode::CounterClockwise && area < 0) ||
      (state.cull == CullMode::Clockwise && area > 0))
    return false;
  // The pointers swap with the snapped positions, so each vertex's attributes stay paired with its
  // place.
  if (area < 0) {
    std::swap(out.v[1], out.v[2]);
    std::swap(out.X[1], out.X[2]);
    std::swap(out.Y[1], out.Y[2]);
  }
  return true;
}

// Dividing by 256, a power of two, turns the subpixel integers into pixels without rounding.
inline Geometry GeometryOf(const Snapped& t) {
  double px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = static_cast<double>(t.X[i]) / kOne;
    py[i] = static_cast<double>(t.Y[i]) / kOne;
  }
  return {px[0],
          py[0],
          px[1] - px[0],
          py[1] - py[0],
          px[2] - px[0],
          py[2] - py[0],
          (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0])};
}

// Wrap mask for power-of-two sizes: 64 gives 63, while 48 gives -1 and callers take a remainder
// instead. A size of 0 also gives -1.
inline std::int64_t PowerOfTwoMask(int size) { return (size & (size - 1)) == 0 ? size - 1 : -1; }

// The smallest multiple of the size not below 2^31, beyond any coordinate a usable vertex gives.
inline double WrapBias(int size) {
  constexpr std::int64_t kFloor = std::int64_t{1} << 31;
  // For size 3: (2147483648 + 2) / 3 * 3 = 715827883 * 3 = 2147483649.
  return static_cast<double>((kFloor + size - 1) / size * size);
}

// Texel: white vertex colour. Uniform: the vertex colour repeats one byte, as the game's alpha does.
enum class ShadeKind { Texel, Uniform, Modulate, General };
enum class MergeKind { Replace, Over, Add, General };

// Current counts as the vertex colour, being what reaches the one stage; texture and colour may
// come in either order.
inline bool IsModulateOfTextureAndDiffuse(const StageCombine& c) {
  auto diffuse = [](StageInput in) { return in == StageInput::Diffuse || in == StageInput::Current; };
  return c.op == StageOp::Modulate && ((c.first == StageInput::Texture && diffuse(c.second)) ||
                                       (c.second == StageInput::Texture && diffuse(c.first)));
}

// With gouraud set, the result is Modulate whatever the colour. Otherwise 0xFFFFFFFF is Texel,
// 0x80808080 repeats 0x80 and is Uniform, and 0x80FF0000 is Modulate.
inline ShadeKind ShadeOf(const PipelineState& state, bool gouraud, std::uint32_t diffuse) {
  if (!IsModulateOfTextureAndDiffuse(state.colour) || !IsModulateOfTextureAndDiffuse(state.alpha))
    return ShadeKind::General;
  const bool uniform = diffuse == (diffuse & 0xFF) * 0x01010101u;
  return gouraud                  ? ShadeKind::Modulate
         : diffuse == 0xFFFFFFFFu ? ShadeKind::Texel
         : uniform                ? ShadeKind::Uniform
                                  : ShadeKind::Modulate;
}

// Blending One by Zero gives the source unchanged, so it counts as Replace. Over and Add have
// their own cases in Merge, and any other pair goes through Factor.
inline MergeKind MergeOf(const PipelineState& state) {
  const BlendFactor fs = state.sourceBlend, fd = state.targetBlend;
  if (!state.blending || (fs == BlendFactor::One && fd == BlendFactor::Zero)) return MergeKind::Replace;
  if (fs == BlendFactor::SourceAlpha && fd == BlendFactor::InverseSourceAlpha) return MergeKind::Over;
  if (fs == BlendFactor::One && fd == BlendFactor::One) return MergeKind::Add;
  return MergeKind::General;
}

// Diffuse and Current both read the vertex colour.
inline std::uint32_t StageInputValue(StageInput in, std::uint32_t texel, std::uint32_t diffuse) {
  return in == StageInput::Texture ? texel : diffuse;
}

// Colour and alpha are settled apart, then packed: colour SelectFirst of Texture with alpha
// SelectSecond of Diffuse takes the texel's RGB and the vertex alpha.
inline std::uint32_t ShadeGeneral(const PipelineState& s, std::uint32_t texel, std::uint32_t diffuse) {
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

// Factors run 0..255 for 0..1; the last return only catches values outside the enumeration.
inline std::uint32_t Factor(BlendFactor f, std::uint32_t sourceAlpha) {
  switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SourceAlpha: return sourceAlpha;
    case BlendFactor::InverseSourceAlpha: return 255 - sourceAlpha;
  }
  return 0;
}

// Alpha is forced opaque; the scaled channels are summed with saturation.
inline std::uint32_t MergeChannels(std::uint32_t src, std::uint32_t dst, std::uint32_t fs, std::uint32_t fd) {
  return 0xFF000000u | AddRgbSaturate(MulRgb(src, fs), MulRgb(dst, fd));
}

// Uniform takes the low byte for all four channels, which ShadeOf chooses only when every byte of
// the colour equals it. General reaches the default case.
inline std::uint32_t Shade(ShadeKind kind, const PipelineState& state, std::uint32_t texel,
                           std::uint32_t diffuse) {
  switch (kind) {
    case ShadeKind::Texel: return texel;
    case ShadeKind::Uniform: {
      const std::uint32_t f = diffuse & 0xFF;
      return (Mul8(AlphaOf(texel), f) << 24) | MulRgb(texel, f);
    }
    case ShadeKind::Modulate:
      return (Mul8(AlphaOf(texel), AlphaOf(diffuse)) << 24) | ModulateRgb(texel, diffuse);
    default: return ShadeGeneral(state, texel, diffuse);
  }
}

// Replace and Add result in opaque pixels. Over skips the multiply at alpha 255, and at alpha 0
// leaves dst untouched. In between it weighs the source by a and the target by 255 - a, so alpha
// 64 gives 64 and 191.
inline void Merge(MergeKind kind, const PipelineState& state, std::uint32_t src, std::uint32_t& dst) {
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
    // Factor reads the alpha of the shaded source, not of the texel.
    case MergeKind::General: {
      const std::uint32_t a = AlphaOf(src);
      dst = MergeChannels(src, dst, Factor(state.sourceBlend, a), Factor(state.targetBlend, a));
      break;
    }
  }
}

// The screen-aligned path: a strip of four vertices drawn as its two triangles would be.
// False when the quad is not one it can prove equal to the triangles; nothing is drawn then.
bool DrawAlignedQuad(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                     const ScreenVertex* strip);

}  // namespace plat::raster
