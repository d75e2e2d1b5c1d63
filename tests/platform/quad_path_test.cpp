// The fast paths against the reference rasterizer: every pixel of many random scenes equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/render/raster_setup.h"
#include "platform/render/span_kernels.h"
#include "tests/support/headless_device.h"

namespace {

using plat::BlendFactor;
using plat::CullMode;
using plat::PipelineState;
using plat::PixelPath;
using plat::ScreenVertex;
using plat::StageInput;
using plat::StageOp;

// Selects a pixel path for its lifetime and restores Fastest when it ends, so a failing ASSERT,
// which returns early, cannot leave later tests on another path.
class PathScope {
 public:
  explicit PathScope(PixelPath p) { plat::SetPixelPath(p); }
  ~PathScope() { plat::SetPixelPath(PixelPath::Fastest); }
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;
};

// Names for failure messages; "?" appears only for a value outside the enum.
const char* Name(PixelPath p) {
  switch (p) {
    case PixelPath::Reference: return "reference";
    case PixelPath::Scalar: return "scalar";
    case PixelPath::Sse2: return "sse2";
    case PixelPath::Fastest: return "fastest";
  }
  return "?";
}

// Texels in runs of transparent, opaque and partly transparent values, so the span loops
// meet every kind of group, whole and split.
std::vector<std::uint32_t> RunTexels(std::mt19937& rng, int count) {
  // Each run is 1 to 19 texels of one alpha kind: 0, 255, random, or 1 to 3. The last run is cut
  // so exactly count texels return.
  std::vector<std::uint32_t> out;
  while (static_cast<int>(out.size()) < count) {
    const int run = 1 + static_cast<int>(rng() % 19);
    const int kind = static_cast<int>(rng() % 4);
    for (int i = 0; i < run; ++i) {
      std::uint32_t c = rng() & 0xFFFFFF;
      const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? rng() & 0xFF : 1 + rng() % 3;
      out.push_back((a << 24) | c);
    }
  }
  out.resize(count);
  return out;
}

// One step of a scene: a draw with its own states, texture index and vertices; a clear of the
// colour target; or a Look.
struct Op {
  enum { Draw, Clear, Look } kind = Draw;  // Look reads the back buffer in the middle of the scene
  std::uint32_t colour = 0;
  PipelineState state;
  int texture = -1;  // -1: none bound
  // True draws vertices as a triangle strip and false as a list; primitives counts triangles
  // either way.
  bool strip = true;
  std::vector<ScreenVertex> vertices;
  int primitives = 0;
};

// Textures are held as plain sizes and texels so one scene can be replayed on many devices, each
// building its own textures with MakeTextures.
struct Scene {
  std::vector<std::pair<int, int>> sizes;
  std::vector<std::vector<std::uint32_t>> texels;
  std::uint32_t clear = 0;
  std::vector<Op> ops;
};

PipelineState RandomState(std::mt19937& rng) {
  // Colour and alpha stage choices, including Disable and the texture used as both inputs.
  static const plat::StageCombine kColour[] = {
      {StageOp::Modulate, StageInput::Texture, StageInput::Diffuse},
      {StageOp::Modulate, StageInput::Texture, StageInput::Current},
      {StageOp::Modulate, StageInput::Diffuse, StageInput::Texture},
      {StageOp::SelectFirst, StageInput::Texture, StageInput::Diffuse},
      {StageOp::SelectSecond, StageInput::Texture, StageInput::Diffuse},
      {StageOp::Disable, StageInput::Texture, StageInput::Current},
      {StageOp::Modulate, StageInput::Texture, StageInput::Texture},
  };
  // Draws start from the overlay states; 3 in 10 then take random colour and alpha stages.
  PipelineState s = plat::OverlayState(PipelineState{});
  const int pick = static_cast<int>(rng() % 10);
  if (pick >= 7) {
    s.colour = kColour[rng() % 7];
    s.alpha = kColour[rng() % 7];
  }
  // About one in eight replaces everything chosen so far with default states; blending, cull and
  // depth are still set below.
  if (rng() % 8 == 0) s = PipelineState{};  // a fresh device's states
  const BlendFactor factors[] = {BlendFactor::Zero, BlendFactor::One, BlendFactor::SourceAlpha,
                                 BlendFactor::InverseSourceAlpha};
  // Cases 3 to 5 give half the draws source-alpha blending. One in six gets none, one in six
  // additive and one in six random factors.
  switch (rng() % 6) {
    case 0: s.blending = false; break;
    case 1:
      s.blending = true;
      s.sourceBlend = BlendFactor::One;
      s.targetBlend = BlendFactor::One;
      break;
    case 2:
      s.blending = true;
      s.sourceBlend = factors[rng() % 4];
      s.targetBlend = factors[rng() % 4];
      break;
    default:
      s.blending = true;
      s.sourceBlend = BlendFactor::SourceAlpha;
      s.targetBlend = BlendFactor::InverseSourceAlpha;
  }
  const CullMode culls[] = {CullMode::None, CullMode::Clockwise, CullMode::CounterClockwise};
  // A third of draws pick a random cull mode, which may itself be None.
  s.cull = rng() % 3 == 0 ? culls[rng() % 3] : CullMode::None;
  s.depthTest = rng() % 12 == 0;
  return s;
}

Scene RandomScene(std::uint32_t seed, int width, int height) {
  std::mt19937 rng(seed);
  Scene sc;
  const std::pair<int, int> sizes[] = {{1, 1},   {8, 8}, {16, 4}, {32, 32},
                                       {64, 16}, {5, 7}, {3, 12}, {128, 64}};
  for (const auto& size : sizes) {
    sc.sizes.push_back(size);
    sc.texels.push_back(RunTexels(rng, size.first * size.second));
  }
  // Random clear colour for the frame.
  sc.clear = rng();
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  // 1 is repeated to favour texel-for-pixel quads; -1 gives mirrored widths.
  const float scales[] = {1, 1, 1, 0.5f, 2, 0.25f, 3, -1, 0.7f, 1.5f};
  const float uvEnds[] = {1, 1, 1, 2, 0.5f, -1, 1.5f, 0.3f};
  const std::uint32_t alphas[] = {255, 255, 128, 0, 200, 1};
  // 24 to 39 ops per scene.
  const int count = 24 + static_cast<int>(rng() % 16);
  for (int k = 0; k < count; ++k) {
    Op op;
    // One op in sixteen is a mid-scene clear or a Look, with even odds.
    if (rng() % 16 == 0) {
      op.kind = rng() % 2 ? Op::Clear : Op::Look;
      op.colour = rng();
      sc.ops.push_back(op);
      continue;
    }
    op.state = RandomState(rng);
    // One draw in nine has no texture, and its quad is then sized as if the texture were 16 by 16.
    op.texture = rng() % 9 == 0 ? -1 : static_cast<int>(rng() % sc.sizes.size());
    const int tw = op.texture < 0 ? 16 : sc.sizes[op.texture].first;
    const int th = op.texture < 0 ? 16 : sc.sizes[op.texture].second;
    // Positions on whole pixels, half pixels or anywhere, partly off the screen.
    float x, y;
    switch (rng() % 3) {
      case 0:
        // Whole pixels from -30 to width + 9, so quads may start off the top or left.
        x = static_cast<float>(static_cast<int>(rng() % (width + 40)) - 30);
        y = static_cast<float>(static_cast<int>(rng() % (height + 40)) - 30);
        break;
      case 1:
        // Half-pixel positions: x + 0.5 and y - 0.5.
        x = static_cast<float>(static_cast<int>(rng() % width)) + 0.5f;
        y = static_cast<float>(static_cast<int>(rng() % height)) - 0.5f;
        break;
      default: x = real(-40, width + 10.0f); y = real(-40, height + 10.0f);
    }
    // Two times in three the height takes the width's scale; e.g. a 16 by 4 texture at scale 2
    // gives 32 by 8. Otherwise the height draws its own scale.
    const float w = tw * scales[rng() % 10], h = th * (rng() % 3 ? w / tw : scales[rng() % 10]);
    // Coordinates start at 0 three times in four, otherwise anywhere in -2..2. The ends lie most
    // often 1 texture span on, or 2, 0.5, -1, 1.5 or 0.3 spans.
    const float u0 = rng() % 4 ? 0 : real(-2, 2), v0 = rng() % 4 ? 0 : real(-2, 2);
    const float u1 = u0 + uvEnds[rng() % 8], v1 = v0 + uvEnds[rng() % 8];
    std::uint32_t diffuse;
    switch (rng() % 4) {
      case 0: diffuse = 0xFFFFFFFF; break;
      case 1: diffuse = rng(); break;
      // Alpha copied into all four bytes; e.g. 128 gives 0x80808080.
      default: diffuse = alphas[rng() % 6] * 0x01010101u;
    }
    const float z = real(0, 1);
    // Corners in strip order: top left, top right, bottom left, bottom right.
    op.vertices = {{x, y, z, 1, diffuse, u0, v0},
                   {x + w, y, z, 1, diffuse, u1, v0},
                   {x, y + h, z, 1, diffuse, u0, v1},
                   {x + w, y + h, z, 1, diffuse, u1, v1}};
    op.primitives = 2;
    switch (rng() % 8) {
      case 0:  // a skewed quad: not screen-aligned
        op.vertices[1].y += real(-6, 6);
        op.vertices[2].x += real(-6, 6);
        break;
      case 1:  // one corner of another colour: shaded across
        op.vertices[3].diffuse = rng();
        break;
      case 2:  // a longer strip: a row of quads, with one odd triangle at the end
        // Each pass copies the last two vertices one quad lower, moving v by the same span, so 4
        // vertices become 8. That makes 6 triangles, or 5 to end on a lone triangle.
        for (int i = 1; i <= 2; ++i) {
          ScreenVertex a = op.vertices[2 * i], b = op.vertices[2 * i + 1];
          a.y += h;
          b.y += h;
          a.v += v1 - v0;
          b.v += v1 - v0;
          op.vertices.push_back(a);
          op.vertices.push_back(b);
        }
        op.primitives = rng() % 2 ? 6 : 5;
        break;
      case 3:  // the same quad as a list of two triangles
        op.strip = false;
        op.vertices = {op.vertices[0], op.vertices[1], op.vertices[2],
                       op.vertices[1], op.vertices[3], op.vertices[2]};
        break;
      case 4:  // perspective
        // The right corners get rhw 0.5 while the left keep 1, so rhw varies across the quad.
        op.vertices[1].rhw = op.vertices[3].rhw = 0.5f;
        break;
      default: break;
    }
    sc.ops.push_back(op);
  }
  return sc;
}

using Textures = std::vector<std::shared_ptr<plat::Texture>>;

// Textures are made per device. The lambda captures i by reference, so MakeTexture must read all
// texels before the loop moves on.
Textures MakeTextures(plat::Device& device, const Scene& sc) {
  Textures textures;
  for (std::size_t i = 0; i < sc.sizes.size(); ++i)
    textures.push_back(kvrtest::MakeTexture(device, sc.sizes[i].first, sc.sizes[i].second, [&](int x, int y) {
      return sc.texels[i][static_cast<std::size_t>(y) * sc.sizes[i].first + x];
    }));
  return textures;
}

// One frame of the scene; without `clear` it draws over what the back buffer holds.
void PlayFrame(plat::Device& device, const Scene& sc, const Textures& textures, bool clear = true) {
  EXPECT_TRUE(device.BeginScene());
  // Clears colour to the scene's clear colour and depth to 0.5, so the depth-tested draws, whose z
  // lies in 0..1, can pass or fail.
  if (clear) {
    EXPECT_TRUE(device.Clear(plat::kClearTarget | plat::kClearDepth, sc.clear, 0.5f));
  }
  for (const Op& op : sc.ops) {
    if (op.kind == Op::Clear) {
      // Mid-scene clears touch only the colour target, leaving depth.
      EXPECT_TRUE(device.Clear(plat::kClearTarget, op.colour, 1));
      continue;
    }
    if (op.kind == Op::Look) {
      // The returned view is discarded; the read itself is the step being exercised.
      device.BackBuffer();
      continue;
    }
    device.SetState(op.state);
    device.SetTexture(op.texture < 0 ? nullptr : textures[op.texture]);
    EXPECT_TRUE(device.DrawScreenPrimitives(
        op.strip ? plat::PrimitiveType::TriangleStrip : plat::PrimitiveType::TriangleList, op.primitives,
        op.vertices.data()));
  }
  EXPECT_TRUE(device.EndScene());
  EXPECT_TRUE(device.Present());
}

std::vector<std::uint32_t> Render(const Scene& sc, int width, int height, PixelPath path, int workers) {
  // The path stays selected until the frame has been returned, since scope ends last.
  PathScope scope(path);
  kvrtest::HeadlessDevice device(width, height, true, workers);
  PlayFrame(*device, sc, MakeTextures(*device, sc));
  return device.frames.Frame();
}

// Random quads and strips in every blend and stage state, through each fast path, with the
// device's worker threads at one, two and three: every pixel as the reference draws it.
TEST(QuadPath, RandomScenesMatchTheReference) {
  constexpr int kWidth = 96, kHeight = 72;
  const PixelPath paths[] = {PixelPath::Scalar, PixelPath::Sse2, PixelPath::Fastest};
  // 150 seeds, each rendered nine times through three paths with one, two and three workers, and
  // compared with one reference render.
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    const Scene sc = RandomScene(seed, kWidth, kHeight);
    // The reference renders once per seed on one worker and is the expected frame for all nine
    // fast renders.
    const std::vector<std::uint32_t> reference = Render(sc, kWidth, kHeight, PixelPath::Reference, 1);
    for (const PixelPath path : paths)
      for (const int workers : {1, 2, 3}) {
        const std::vector<std::uint32_t> fast = Render(sc, kWidth, kHeight, path, workers);
        for (int i = 0; i < kWidth * kHeight; ++i)
          ASSERT_EQ(fast[i], reference[i]) << "seed " << seed << ", " << Name(path) << ", " << workers
                                           << " workers, pixel " << i % kWidth << "," << i / kWidth;
      }
  }
}

