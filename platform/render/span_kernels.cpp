/*
 * Per-span blend loops for the fast paths, plus the clear fill and the choice among the loops. The
 * scalar loop calls the same Shade and Merge as the reference, with a PipelineState carrying only
 * the two blend factors. The SSE2 loop widens four pixels to 16-bit lanes, does the same 8-bit
 * arithmetic, and hands any remainder under four pixels to the scalar loop. ChosenSpanFunction
 * reads the pixel path set in the rasterizer and, on the default branch, the processor's AVX2
 * support.
 */
#include "platform/render/span_kernels.h"

#include <emmintrin.h>

namespace plat::raster {

void BlendSpanScalar(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p) {
  // Only the blend factors are copied; every other field keeps its default.
  PipelineState state;
  state.sourceBlend = p.sourceBlend;
  state.targetBlend = p.targetBlend;
  const ShadeKind shade = p.modulate ? ShadeKind::Modulate : ShadeKind::Texel;
  // Pixels are read from under when given and always written to dst.
  const std::uint32_t* below = p.under ? p.under : dst;
  for (int i = 0; i < n; ++i) {
    std::uint32_t d = below[i];
    Merge(p.merge, state, Shade(shade, state, texels[i], p.diffuse), d);
    dst[i] = d;
  }
}

namespace {

// round(a * b / 255) in each 16-bit lane: (t + (t >> 8)) >> 8 with t = a * b + 128, which is
// (t * 257) >> 16.
inline __m128i Mul8x8(__m128i a, __m128i b) {
  // a * b + 128 is at most 255 * 255 + 128 = 65153, which fits an unsigned 16-bit lane; 255 * 255
  // gives 255 and 128 * 255 gives 128.
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Each pixel spans four 16-bit lanes with alpha in the fourth; shuffling with 0xFF copies that
// lane over all four, so each channel is weighted by its own pixel's alpha.
inline __m128i AlphaLanes(__m128i c) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF); }

// A blend factor as (alpha & select) ^ flip: zero, 255, alpha or 255 - alpha.
struct FactorBits {
  __m128i select, flip;
  // Zero gives 0 ^ 0, One 0 ^ 255, SourceAlpha alpha ^ 0, and InverseSourceAlpha alpha ^ 255,
  // which is 255 - alpha for alpha in 0..255.
  explicit FactorBits(BlendFactor f)
      : select(
            _mm_set1_epi16(f == BlendFactor::SourceAlpha || f == BlendFactor::InverseSourceAlpha ? -1 : 0)),
        flip(_mm_set1_epi16(f == BlendFactor::One || f == BlendFactor::InverseSourceAlpha ? 255 : 0)) {}
  __m128i Of(__m128i alpha) const { return _mm_xor_si128(_mm_and_si128(alpha, select), flip); }
};

template <bool kModulate, MergeKind kMerge>
void Sse2Span(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Both unpacked pixels hold the same diffuse, lining up with the two pixels in sl and in sh.
  const __m128i diffuse = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(p.diffuse)), zero);
  const __m128i full = _mm_set1_epi16(255);
  const FactorBits fs(p.sourceBlend), fd(p.targetBlend);
  const std::uint32_t* below = p.under ? p.under : dst;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    if constexpr (kMerge == MergeKind::Over) {
      // Runs of transparent texels stay transparent whatever the vertex colour.
      const __m128i alpha = _mm_and_si128(t, opaque);
      // All four alphas zero: the target keeps its value, and under is copied to dst only when it
      // was given.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) {
        if (p.under) _mm_storeu_si128(out, _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i)));
        continue;
      }
      // All four opaque and no modulation: s * 255 + d * 0 rounds back to the texel, so it is
      // stored directly.
      if (!kModulate && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xFFFF) {
        _mm_storeu_si128(out, t);
        continue;
      }
    }
    __m128i sl = _mm_unpacklo_epi8(t, zero), sh = _mm_unpackhi_epi8(t, zero);
    if constexpr (kModulate) {
      sl = Mul8x8(sl, diffuse);
      sh = Mul8x8(sh, diffuse);
    }
    // packus saturates back to bytes and alpha is forced to 0xFF.
    if constexpr (kMerge == MergeKind::Replace) {
      _mm_storeu_si128(out, _mm_or_si128(_mm_packus_epi16(sl, sh), opaque));
      continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
    if constexpr (kMerge == MergeKind::Add) {
      // Add is a per-byte saturating sum, so 200 + 100 gives 255.
      _mm_storeu_si128(out, _mm_or_si128(_mm_adds_epu8(_mm_packus_epi16(sl, sh), d), opaque));
      continue;
    }
    const __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
    const __m128i al = AlphaLanes(sl), ah = AlphaLanes(sh);
    __m128i fsl, fsh, fdl, fdh;
    // Over uses source alpha and 255 minus it; General takes the factors from FactorBits.
    if constexpr (kMerge == MergeKind::Over) {
      fsl = al;
      fsh = ah;
      fdl = _mm_sub_epi16(full, al);
      fdh = _mm_sub_epi16(full, ah);
    } else {
      fsl = fs.Of(al);
      fsh = fs.Of(ah);
      fdl = fd.Of(al);
      fdh = fd.Of(ah);
    }
    // Each product is rounded on its own before the sum; packus then clamps the sum to 255.
    const __m128i rl = _mm_add_epi16(Mul8x8(sl, fsl), Mul8x8(dl, fdl));
    const __m128i rh = _mm_add_epi16(Mul8x8(sh, fsh), Mul8x8(dh, fdh));
    __m128i r = _mm_or_si128(_mm_packus_epi16(rl, rh), opaque);
    if constexpr (kMerge == MergeKind::Over) {
      // A source alpha of 0 leaves the target exactly as it was.
      const __m128i keep = _mm_packs_epi16(_mm_cmpeq_epi16(al, zero), _mm_cmpeq_epi16(ah, zero));
      // packs turns each all-ones 16-bit lane into an 0xFF byte, so the mask picks d byte by byte.
      r = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, r));
    }
    _mm_storeu_si128(out, r);
  }
  // The last zero to three pixels go to the scalar loop, with under moved along to match.
  if (i < n) {
    SpanParams rest = p;
    if (p.under) rest.under = p.under + i;
    BlendSpanScalar(dst + i, texels + i, n - i, rest);
  }
}

