#pragma once
// A software device presenting into a FrameKeeper, and small helpers to fill textures
// and draw quads the way the game's 2-D drawing does.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/present_target.h"
#include "platform/render/device.h"

namespace kvrtest {

struct HeadlessDevice {
  // `drawRepeats`: every frame drawn and presented, as a yardstick for the frames let go.
  explicit HeadlessDevice(int width = 64, int height = 48, bool depth = false, int workers = 0,
                          bool drawRepeats = false) {
    adapter = plat::GraphicsAdapter::Open();
    plat::DeviceSettings s;
    s.width = width;
    s.height = height;
    s.depthBuffer = depth;
    s.target = &frames;
    s.workerThreads = workers;
    s.drawRepeats = drawRepeats;
    if (adapter) device = adapter->CreateDevice(s);
  }
  plat::Device& operator*() { return *device; }
  plat::Device* operator->() { return device.get(); }

  plat::FrameKeeper frames;
  std::unique_ptr<plat::GraphicsAdapter> adapter;
  std::shared_ptr<plat::Device> device;
};

// A texture whose texel (x, y) is texel(x, y).
inline std::shared_ptr<plat::Texture> MakeTexture(plat::Device& device, int width, int height,
                                                  const std::function<std::uint32_t(int, int)>& texel) {
  auto t = device.CreateTexture(width, height);
  plat::LockedRect r;
  if (!t || !t->Lock(r)) return nullptr;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(r.bits) + y * r.pitch);
    for (int x = 0; x < width; ++x) row[x] = texel(x, y);
  }
  t->Unlock();
  return t;
}

// The game's textured quad: top-left at (x, y), w x h pixels, whole texture, vertex colour `diffuse`.
inline bool DrawQuad(plat::Device& device, float x, float y, float w, float h, std::uint32_t diffuse,
                     float u1 = 1, float v1 = 1) {
  const plat::ScreenVertex v[4] = {{x, y, 0, 1, diffuse, 0, 0},
                                   {x + w, y, 0, 1, diffuse, u1, 0},
                                   {x, y + h, 0, 1, diffuse, 0, v1},
                                   {x + w, y + h, 0, 1, diffuse, u1, v1}};
  return device.DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, v);
}

}  // namespace kvrtest
