/*
 * Tests of the software render device, checked through its own back buffer and through what
 * reaches its present target. `HeadlessDevice` pairs a device with a `FrameKeeper` in `dev.frames`
 * that receives each presented frame, and `DrawQuad` issues a textured quad with the currently
 * bound texture and states. A frame runs `BeginScene`, then `Clear` and draws, then `EndScene` and
 * `Present`, and the device refuses calls made out of that order. A `ScopedGraphicsFaults`
 * installs a `GraphicsFaults` record for its lifetime, which makes adapter opening, device
 * creation or texture creation fail on demand.
 */
#include "platform/render/device.h"

#include <gtest/gtest.h>

#include "platform/render/colour.h"
#include "platform/render/graphics_faults.h"
#include "tests/support/headless_device.h"

namespace {

using kvrtest::DrawQuad;
using kvrtest::HeadlessDevice;
using kvrtest::MakeTexture;

// Before `BeginScene` a draw and an `EndScene` are refused, a second `BeginScene` is refused while
// a scene is open, and `Present` is allowed only after `EndScene`.
TEST(Device, DrawingOnlyBetweenBeginAndEndOfScene) {
  HeadlessDevice dev;
  ASSERT_TRUE(dev.device);
  dev->SetTexture(nullptr);
  EXPECT_FALSE(DrawQuad(*dev, 0, 0, 8, 8, 0xFFFFFFFF));
  // A fresh back buffer reads opaque black, so any pixel the refused quad had written would
  // differ.
  EXPECT_EQ(dev->BackBuffer().At(1, 1), 0xFF000000u) << "a refused draw leaves no pixel";
  EXPECT_FALSE(dev->EndScene());
  ASSERT_TRUE(dev->BeginScene());
  EXPECT_FALSE(dev->BeginScene());
  EXPECT_FALSE(dev->Present()) << "no present in the middle of a scene";
  EXPECT_TRUE(DrawQuad(*dev, 0, 0, 8, 8, 0xFFFFFFFF));
  // Even inside a scene, a draw of zero primitives with no vertices is refused.
  EXPECT_FALSE(dev->DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 0, nullptr));
  EXPECT_TRUE(dev->EndScene());
  EXPECT_TRUE(dev->Present());
}

TEST(Device, PresentHandsTheFrameToTheTargetAndKeepsIt) {
  HeadlessDevice dev(32, 16);
  ASSERT_TRUE(dev->BeginScene());
  ASSERT_TRUE(dev->Clear(plat::kClearTarget, 0x00336699, 1));
  dev->SetTexture(nullptr);
  DrawQuad(*dev, 4, 4, 2, 2, 0xFFFF0000);
  ASSERT_TRUE(dev->EndScene());
  ASSERT_TRUE(dev->Present());
  ASSERT_EQ(dev.frames.Count(), 1);
  ASSERT_EQ(dev.frames.Width(), 32);
  ASSERT_EQ(dev.frames.Height(), 16);
  // The clear colour carries alpha 0, but the frame reads 0xFF336699 because the buffer format
  // keeps no alpha.
  EXPECT_EQ(dev.frames.Pixel(0, 0), 0xFF336699u) << "the buffer has no alpha: it reads as opaque";
  EXPECT_EQ(dev.frames.Pixel(5, 5), 0xFFFF0000u);
  // `PresentedFrame` and the keeper hold the same pixels once `Present` has returned.
  const plat::PixelView shown = dev->PresentedFrame();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(shown.At(x, y), dev.frames.Pixel(x, y));

  // The next frame is drawn elsewhere: the presented one stays as it was.
  ASSERT_TRUE(dev->BeginScene());
  EXPECT_TRUE(dev->Clear(plat::kClearTarget, 0, 1));
  DrawQuad(*dev, 0, 0, 32, 16, 0xFF00FF00);
  // The new scene draws into the back buffer, so the presented frame still holds the first frame's
  // clear colour until the next `Present`.
  EXPECT_EQ(dev->PresentedFrame().At(0, 0), 0xFF336699u);
  EXPECT_TRUE(dev->EndScene());
  EXPECT_TRUE(dev->Present());
  EXPECT_EQ(dev.frames.Count(), 2);
  EXPECT_EQ(dev->PresentedFrame().At(0, 0), 0xFF00FF00u);
}

