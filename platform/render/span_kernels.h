#pragma once
// The fast paths' inner loops: one horizontal run of pixels, each texel shaded by a constant
// vertex colour and merged into the target, with the same 8-bit rounding as the reference.
#include <cstddef>
#include <cstdint>

#include "platform/render/raster_setup.h"

namespace plat::raster {

struct SpanParams {
  bool modulate = false;      // texel times `diffuse` per channel; else the texel as it is
  std::uint32_t diffuse = 0;  //
  MergeKind merge = MergeKind::Replace;
  BlendFactor sourceBlend = BlendFactor::One;  // for MergeKind::General
  BlendFactor targetBlend = BlendFactor::Zero;
  // What lies under the run: null for dst itself, else n pixels to merge with in its place,
  // as when dst still waits for a clear.
  const std::uint32_t* under = nullptr;
};

// Shades texels[0..n) and merges them into dst[0..n).
using SpanFunction = void (*)(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p);

void BlendSpanScalar(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p);
void BlendSpanSse2(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p);
void BlendSpanAvx2(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p);
bool ProcessorHasAvx2();

// pixels[0..count) = colour with its alpha byte set: the buffer has no alpha.
void FillPixels(std::uint32_t* pixels, std::size_t count, std::uint32_t colour);

// The loop of the chosen pixel path (SetPixelPath), asked once per primitive.
SpanFunction ChosenSpanFunction();

}  // namespace plat::raster
