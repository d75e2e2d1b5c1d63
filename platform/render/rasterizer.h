#pragma once
// Turns screen-space triangles into pixels, following the conventions the game's
// drawing was made for: pixel centres on integer coordinates, the top-left fill rule,
// point sampling with wrap addressing, one texture stage, 8-bit blending, float depth.
#include <cstdint>
#include <vector>

#include "platform/render/pipeline_state.h"
#include "platform/render/texture.h"

namespace plat {

// A transformed vertex: screen pixel position, depth 0..1, reciprocal of w, colour, texture coordinates.
struct ScreenVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  std::uint32_t diffuse = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(ScreenVertex) == 28, "the quads hand vertices over as 28-byte records");

// A clear not yet written: each row still holds its colour over columns first..end-1.
// Drawing writes it just before touching those pixels, so a frame's memory is gone over
// once rather than once for the clear and again for the drawing.
class PendingClear {
 public:
  void Resize(int height) { rows_.assign(static_cast<std::size_t>(height), Row{}); }
  // Rows rowBegin..rowEnd-1 cleared to `colour` (alpha set), none of it written yet.
  void Start(int rowBegin, int rowEnd, int width, std::uint32_t colour);
  // Hands over the part p..q-1 of row y's columns a..b-1 that still waits for the clear,
  // no longer pending: the caller writes it, over `colour`. False when none of it waits.
  bool Waiting(int y) const { return rows_[y].first < rows_[y].end; }
  bool Take(std::uint32_t* pixels, int width, int y, int a, int b, int& p, int& q, std::uint32_t& colour);
  // Writes whatever is pending on rows rowBegin..rowEnd-1.
  void Finish(std::uint32_t* pixels, int width, int rowBegin, int rowEnd);

 private:
  struct Row {
    int first = 0, end = 0;
    std::uint32_t colour = 0;
  };
  std::vector<Row> rows_;
};

struct RasterTarget {
  std::uint32_t* pixels = nullptr;  // the top byte is kept at 0xFF: the buffer has no alpha
  float* depth = nullptr;           // null: no depth buffer, so no depth test
  int width = 0;
  int height = 0;
  // Only rows rowBegin..rowEnd-1 are drawn: one band of the frame.
  int rowBegin = 0;
  int rowEnd = 1 << 30;
  PendingClear* clear = nullptr;  // null: every pixel is written already
};

// Vertices further than this from the origin, or not finite, drop their triangle.
constexpr float kMaxScreenCoordinate = 1 << 20;
// Texture coordinates beyond this many repeats drop their triangle.
constexpr float kMaxTextureRepeat = 1 << 18;

// `texture` null samples opaque white.
void DrawTriangle(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                  const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

// The two triangles of a four-vertex strip (0 1 2, then 1 3 2), the pixels exactly as
// DrawTriangle draws them; screen-aligned quads take a path that loops over spans.
void DrawQuadStrip(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                   const ScreenVertex* strip);

// The plain per-pixel rasterizer every fast path must match pixel for pixel.
void DrawTriangleReference(const RasterTarget& target, const PipelineState& state, const Texture* texture,
                           const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

// Which loops draw, for tests that hold the fast paths against the reference: the reference
// alone, or the fast paths with plain C++ pixels, SSE2, or the widest the processor has.
enum class PixelPath : std::uint8_t { Reference, Scalar, Sse2, Fastest };
void SetPixelPath(PixelPath path);
PixelPath CurrentPixelPath();

}  // namespace plat