// A frame that repeats the last one is not drawn, and reaches the target again only when
// the target lost its picture or did not take the last one.
TEST(Device, ARepeatedFrameGoesOnlyToATargetThatHasItNot) {
  // Forwards each frame to `kept` so that `kept.Count()` counts real deliveries, and reports
  // failure and a lost frame from the row's flags.
  class Target final : public plat::PresentTarget {
   public:
    bool Present(const std::uint32_t* pixels, int width, int height, int pitchBytes) override {
      EXPECT_TRUE(kept.Present(pixels, width, height, pitchBytes));
      return !fails;
    }
    bool LostFrame() const override { return lost; }
    plat::FrameKeeper kept;
    bool lost = false, fails = false;
  };
  struct Row {
    const char* what;
    bool lost, fails;
    int presents;
  };
  // Each row draws the same frame twice, so the second frame repeats the first; only a target that
  // lost the picture or refused it gets the second copy.
  const Row rows[] = {
      {.what = "showing it", .lost = false, .fails = false, .presents = 1},
      {.what = "lost it", .lost = true, .fails = false, .presents = 2},
      {.what = "did not take it", .lost = false, .fails = true, .presents = 2},
  };
  for (const Row& r : rows) {
    Target target;
    target.lost = r.lost;
    target.fails = r.fails;
    auto adapter = plat::GraphicsAdapter::Open();
    plat::DeviceSettings settings;
    settings.width = 16;
    settings.height = 8;
    settings.target = &target;
    auto dev = adapter->CreateDevice(settings);
    ASSERT_TRUE(dev);
    for (int frame = 0; frame < 2; ++frame) {
      EXPECT_TRUE(dev->BeginScene());
      EXPECT_TRUE(dev->Clear(plat::kClearTarget, 0x00102030, 1));
      dev->SetTexture(nullptr);
      DrawQuad(*dev, 2, 2, 4, 4, 0xFF00FF00);
      EXPECT_TRUE(dev->EndScene());
      // `Present` reports whatever the target returned, so a refusing target makes both presents
      // fail.
      EXPECT_EQ(dev->Present(), !r.fails) << r.what;
    }
    EXPECT_EQ(target.kept.Count(), r.presents) << r.what;
    EXPECT_EQ(target.kept.Pixel(3, 3), 0xFF00FF00u) << r.what;
    // Pixel (10,3) lies outside the 4x4 quad at (2,2), so it holds the clear colour with the alpha
    // read as 0xFF.
    EXPECT_EQ(target.kept.Pixel(10, 3), 0xFF102030u) << r.what;
  }
}

TEST(Device, ClearChecksItsFlags) {
  // The third argument asks for a depth buffer: `flat` has none and `deep` has one.
  HeadlessDevice flat(8, 8, false), deep(8, 8, true);
  EXPECT_FALSE(flat->Clear(0, 0, 1));
  // 0 names no buffer and 8 is not a flag `Clear` accepts, so both calls fail before anything is
  // written.
  EXPECT_FALSE(flat->Clear(8, 0, 1));
  EXPECT_FALSE(flat->Clear(plat::kClearTarget | plat::kClearDepth, 0x123456, 1)) << "no depth buffer";
  EXPECT_EQ(flat->BackBuffer().At(0, 0), 0xFF000000u) << "a refused clear changes nothing";
  // With a depth buffer the same flags succeed and the whole 8x8 target takes the colour, down to
  // the far corner (7,7).
  EXPECT_TRUE(deep->Clear(plat::kClearTarget | plat::kClearDepth, 0x123456, 1));
  EXPECT_EQ(deep->BackBuffer().At(7, 7), 0xFF123456u);
}

// The adapter reports X8R8G8B8 as its display format. Creation fails for a zero or negative size,
// a width of 4097, an A8R8G8B8 format or a missing target.
TEST(Device, CreationRefusesWhatItCannotMake) {
  auto adapter = plat::GraphicsAdapter::Open();
  ASSERT_TRUE(adapter);
  plat::PixelFormat format{};
  ASSERT_TRUE(adapter->DisplayFormat(format));
  EXPECT_EQ(format, plat::PixelFormat::X8R8G8B8);
  plat::FrameKeeper keeper;
  struct Row {
    int w, h;
    plat::PixelFormat format;
    bool target, made;
  };
  const Row rows[] = {{800, 600, plat::PixelFormat::X8R8G8B8, true, true},
                      {0, 600, plat::PixelFormat::X8R8G8B8, true, false},
                      {800, -1, plat::PixelFormat::X8R8G8B8, true, false},
                      {4097, 600, plat::PixelFormat::X8R8G8B8, true, false},
                      {800, 600, plat::PixelFormat::A8R8G8B8, true, false},
                      {800, 600, plat::PixelFormat::X8R8G8B8, false, false}};
  for (const Row& r : rows) {
    plat::DeviceSettings s;
    s.width = r.w;
    s.height = r.h;
    s.format = r.format;
    s.target = r.target ? &keeper : nullptr;
    EXPECT_EQ(adapter->CreateDevice(s) != nullptr, r.made) << r.w << "x" << r.h;
  }
}

