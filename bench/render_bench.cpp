// bench-deps: kvr_platform PkgConfig::BENCH_SDL2
// One 800x600 frame of a match screen as the game draws it: a few hundred textured quads,
// nearly all under the alpha-blend state, a few additive. The same scene also goes through
// SDL2's own software renderer in the same process, frames taking turns, as the yardstick.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "platform/present_target.h"
#include "platform/render/device.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A texture surface (power-of-two sides) whose image of w x h sits in its top-left corner.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> texels;
};

Image MakeImage(int w, int h, const std::function<std::uint32_t(int, int)>& shape) {
  Image im;
  im.width = 1;
  im.height = 1;
  while (im.width < w) im.width *= 2;
  while (im.height < h) im.height *= 2;
  im.texels.assign(static_cast<std::size_t>(im.width) * im.height, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.texels[static_cast<std::size_t>(y) * im.width + x] = shape(x, y);
  return im;
}

struct Item {
  int image;
  float x, y;
  std::uint8_t alpha;
  bool additive;
};

struct Scene {
  std::vector<Image> images;
  std::vector<Item> items;
};

Scene MatchScreen() {
  Scene s;
  auto add = [&](Image im) {
    s.images.push_back(std::move(im));
    return static_cast<int>(s.images.size()) - 1;
  };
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
  const int map = add(MakeImage(512, 512, opaque));
  for (int i = 0; i < 4; ++i)
    s.items.push_back({map, -100.0f + 512 * (i % 2), -200.0f + 512 * (i / 2), 255, false});
  // 30 board cells and 20 pieces on them.
  const int cell = add(MakeImage(120, 60, diamond(120, 60)));
  const int piece = add(MakeImage(56, 64, [](int x, int y) {
    return (x - 28) * (x - 28) + (y - 32) * (y - 32) < 784 ? 0xFF8080C0u : 0u;
  }));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 10; ++c) {
      const float x = 70.0f * r + 30 + 80 * c - 100, y = 40.0f * r + 200 - 40 * c + 150;
      s.items.push_back({cell, x, y, 255, false});
      if ((r + c) % 3 != 0) s.items.push_back({piece, x + 36, y - 20, 255, false});
    }
  // Hand of 8 cards, the command menu, a detail card.
  const int hand = add(MakeImage(100, 120, card));
  for (int i = 0; i < 8; ++i) s.items.push_back({hand, 20.0f + i * 96, 470, 255, false});
  const int button = add(MakeImage(120, 30, card));
  for (int i = 0; i < 6; ++i)
    s.items.push_back({button, 660, 20.0f + i * 36, i == 2 ? std::uint8_t{128} : std::uint8_t{255}, false});
  const int detail = add(MakeImage(200, 300, card));
  s.items.push_back({detail, 590, 240, 255, false});
  // About 200 characters of text, one 32 x 32 glyph quad each.
  const int letter = add(MakeImage(32, 32, glyph));
  for (int i = 0; i < 200; ++i)
    s.items.push_back({letter, 20.0f + (i % 50) * 14, 20.0f + (i / 50) * 16, 255, false});
  // Popups: a banner and three hit effects, additive.
  const int effect = add(MakeImage(128, 64, glow));
  s.items.push_back({effect, 336, 188, 200, true});
  for (int i = 0; i < 3; ++i) s.items.push_back({effect, 200.0f + i * 90, 260, 180, true});
  // The held card at the mouse, half faded.
  s.items.push_back({hand, 400, 300, 128, false});
  return s;
}

// Takes the frame and does nothing with it: the drawing alone is measured.
class NullTarget final : public plat::PresentTarget {
 public:
  bool Present(const std::uint32_t*, int, int, int) override { return true; }
};

