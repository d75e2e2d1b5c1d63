/*
 * Vertex record layouts, each paired with the flag mask that describes it, plus helpers that copy
 * vectors of vertices or 16-bit indices into newly created device buffers (create, lock, copy,
 * unlock) and a camera setup matching world units to pixels. Upload copies raw bytes sized by
 * sizeof(V), so the mask passed must match the record type.
 */
#pragma once
// Vertex records of the formats the 3-D tests draw, and their upload into device buffers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/render/device.h"
#include "platform/render/vertex_format.h"

namespace kvrtest {

struct PosColour {
  float x, y, z;
  std::uint32_t diffuse;
};
constexpr std::uint32_t kPosColourFvf = plat::kFvfXyz | plat::kFvfDiffuse;

struct PosNormal {
  float x, y, z;
  float nx, ny, nz;
};
constexpr std::uint32_t kPosNormalFvf = plat::kFvfXyz | plat::kFvfNormal;

// Three weights and four matrix indices, normal, texture coordinates.
struct Blended {
  float x, y, z;
  float w[3];
  std::uint8_t index[4];
  float nx, ny, nz;
  float u, v;
};
constexpr std::uint32_t kBlendedFvf =
    plat::kFvfXyzB4 | plat::kFvfLastBetaUByte4 | plat::kFvfNormal | plat::FvfTex(1);
// Fixes the layout the mask declares: 12 bytes of position, 12 of weights, 4 index bytes, 12 of
// normal and 8 of texture coordinates make 48, with no padding.
static_assert(sizeof(Blended) == 48);

template <class V>
std::shared_ptr<plat::VertexBuffer> Upload(plat::Device& device, const std::vector<V>& vertices,
                                           std::uint32_t fvf) {
  auto vb = device.CreateVertexBuffer(static_cast<std::uint32_t>(vertices.size() * sizeof(V)), fvf);
  void* p = nullptr;
  // Null when creation or locking fails, so callers test the result before drawing.
  if (!vb || !vb->Lock(0, 0, p)) return nullptr;
  std::memcpy(p, vertices.data(), vertices.size() * sizeof(V));
  vb->Unlock();
  return vb;
}

inline std::shared_ptr<plat::IndexBuffer> UploadIndices(plat::Device& device,
                                                        const std::vector<std::uint16_t>& ix) {
  // Two bytes for each 16-bit index.
  auto ib = device.CreateIndexBuffer(static_cast<std::uint32_t>(ix.size() * 2));
  void* p = nullptr;
  if (!ib || !ib->Lock(0, 0, p)) return nullptr;
  std::memcpy(p, ix.data(), ix.size() * 2);
  ib->Unlock();
  return ib;
}

// The game's start-up camera scaled to the device: world point (X, -Y, 0) lands on pixel (X, Y).
inline void SetPixelView(plat::Device& device) {
  const float w = static_cast<float>(device.Width()), h = static_cast<float>(device.Height());
  const float pi = 3.14159265358979f;
  // With a vertical field of view of pi/4, backing off (h/2)/tan(pi/8) makes the z = 0 plane span
  // exactly h units top to bottom; for h = 600 that is about 724.3.
  const plat::Vector3 eye{w / 2, -h / 2, -(h / 2) / std::tan(pi / 8)}, at{w / 2, -h / 2, 0};
  device.SetTransform(plat::TransformKind::World, plat::Matrix::Identity());
  device.SetTransform(plat::TransformKind::View, plat::Matrix::LookAt(eye, at, {0, 1, 0}));
  device.SetTransform(plat::TransformKind::Projection,
                      plat::Matrix::PerspectiveFov(pi / 4, w / h, 0.1f, 1000));
}

}  // namespace kvrtest
