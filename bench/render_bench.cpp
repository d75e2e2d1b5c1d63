// bench-deps: kvr_platform
// One 800x600 frame of a match screen as the game draws it: a few hundred textured quads,
// nearly all under the alpha-blend state, a few additive, then Present.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/present_target.h"
#include "platform/render/device.h"

namespace {

struct Item {
  std::shared_ptr<plat::Texture> texture;
  float x, y;
  std::uint8_t alpha;
  bool additive;
};

// A texture whose image (w x h) sits in its power-of-two surface; `shape` says where it has ink.
template <class Shape>
std::shared_ptr<plat::Texture> Make(plat::Device& d, int w, int h, Shape shape) {
  int tw = 1, th = 1;
  while (tw < w) tw *= 2;
  while (th < h) th *= 2;
  auto t = d.CreateTexture(tw, th);
  plat::LockedRect r;
  t->Lock(r);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(r.bits) + y * r.pitch);
    for (int x = 0; x < w; ++x) row[x] = shape(x, y);
  }
  t->Unlock();
  return t;
}

void DrawItem(plat::Device& d, const Item& it) {
  const float w = static_cast<float>(it.texture->Width()), h = static_cast<float>(it.texture->Height());
  const std::uint32_t c = it.alpha * 0x01010101u;
  const plat::ScreenVertex v[4] = {{it.x, it.y, 0, 1, c, 0, 0},
                                   {it.x + w, it.y, 0, 1, c, 1, 0},
                                   {it.x, it.y + h, 0, 1, c, 0, 1},
                                   {it.x + w, it.y + h, 0, 1, c, 1, 1}};
  d.SetTexture(it.texture);
  d.DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, v);
}

std::vector<Item> MatchScreen(plat::Device& d) {
  std::vector<Item> items;
  auto opaque = [](int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x * 31 + y * 17) * 0x010203u;
  };
  auto diamond = [](int w, int h) {
    return [w, h](int x, int y) -> std::uint32_t {
      const float dx = std::fabs(x - w / 2.0f) / (w / 2.0f), dy = std::fabs(y - h / 2.0f) / (h / 2.0f);
      return dx + dy <= 1 ? 0xC0406080u : 0u;
    };
  };
  auto card = [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 3 + y) * 0x010101u; };
  auto glyph = [](int x, int y) -> std::uint32_t {
    return x < 14 && y > 2 && y < 16 && (x + y) % 3 != 0 ? 0xFCFFFFFFu : 0x00FFFFFFu;
  };
  auto glow = [](int x, int y) {
    const float r = std::hypot(x - 64.0f, y - 32.0f) / 64;
    const auto k = static_cast<std::uint32_t>(std::max(0.0f, 1 - r) * 200);
    return 0xFF000000u | (k << 16) | (k << 8) | (k / 2);
  };

  // The map: four 512 x 512 tiles, scrolled.
  auto map = Make(d, 512, 512, opaque);
  for (int i = 0; i < 4; ++i)
    items.push_back({map, -100.0f + 512 * (i % 2), -200.0f + 512 * (i / 2), 255, false});
  // 30 board cells and 20 pieces on them.
  auto cell = Make(d, 120, 60, diamond(120, 60));
  auto piece = Make(d, 56, 64, [](int x, int y) {
    return (x - 28) * (x - 28) + (y - 32) * (y - 32) < 784 ? 0xFF8080C0u : 0u;
  });
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 10; ++c) {
      const float x = 70.0f * r + 30 + 80 * c - 100, y = 40.0f * r + 200 - 40 * c + 150;
      items.push_back({cell, x, y, 255, false});
      if ((r + c) % 3 != 0) items.push_back({piece, x + 36, y - 20, 255, false});
    }
  // Hand of 8 cards, the command menu, a detail card.
  auto hand = Make(d, 100, 120, card);
  for (int i = 0; i < 8; ++i) items.push_back({hand, 20.0f + i * 96, 470, 255, false});
  auto button = Make(d, 120, 30, card);
  for (int i = 0; i < 6; ++i)
    items.push_back({button, 660, 20.0f + i * 36, i == 2 ? std::uint8_t{128} : std::uint8_t{255}, false});
  auto detail = Make(d, 200, 300, card);
  items.push_back({detail, 590, 240, 255, false});
  // About 200 characters of text, one 32 x 32 glyph quad each.
  auto letter = Make(d, 32, 32, glyph);
  for (int i = 0; i < 200; ++i)
    items.push_back({letter, 20.0f + (i % 50) * 14, 20.0f + (i / 50) * 16, 255, false});
  // Popups: a banner and three hit effects, additive.
  auto effect = Make(d, 128, 64, glow);
  items.push_back({effect, 336, 188, 200, true});
  for (int i = 0; i < 3; ++i) items.push_back({effect, 200.0f + i * 90, 260, 180, true});
  // The held card at the mouse, half faded.
  items.push_back({hand, 400, 300, 128, false});
  return items;
}

void BM_MatchScreenFrame(benchmark::State& state) {
  plat::FrameKeeper keeper;
  auto adapter = plat::GraphicsAdapter::Open();
  plat::DeviceSettings settings;
  settings.width = 800;
  settings.height = 600;
  settings.depthBuffer = true;
  settings.target = &keeper;
  auto device = adapter->CreateDevice(settings);
  plat::Device& d = *device;
  const std::vector<Item> items = MatchScreen(d);
  for (auto _ : state) {
    d.BeginScene();
    d.Clear(plat::kClearTarget | plat::kClearDepth, 0, 1);
    d.SetDepthTest(false);
    d.SetStageColour(plat::StageOp::Modulate, plat::StageInput::Texture, plat::StageInput::Diffuse);
    d.SetStageAlpha(plat::StageOp::Modulate, plat::StageInput::Texture, plat::StageInput::Diffuse);
    d.SetBlending(true);
    for (const Item& it : items) {
      d.SetSourceBlend(it.additive ? plat::BlendFactor::One : plat::BlendFactor::SourceAlpha);
      d.SetTargetBlend(it.additive ? plat::BlendFactor::One : plat::BlendFactor::InverseSourceAlpha);
      DrawItem(d, it);
    }
    d.EndScene();
    d.Present();
  }
  state.counters["quads"] = static_cast<double>(items.size());
}
BENCHMARK(BM_MatchScreenFrame)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