// Frames in a row, some repeating the last one exactly, some nearly: on a device that lets
// repeats go undrawn, every frame shown and every back buffer read is as on a device that
// draws them all, and only an exact repeat of a frame drawn from a clear is not presented.
TEST(QuadPath, RepeatedFramesShowWhatDrawingThemShows) {
  constexpr int kWidth = 96, kHeight = 72;
  struct Step {
    const char* what;
    std::function<void(Scene&)> change;  // to the first scene, for this frame
    int repaint = -1;                    // texture rewritten before the frame: 0 same texels, 1 one changed
    bool clear = true;
    bool repeat = false;  // not presented, unless the scene looks at its back buffer midway
  };
  // A textured op that reaches the screen, so that what changes in it is queued.
  auto firstDraw = [](Scene& sc) -> Op* {
    for (Op& op : sc.ops) {
      if (op.kind != Op::Draw || op.texture < 0) continue;
      float left = op.vertices[0].x, right = left, top = op.vertices[0].y, bottom = top;
      for (const ScreenVertex& v : op.vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
      }
      if (left < kWidth - 1 && right > 0 && top < kHeight - 1 && bottom > 0) return &op;
    }
    return nullptr;
  };
  auto same = [](Scene&) {};
  // Steps run in order on the same two devices, so a repeat means a repeat of the frame the step
  // before drew.
  const Step steps[] = {
      {.what = "first", .change = same},
      {.what = "again", .change = same, .repeat = true},
      {.what = "a third time", .change = same, .repeat = true},
      {.what = "a vertex moved by a 256th of a pixel",
       .change = [&](Scene& sc) { firstDraw(sc)->vertices[0].x += 1.0f / 256; }},
      {.what = "the first again", .change = same},
      {.what = "one state changed",
       .change =
           [&](Scene& sc) {
             Op* op = firstDraw(sc);
             op->state.blending = !op->state.blending;
           }},
      {.what = "the first once more", .change = same},
      {.what = "another texture bound",
       .change =
           [&](Scene& sc) {
             Op* op = firstDraw(sc);
             op->texture = (op->texture + 1) % static_cast<int>(sc.sizes.size());
           }},
      {.what = "a vertex colour changed",
       .change = [&](Scene& sc) { firstDraw(sc)->vertices[1].diffuse ^= 1; }},
      {.what = "one op fewer",
       .change = [&](Scene& sc) { sc.ops.erase(sc.ops.begin() + (firstDraw(sc) - sc.ops.data())); }},
      {.what = "the first", .change = same},
      {.what = "its texture written again with the same texels", .change = same, .repaint = 0},
      {.what = "then repeated", .change = same, .repeat = true},
      {.what = "its texture changed in one texel", .change = same, .repaint = 1},
      {.what = "then repeated", .change = same, .repeat = true},
      {.what = "drawn over the last without a clear", .change = same, .clear = false},
      {.what = "and again without a clear", .change = same, .clear = false},
      {.what = "from a clear", .change = same},
      {.what = "repeated", .change = same, .repeat = true},
      {.what = "drawn over the repeat without a clear", .change = same, .clear = false},
      {.what = "from a clear", .change = same},
      {.what = "repeated", .change = same, .repeat = true},
      {.what = "nothing drawn after the repeat", .change = [](Scene& sc) { sc.ops.clear(); }, .clear = false},
      {.what = "another clear colour", .change = [](Scene& sc) { sc.clear ^= 0x010000; }},
      {.what = "repeated", .change = [](Scene& sc) { sc.clear ^= 0x010000; }, .repeat = true},
  };
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Scene first = RandomScene(seed, kWidth, kHeight);
    // Every seed must have such a draw, or the changing steps would dereference null.
    ASSERT_NE(firstDraw(first), nullptr) << seed;
    // A scene that reads its back buffer mid-scene still presents its repeats, which changes the
    // expected count below.
    const bool looks =
        std::any_of(first.ops.begin(), first.ops.end(), [](const Op& op) { return op.kind == Op::Look; });
    for (const int workers : {1, 3}) {
      kvrtest::HeadlessDevice lazy(kWidth, kHeight, true, workers);
      // Built with the extra true flag, this is the device taken as drawing every frame, the
      // comparison for lazy.
      kvrtest::HeadlessDevice every(kWidth, kHeight, true, workers, true);
      const Textures lazyTextures = MakeTextures(*lazy, first), everyTextures = MakeTextures(*every, first);
      for (const Step& step : steps) {
        // Each step starts from a fresh copy of the first scene, so changes never add up.
        Scene sc = first;
        step.change(sc);
        // Rewrites the changed draw's texture on both devices: 0 writes the same texels back, and
        // 1 flips the low bit of each byte of texel 0.
        if (step.repaint >= 0)
          for (const Textures* t : {&lazyTextures, &everyTextures}) {
            plat::LockedRect r;
            plat::Texture& texture = *(*t)[firstDraw(sc)->texture];
            ASSERT_TRUE(texture.Lock(r));
            if (step.repaint == 1) static_cast<std::uint32_t*>(r.bits)[0] ^= 0x01010101u;
            texture.Unlock();
          }
        // The count before this step, so the difference is this step's presents.
        const int before = lazy.frames.Count();
        PlayFrame(*lazy, sc, lazyTextures, step.clear);
        PlayFrame(*every, sc, everyTextures, step.clear);
        const std::string where = std::string(step.what) + ", seed " + std::to_string(seed) + ", " +
                                  std::to_string(workers) + " workers";
        // E.g. the "again" step with no Look must add 0 frames; with a Look, or for any step that
        // is not a repeat, it must add 1.
        EXPECT_EQ(lazy.frames.Count() - before, step.repeat && !looks ? 0 : 1) << where;
        // Both the recorded frame and the device's presented view must match the device that draws
        // everything.
        const plat::PixelView shown = lazy->PresentedFrame(), drawn = every->PresentedFrame();
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(lazy.frames.Pixel(x, y), every.frames.Pixel(x, y))
                << where << ", pixel " << x << "," << y;
            ASSERT_EQ(shown.At(x, y), drawn.At(x, y)) << where << ", pixel " << x << "," << y;
          }
        // Not read after a repeat: reading it puts it right, which the next frame is to show it does.
        if (step.repeat) continue;
        // Back buffers are compared too, since a skipped frame must still leave the buffer as
        // drawing it would.
        const plat::PixelView back = lazy->BackBuffer(), everyBack = every->BackBuffer();
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(back.At(x, y), everyBack.At(x, y)) << where << ", back buffer " << x << "," << y;
      }
    }
  }
}