// The fallback from one vertex-processing mode to the other, and the failures before it.
TEST(Device, FaultsMakeCreationFail) {
  plat::FrameKeeper keeper;
  plat::DeviceSettings s;
  s.width = 16;
  s.height = 16;
  s.target = &keeper;
  struct Row {
    bool open, mode, mixed, software;
  };
  const Row rows[] = {{false, false, false, false}, {true, false, false, false}, {false, true, false, false},
                      {false, false, true, false},  {false, false, false, true}, {false, false, true, true}};
  for (const Row& r : rows) {
    plat::GraphicsFaults faults;
    faults.refuseOpen = r.open;
    faults.refuseDisplayMode = r.mode;
    faults.refuseMixedProcessing = r.mixed;
    faults.refuseSoftwareProcessing = r.software;
    plat::ScopedGraphicsFaults use(&faults);
    auto adapter = plat::GraphicsAdapter::Open();
    ASSERT_EQ(adapter == nullptr, r.open);
    if (!adapter) continue;
    plat::PixelFormat format{};
    EXPECT_EQ(adapter->DisplayFormat(format), !r.mode);
    s.processing = plat::VertexProcessing::Mixed;
    auto mixed = adapter->CreateDevice(s);
    // A refusal of one processing mode fails only the device that asks for that mode; the other
    // mode's creation is checked on its own row.
    EXPECT_EQ(mixed != nullptr, !r.mixed);
    s.processing = plat::VertexProcessing::Software;
    auto software = adapter->CreateDevice(s);
    EXPECT_EQ(software != nullptr, !r.software);
    if (software) {
      EXPECT_EQ(software->Processing(), plat::VertexProcessing::Software);
    }
  }
  EXPECT_TRUE(plat::GraphicsAdapter::Open()) << "faults end with their scope";
}

TEST(Device, TextureBudgetRunsOut) {
  HeadlessDevice dev;
  plat::GraphicsFaults faults;
  // Each created texture takes one unit from `texturesLeft`; at 0, creation fails.
  faults.texturesLeft = 2;
  plat::ScopedGraphicsFaults use(&faults);
  EXPECT_TRUE(dev->CreateTexture(4, 4));
  // A size that is refused anyway leaves the budget at 1, so the next 4x4 texture still succeeds.
  EXPECT_FALSE(dev->CreateTexture(0, 4)) << "a refused size uses no budget";
  EXPECT_TRUE(dev->CreateTexture(4, 4));
  EXPECT_FALSE(dev->CreateTexture(4, 4));
  EXPECT_EQ(faults.texturesLeft, 0);
}

TEST(Device, TexturesLockOnceAndStartTransparent) {
  HeadlessDevice dev;
  // A zero or negative side and a width of 4097 are all refused.
  for (const auto& size : {std::pair{0, 4}, std::pair{4, 0}, std::pair{4097, 1}, std::pair{1, -3}})
    EXPECT_FALSE(dev->CreateTexture(size.first, size.second)) << size.first << "x" << size.second;
  auto t = dev->CreateTexture(100, 3);
  ASSERT_TRUE(t);
  plat::LockedRect r;
  ASSERT_TRUE(t->Lock(r));
  // 100 texels of 4 bytes each give a row pitch of 400 bytes.
  EXPECT_EQ(r.pitch, 400);
  plat::LockedRect again;
  // A texture that is already locked refuses a second lock.
  EXPECT_FALSE(t->Lock(again));
  const auto* texels = static_cast<const std::uint32_t*>(r.bits);
  // 100 x 3 = 300 texels, all starting as zero, which is transparent black.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(texels[i], 0u);
  EXPECT_TRUE(t->Unlock());
  // `Unlock` fails when nothing is locked, and once unlocked the texture can be locked again.
  EXPECT_FALSE(t->Unlock());
  EXPECT_TRUE(t->Lock(again));
}