// The scene on our device, drawn as the game's frame function draws it.
class DeviceSide {
 public:
  DeviceSide(const Scene& scene, int workers) : scene_(scene) {
    adapter_ = plat::GraphicsAdapter::Open();
    plat::DeviceSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.depthBuffer = true;
    settings.target = &target_;
    settings.workerThreads = workers;
    settings.drawRepeats = true;  // the same scene every time, drawn every time
    device_ = adapter_->CreateDevice(settings);
    for (const Image& im : scene.images) {
      auto t = device_->CreateTexture(im.width, im.height);
      plat::LockedRect r;
      if (t->Lock(r)) {
        std::memcpy(r.bits, im.texels.data(), im.texels.size() * 4);
        t->Unlock();
      }
      textures_.push_back(std::move(t));
    }
  }

  void Frame() {
    plat::Device& d = *device_;
    // Measured as the game draws: every call goes on whatever the one before said.
    (void)d.BeginScene();
    (void)d.Clear(plat::kClearTarget | plat::kClearDepth, 0, 1);
    d.SetDepthTest(false);
    d.SetStageColour(plat::StageOp::Modulate, plat::StageInput::Texture, plat::StageInput::Diffuse);
    d.SetStageAlpha(plat::StageOp::Modulate, plat::StageInput::Texture, plat::StageInput::Diffuse);
    d.SetBlending(true);
    for (const Item& it : scene_.items) {
      d.SetSourceBlend(it.additive ? plat::BlendFactor::One : plat::BlendFactor::SourceAlpha);
      d.SetTargetBlend(it.additive ? plat::BlendFactor::One : plat::BlendFactor::InverseSourceAlpha);
      const auto& tex = textures_[it.image];
      const float w = static_cast<float>(tex->Width()), h = static_cast<float>(tex->Height());
      const std::uint32_t c = it.alpha * 0x01010101u;
      const plat::ScreenVertex v[4] = {{it.x, it.y, 0, 1, c, 0, 0},
                                       {it.x + w, it.y, 0, 1, c, 1, 0},
                                       {it.x, it.y + h, 0, 1, c, 0, 1},
                                       {it.x + w, it.y + h, 0, 1, c, 1, 1}};
      d.SetTexture(tex);
      (void)d.DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, v);
    }
    (void)d.EndScene();
    (void)d.Present();
  }

 private:
  const Scene& scene_;
  NullTarget target_;
  std::unique_ptr<plat::GraphicsAdapter> adapter_;
  std::shared_ptr<plat::Device> device_;
  std::vector<std::shared_ptr<plat::Texture>> textures_;
};

// The same quads through SDL_CreateSoftwareRenderer on an 800x600 ARGB8888 surface: alpha and
// colour modulation by the item's alpha, blend or add mode.
class SdlSide {
 public:
  explicit SdlSide(const Scene& scene) : scene_(scene) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!renderer_) return;
    for (const Image& im : scene.images) {
      SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         im.width, im.height);
      SDL_UpdateTexture(t, nullptr, im.texels.data(), im.width * 4);
      textures_.push_back(t);
    }
  }
  ~SdlSide() {
    for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  SdlSide(const SdlSide&) = delete;
  SdlSide& operator=(const SdlSide&) = delete;
  bool Ready() const { return renderer_ != nullptr; }

  void Frame() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    for (const Item& it : scene_.items) {
      SDL_Texture* t = textures_[it.image];
      const Image& im = scene_.images[it.image];
      SDL_SetTextureBlendMode(t, it.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
      SDL_SetTextureAlphaMod(t, it.alpha);
      SDL_SetTextureColorMod(t, it.alpha, it.alpha, it.alpha);
      const SDL_FRect dst{it.x, it.y, static_cast<float>(im.width), static_cast<float>(im.height)};
      SDL_RenderCopyF(renderer_, t, nullptr, &dst);
    }
    SDL_RenderFlush(renderer_);
  }

 private:
  const Scene& scene_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::vector<SDL_Texture*> textures_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall time and processor time (all threads) of each frame, in milliseconds.
struct Times {
  std::vector<double> wall, cpu;
  template <class F>
  void Measure(F&& f) {
    const double c0 = ProcessCpuMs();
    const Uint64 t0 = SDL_GetPerformanceCounter();
    f();
    const Uint64 t1 = SDL_GetPerformanceCounter();
    cpu.push_back(ProcessCpuMs() - c0);
    wall.push_back(static_cast<double>(t1 - t0) * 1000.0 /
                   static_cast<double>(SDL_GetPerformanceFrequency()));
  }
};

// Argument: the device's worker threads (0: its own choice). Each iteration draws one frame
// on each side, the order turning every time; the counters are the medians and their ratios.
// Processor time is what the frame costs the machine; on a busy machine it also leaves out
// the time the process waited for a core.
void BM_MatchScreenVersusSdl(benchmark::State& state) {
  const Scene scene = MatchScreen();
  DeviceSide ours(scene, static_cast<int>(state.range(0)));
  SdlSide theirs(scene);
  if (!theirs.Ready()) {
    state.SkipWithError("no SDL software renderer");
    return;
  }
  Times a, b;
  bool oursFirst = true;
  for (auto _ : state) {
    if (oursFirst) {
      a.Measure([&] { ours.Frame(); });
      b.Measure([&] { theirs.Frame(); });
    } else {
      b.Measure([&] { theirs.Frame(); });
      a.Measure([&] { ours.Frame(); });
    }
    oursFirst = !oursFirst;
  }
  const double aw = Median(a.wall), bw = Median(b.wall), ac = Median(a.cpu), bc = Median(b.cpu);
  state.counters["device_ms"] = aw;
  state.counters["sdl_ms"] = bw;
  state.counters["ratio"] = aw > 0 ? bw / aw : 0;
  state.counters["device_cpu_ms"] = ac;
  state.counters["sdl_cpu_ms"] = bc;
  state.counters["cpu_ratio"] = ac > 0 ? bc / ac : 0;
  state.counters["quads"] = static_cast<double>(scene.items.size());
}
BENCHMARK(BM_MatchScreenVersusSdl)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2);