// The quads the game draws are the ones the span path takes; the rest fall back.
TEST(QuadPath, AlignedQuadsTakeTheSpanPath) {
  // One quad per row: corner, size, u at the right edge, vertex colour, and whether the span path
  // must take it.
  struct Row {
    const char* what;
    float x, y, w, h, u1;
    std::uint32_t diffuse;
    bool taken;
  };
  // Two rows must fall back: a quad 9100 wide starting far to the left, and a 96-wide quad mapping
  // 32 texels onto 96 pixels, a third of a texel per pixel.
  const Row rows[] = {
      {.what = "texel for pixel",
       .x = 10,
       .y = 20,
       .w = 32,
       .h = 16,
       .u1 = 1,
       .diffuse = 0xFFFFFFFF,
       .taken = true},
      {.what = "faded", .x = 3, .y = 4, .w = 32, .h = 16, .u1 = 1, .diffuse = 0x80808080, .taken = true},
      {.what = "half size", .x = 3, .y = 4, .w = 16, .h = 8, .u1 = 1, .diffuse = 0xFFFFFFFF, .taken = true},
      {.what = "double size",
       .x = 3,
       .y = 4,
       .w = 64,
       .h = 32,
       .u1 = 1,
       .diffuse = 0xFFFFFFFF,
       .taken = true},
      {.what = "half pixel",
       .x = 3.5f,
       .y = 4.5f,
       .w = 32,
       .h = 16,
       .u1 = 1,
       .diffuse = 0xFFFFFFFF,
       .taken = true},
      {.what = "mirrored", .x = 40, .y = 4, .w = -32, .h = 16, .u1 = 1, .diffuse = 0xFFFFFFFF, .taken = true},
      {.what = "repeated", .x = 0, .y = 0, .w = 64, .h = 16, .u1 = 2, .diffuse = 0xFFFFFFFF, .taken = true},
      {.what = "off the top left",
       .x = -20,
       .y = -9,
       .w = 32,
       .h = 16,
       .u1 = 1,
       .diffuse = 0xFF,
       .taken = true},
      {.what = "far away",
       .x = -9000,
       .y = 0,
       .w = 9100,
       .h = 16,
       .u1 = 1,
       .diffuse = 0xFFFFFFFF,
       .taken = false},
      {.what = "a third", .x = 3, .y = 4, .w = 96, .h = 16, .u1 = 1, .diffuse = 0xFFFFFFFF, .taken = false},
  };
  // Each texel gets a different colour, so a misplaced texel shows.
  auto texels = [](int x, int y) { return plat::Argb((x * 37 + y) & 0xFF, x * 8, y * 16, 99); };
  kvrtest::HeadlessDevice dev;
  auto texture = kvrtest::MakeTexture(*dev, 32, 16, texels);
  const PipelineState state = plat::OverlayState(PipelineState{});
  for (const Row& r : rows) {
    // Both targets start from the same fill, so blending against it is compared as well.
    std::vector<std::uint32_t> fast(64 * 48, 0xFF102030u), slow = fast;
    const ScreenVertex v[4] = {{r.x, r.y, 0, 1, r.diffuse, 0, 0},
                               {r.x + r.w, r.y, 0, 1, r.diffuse, r.u1, 0},
                               {r.x, r.y + r.h, 0, 1, r.diffuse, 0, 1},
                               {r.x + r.w, r.y + r.h, 0, 1, r.diffuse, r.u1, 1}};
    // The return value says whether the span path took the quad.
    EXPECT_EQ(plat::raster::DrawAlignedQuad({fast.data(), nullptr, 64, 48}, state, texture.get(), v), r.taken)
        << r.what;
    const plat::RasterTarget target{slow.data(), nullptr, 64, 48};
    // The reference draws the strip's two triangles, 0-1-2 and 1-3-2, the split a strip of these
    // four vertices makes.
    plat::DrawTriangleReference(target, state, texture.get(), v[0], v[1], v[2]);
    plat::DrawTriangleReference(target, state, texture.get(), v[1], v[3], v[2]);
    // Pixels are compared only for quads the span path took.
    if (!r.taken) continue;
    for (int i = 0; i < 64 * 48; ++i)
      ASSERT_EQ(fast[i], slow[i]) << r.what << " at " << i % 64 << "," << i / 64;
  }
}

}  // namespace