// A fresh device modulates the texture colour by the vertex colour, takes the texture's
// alpha as it is and writes without blending.
TEST(Device, FreshDeviceDrawsWithItsDefaultStates) {
  HeadlessDevice dev;
  EXPECT_TRUE(dev->BeginScene());
  EXPECT_TRUE(dev->Clear(plat::kClearTarget, 0x00FFFFFF, 1));
  // The texture's alpha is 0 and its colour channels are 200, 160 and 100.
  dev->SetTexture(MakeTexture(*dev, 2, 2, [](int, int) { return 0x00C8A064u; }));
  DrawQuad(*dev, 0, 0, 2, 2, 0xFF808080);
  const std::uint32_t p = dev->BackBuffer().At(1, 1);
  // Each colour channel is the texture's value times the vertex's 0x80 through `Mul8`. The alpha
  // reads 255 because the back buffer keeps none, and with no blending the white clear colour does
  // not show through.
  EXPECT_EQ(p, plat::Argb(255, plat::Mul8(200, 128), plat::Mul8(160, 128), plat::Mul8(100, 128)));
}

TEST(Device, BoundTextureOutlivesItsOwner) {
  HeadlessDevice dev;
  EXPECT_TRUE(dev->BeginScene());
  auto t = MakeTexture(*dev, 2, 2, [](int, int) { return 0xFF0000FFu; });
  dev->SetTexture(t);
  // The device holds its own reference to the bound texture, so dropping `t` keeps it alive and
  // the draw still samples blue.
  t.reset();
  DrawQuad(*dev, 0, 0, 2, 2, 0xFFFFFFFF);
  EXPECT_EQ(dev->BackBuffer().At(0, 0), 0xFF0000FFu);
}

// Odd triangles of a strip turn their vertex order around, so under the default culling
// a long strip is drawn whole.
TEST(Device, StripsKeepTheirWindingAndMatchLists) {
  std::vector<plat::ScreenVertex> strip;
  // Vertex i sits at x = i/2*8 and y = 8 for even i, 0 for odd i:
  // (0,8),(0,0),(8,8),(8,0),(16,8),(16,0). The four triangles tile the rectangle from (0,0) to
  // (16,8).
  for (int i = 0; i < 6; ++i)
    strip.push_back(
        {static_cast<float>(i / 2 * 8), static_cast<float>((1 - i % 2) * 8), 0, 1, 0xFFFFFFFF, 0, 0});
  std::vector<plat::ScreenVertex> list;
  for (int t = 0; t < 4; ++t) {
    // Even triangles take vertices (t, t+1, t+2) and odd ones swap the last two, e.g. t=1 gives
    // (1,3,2), which is the order a strip gives its odd triangles.
    const int a = t, b = t % 2 ? t + 2 : t + 1, c = t % 2 ? t + 1 : t + 2;
    list.insert(list.end(), {strip[a], strip[b], strip[c]});
  }
  HeadlessDevice one, two;
  for (auto* d : {&one, &two}) {
    EXPECT_TRUE((*d)->BeginScene());
    (*d)->SetTexture(nullptr);
  }
  ASSERT_TRUE(one->DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 4, strip.data()));
  ASSERT_TRUE(two->DrawScreenPrimitives(plat::PrimitiveType::TriangleList, 4, list.data()));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Only the 16x8 rectangle is covered. Any triangle dropped by culling would leave black
      // there, and the list device must match pixel for pixel.
      const bool inside = x < 16 && y < 8;
      ASSERT_EQ(one->BackBuffer().At(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
      ASSERT_EQ(two->BackBuffer().At(x, y), one->BackBuffer().At(x, y)) << x << "," << y;
    }
}

// Light slots run from 0 to `kLights - 1`, so `kLights` and -1 are refused. Slots start disabled,
// and `Light` returns the stored values unchanged.
TEST(Device, LightSlotsAreChecked) {
  HeadlessDevice dev;
  plat::DirectionalLight light;
  light.direction = {0, 0, 1};
  light.diffuse = {1, 1, 1, 0};
  light.range = 1000;
  EXPECT_TRUE(dev->SetLight(0, light));
  EXPECT_TRUE(dev->EnableLight(0, true));
  EXPECT_FALSE(dev->SetLight(plat::Device::kLights, light));
  EXPECT_FALSE(dev->EnableLight(-1, true));
  EXPECT_TRUE(dev->LightEnabled(0));
  EXPECT_FALSE(dev->LightEnabled(1));
  EXPECT_EQ(dev->Light(0).diffuse, (plat::ColourValue{1, 1, 1, 0}));
  EXPECT_EQ(dev->Light(0).range, 1000);
}

}  // namespace

