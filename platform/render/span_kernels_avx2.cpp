// The span loops eight pixels at a time; chosen at run time on processors with AVX2.
#include <immintrin.h>

#include "platform/render/span_kernels.h"

// Compiles the marked functions for AVX2 without building the whole file so; ChosenSpanFunction
// hands out BlendSpanAvx2 only when ProcessorHasAvx2 is true.
#define KVR_AVX2 __attribute__((target("avx2")))

namespace plat::raster {
namespace {

// Same rounded a * b / 255 as the SSE2 Mul8x8, over sixteen 16-bit lanes.
KVR_AVX2 inline __m256i Mul8x16(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// The 16-bit shuffles act within each 64-bit quarter, so each pixel's alpha lane is copied over
// its four channel lanes.
KVR_AVX2 inline __m256i AlphaLanes(__m256i c) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
}

// FactorSelect and FactorFlip split the SSE2 FactorBits encoding: the factor is (alpha & select) ^
// flip, giving zero, 255, alpha or 255 - alpha.
KVR_AVX2 inline __m256i FactorSelect(BlendFactor f) {
  return _mm256_set1_epi16(f == BlendFactor::SourceAlpha || f == BlendFactor::InverseSourceAlpha ? -1 : 0);
}
KVR_AVX2 inline __m256i FactorFlip(BlendFactor f) {
  return _mm256_set1_epi16(f == BlendFactor::One || f == BlendFactor::InverseSourceAlpha ? 255 : 0);
}
KVR_AVX2 inline __m256i FactorOf(__m256i alpha, __m256i select, __m256i flip) {
  return _mm256_xor_si256(_mm256_and_si256(alpha, select), flip);
}

// movemask gives one bit per byte; 0x88888888 keeps the top byte of each 4-byte pixel, and since
// cmpeq_epi32 sets all four bytes alike, the result equals 0x88888888 exactly when all eight
// pixels matched.
KVR_AVX2 inline unsigned AlphaBytes(__m256i mask) {
  return static_cast<unsigned>(_mm256_movemask_epi8(mask)) & 0x88888888u;
}

template <bool kModulate, MergeKind kMerge>
KVR_AVX2 void Avx2Span(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // unpacklo works within each 128-bit half, so both halves hold the diffuse for two pixels.
  const __m256i diffuse = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(p.diffuse)), zero);
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i fsSelect = FactorSelect(p.sourceBlend), fsFlip = FactorFlip(p.sourceBlend);
  const __m256i fdSelect = FactorSelect(p.targetBlend), fdFlip = FactorFlip(p.targetBlend);
  const std::uint32_t* below = p.under ? p.under : dst;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    if constexpr (kMerge == MergeKind::Over) {
      // Runs of transparent texels stay transparent whatever the vertex colour.
      const __m256i alpha = _mm256_and_si256(t, opaque);
      // All eight transparent: the target keeps its value, and under is copied only when it was
      // given.
      if (AlphaBytes(_mm256_cmpeq_epi32(alpha, zero)) == 0x88888888u) {
        if (p.under)
          _mm256_storeu_si256(out, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i)));
        continue;
      }
      // All eight opaque without modulation: the blend reproduces the texel exactly.
      if (!kModulate && AlphaBytes(_mm256_cmpeq_epi32(alpha, opaque)) == 0x88888888u) {
        _mm256_storeu_si256(out, t);
        continue;
      }
    }
    // Within each 128-bit half, sl holds that half's first two pixels and sh its last two; packus
    // recombines them per half, so pixel order is kept.
    __m256i sl = _mm256_unpacklo_epi8(t, zero), sh = _mm256_unpackhi_epi8(t, zero);
    if constexpr (kModulate) {
      sl = Mul8x16(sl, diffuse);
      sh = Mul8x16(sh, diffuse);
    }
    if constexpr (kMerge == MergeKind::Replace) {
      _mm256_storeu_si256(out, _mm256_or_si256(_mm256_packus_epi16(sl, sh), opaque));
      continue;
    }
    // The target is loaded only for merges that read it; Replace has already stored and moved on.
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
    if constexpr (kMerge == MergeKind::Add) {
      _mm256_storeu_si256(out, _mm256_or_si256(_mm256_adds_epu8(_mm256_packus_epi16(sl, sh), d), opaque));
      continue;
    }
    const __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
    const __m256i al = AlphaLanes(sl), ah = AlphaLanes(sh);
    __m256i fsl, fsh, fdl, fdh;
    if constexpr (kMerge == MergeKind::Over) {
      fsl = al;
      fsh = ah;
      fdl = _mm256_sub_epi16(full, al);
      fdh = _mm256_sub_epi16(full, ah);
    } else {
      fsl = FactorOf(al, fsSelect, fsFlip);
      fsh = FactorOf(ah, fsSelect, fsFlip);
      fdl = FactorOf(al, fdSelect, fdFlip);
      fdh = FactorOf(ah, fdSelect, fdFlip);
    }
    // Each product is rounded separately, then packus clamps the sum to 255, as in the SSE2 loop.
    const __m256i rl = _mm256_add_epi16(Mul8x16(sl, fsl), Mul8x16(dl, fdl));
    const __m256i rh = _mm256_add_epi16(Mul8x16(sh, fsh), Mul8x16(dh, fdh));
    __m256i r = _mm256_or_si256(_mm256_packus_epi16(rl, rh), opaque);
    if constexpr (kMerge == MergeKind::Over) {
      // A source alpha of 0 leaves the target exactly as it was.
      const __m256i keep = _mm256_packs_epi16(_mm256_cmpeq_epi16(al, zero), _mm256_cmpeq_epi16(ah, zero));
      // blendv takes d wherever keep's byte has its top bit set, the same choice the SSE2 loop
      // makes with and/andnot.
      r = _mm256_blendv_epi8(r, d, keep);
    }
    _mm256_storeu_si256(out, r);
  }
  // Fewer than eight left: the SSE2 loop takes them, then its own scalar tail takes any under
  // four, with under advanced to match.
  if (i < n) {
    SpanParams rest = p;
    if (p.under) rest.under = p.under + i;
    BlendSpanSse2(dst + i, texels + i, n - i, rest);
  }
}

template <bool kModulate>
KVR_AVX2 void Avx2SpanFor(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p) {
  switch (p.merge) {
    case MergeKind::Replace: return Avx2Span<kModulate, MergeKind::Replace>(dst, texels, n, p);
    case MergeKind::Over: return Avx2Span<kModulate, MergeKind::Over>(dst, texels, n, p);
    case MergeKind::Add: return Avx2Span<kModulate, MergeKind::Add>(dst, texels, n, p);
    case MergeKind::General: return Avx2Span<kModulate, MergeKind::General>(dst, texels, n, p);
  }
}

}  // namespace

KVR_AVX2 void BlendSpanAvx2(std::uint32_t* dst, const std::uint32_t* texels, int n, const SpanParams& p) {
  if (p.modulate)
    Avx2SpanFor<true>(dst, texels, n, p);
  else
    Avx2SpanFor<false>(dst, texels, n, p);
}

}  // namespace plat::raster