// The device alone, as the game runs it.
void BM_MatchScreenFrame(benchmark::State& state) {
  const Scene scene = MatchScreen();
  DeviceSide ours(scene, static_cast<int>(state.range(0)));
  for (auto _ : state) ours.Frame();
  state.counters["quads"] = static_cast<double>(scene.items.size());
}
BENCHMARK(BM_MatchScreenFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Handing a finished 800x600 frame to a window. Needs a display (Xvfb will do); skipped without.
class ShownWindow {
 public:
  ShownWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window_ = SDL_CreateWindow("present", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    for (int i = 0; i < kWidth * kHeight; ++i)
      frame_.push_back(0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8));
  }
  ~ShownWindow() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  ShownWindow(const ShownWindow&) = delete;
  ShownWindow& operator=(const ShownWindow&) = delete;
  SDL_Window* Get() const { return window_; }
  const std::uint32_t* Frame() const { return frame_.data(); }

 private:
  SDL_Window* window_ = nullptr;
  std::vector<std::uint32_t> frame_;
};

// Through SDL's software renderer: the frame into a streaming texture, the texture onto the window.
void BM_PresentStreamingTexture(benchmark::State& state) {
  ShownWindow w;
  SDL_Renderer* r = w.Get() ? SDL_CreateRenderer(w.Get(), -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* t =
      r ? SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
        : nullptr;
  if (!t) {
    state.SkipWithError("no window");
    return;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  const SDL_Rect dst{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    SDL_UpdateTexture(t, nullptr, w.Frame(), kWidth * 4);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, t, nullptr, &dst);
    SDL_RenderPresent(r);
    SDL_PumpEvents();
  }
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
}
BENCHMARK(BM_PresentStreamingTexture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

// Straight into the window's own surface, one copy, then the surface to the screen.
void BM_PresentWindowSurface(benchmark::State& state) {
  ShownWindow w;
  SDL_Surface* s = w.Get() ? SDL_GetWindowSurface(w.Get()) : nullptr;
  if (!s || s->format->BytesPerPixel != 4) {
    state.SkipWithError("no window surface of 32-bit pixels");
    return;
  }
  for (auto _ : state) {
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, w.Frame() + y * kWidth, kWidth * 4);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    SDL_UpdateWindowSurface(w.Get());
    SDL_PumpEvents();
  }
}
BENCHMARK(BM_PresentWindowSurface)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

}  // namespace