// With worker threads the frame waits in a queue: a texture changed after a draw, or read
// back in the middle of the scene, still shows what was drawn when, and a texture may outlive
// a device that still had its drawing queued.
TEST(Device, QueuedDrawingKeepsItsOrder) {
  // The same checks run with 1 and with 3 worker threads.
  for (const int workers : {1, 3}) {
    HeadlessDevice dev(64, 48, false, workers);
    EXPECT_EQ(dev->WorkerThreads(), workers);
    auto paint = [](plat::Texture& t, std::uint32_t colour) {
      plat::LockedRect r;
      ASSERT_TRUE(t.Lock(r));
      // A 4x4 texture holds 16 texels.
      for (int i = 0; i < 16; ++i) static_cast<std::uint32_t*>(r.bits)[i] = colour;
      t.Unlock();
    };
    auto t = MakeTexture(*dev, 4, 4, [](int, int) { return 0xFFFF0000u; });
    EXPECT_TRUE(dev->BeginScene());
    plat::SetBlendedQuadStates(*dev);
    dev->SetTexture(t);
    DrawQuad(*dev, 0, 0, 4, 4, 0xFFFFFFFF);
    paint(*t, 0xFF0000FFu);
    DrawQuad(*dev, 8, 0, 4, 4, 0xFFFFFFFF);
    // Reading the back buffer in the middle of a scene gives the drawing done so far, including
    // the queued second quad in blue.
    EXPECT_EQ(dev->BackBuffer().At(9, 1), 0xFF0000FFu) << workers;
    DrawQuad(*dev, 16, 0, 4, 4, 0xFFFFFFFF);
    dev->SetTexture(nullptr);
    EXPECT_TRUE(dev->EndScene());
    EXPECT_TRUE(dev->Present());
    EXPECT_EQ(dev.frames.Pixel(1, 1), 0xFFFF0000u) << workers;
    EXPECT_EQ(dev.frames.Pixel(9, 1), 0xFF0000FFu) << workers;
    EXPECT_EQ(dev.frames.Pixel(17, 1), 0xFF0000FFu) << workers;

    std::shared_ptr<plat::Texture> kept;
    {
      HeadlessDevice gone(64, 48, false, workers);
      kept = MakeTexture(*gone, 4, 4, [](int, int) { return 0xFF00FF00u; });
      EXPECT_TRUE(gone->BeginScene());
      gone->SetTexture(kept);
      DrawQuad(*gone, 0, 0, 4, 4, 0xFFFFFFFF);
    }
    paint(*kept, 0);
  }
}

// A frame of more primitives than the queue holds is drawn in pieces, in order.
TEST(Device, LongFramesWithoutAPresentStayInOrder) {
  constexpr int kQuads = 40000;
  for (const int workers : {1, 2}) {
    HeadlessDevice dev(64, 48, false, workers);
    EXPECT_TRUE(dev->BeginScene());
    EXPECT_TRUE(dev->Clear(plat::kClearTarget, 0, 1));
    plat::SetBlendedQuadStates(*dev);
    dev->SetTexture(nullptr);
    // With One/One blending each 1x1 quad adds 0x010101 to its pixel.
    dev->SetSourceBlend(plat::BlendFactor::One);
    dev->SetTargetBlend(plat::BlendFactor::One);
    for (int i = 0; i < kQuads; ++i) {
      // 7 and 3072 (64 x 48) share no factor, so i*7 mod 3072 visits every pixel once in each run
      // of 3072 quads.
      const int p = i * 7 % (64 * 48);
      DrawQuad(*dev, static_cast<float>(p % 64), static_cast<float>(p / 64), 1, 1, 0xFF010101);
      if (i == kQuads / 2) {
        // The clear comes after quad 20000 is drawn, so only the quads after it count. If pieces
        // ran out of order, earlier additions would survive.
        EXPECT_TRUE(dev->Clear(plat::kClearTarget, 0, 1));
      }
    }
    std::vector<int> hits(64 * 48, 0);
    // 19999 quads over 3072 pixels give each pixel 6 or 7 hits, so no channel passes 0xFF.
    for (int i = kQuads / 2 + 1; i < kQuads; ++i) ++hits[i * 7 % (64 * 48)];
    const plat::PixelView frame = dev->BackBuffer();
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(frame.At(x, y), 0xFF000000u | (0x010101u * hits[y * 64 + x]))
            << workers << " at " << x << "," << y;
  }
}