template <bool kModulate>
void Sse2SpanFor(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p) {
  switch (p.merge) {
    case MergeKind::Replace: return Sse2Span<kModulate, MergeKind::Replace>(dst, texels, n, p);
    case MergeKind::Over: return Sse2Span<kModulate, MergeKind::Over>(dst, texels, n, p);
    case MergeKind::Add: return Sse2Span<kModulate, MergeKind::Add>(dst, texels, n, p);
    case MergeKind::General: return Sse2Span<kModulate, MergeKind::General>(dst, texels, n, p);
  }
}

}  // namespace

void BlendSpanSse2(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p) {
  if (p.modulate)
    Sse2SpanFor<true>(dst, texels, n, p);
  else
    Sse2SpanFor<false>(dst, texels, n, p);
}

void FillPixels(std::uint32_t* pixels, std::size_t count, std::uint32_t colour) {
  // Alpha is forced here, so callers may pass any top byte.
  colour |= 0xFF000000u;
  const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), four);
  for (; i < count; ++i) pixels[i] = colour;
}

bool ProcessorHasAvx2() {
  // The static caches the query on the first call; later calls only read it.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

SpanFunction ChosenSpanFunction() {
  // Reference and Fastest both take the default branch, which uses AVX2 when the processor has it.
  switch (CurrentPixelPath()) {
    case PixelPath::Scalar: return BlendSpanScalar;
    case PixelPath::Sse2: return BlendSpanSse2;
    default: return ProcessorHasAvx2() ? BlendSpanAvx2 : BlendSpanSse2;
  }
}

}  // namespace plat::raster
