// The model draw belongs to the graphics base but lives with the model it draws.
#include "game/engine/graphics.h"
#include "game/model3d/model.h"
#include "platform/render/device.h"

void kvrCGraphics::DrawModel(const kvrCModel& model) {
  plat::Device* device = directGraphics_.GetDevice();
  if (!device) return;
  const kvrCVertexData& vertices = model.GetVertexData();
  // What the device refuses it does not draw; the model draws what it can.
  (void)device->SetStreamSource(0, vertices.GetVertexBuffer(), vertices.GetStride());
  (void)device->SetVertexShader(vertices.GetFvf());
  const std::uint32_t vertexCount = vertices.GetVertexCount();
  for (std::uint32_t i = 0; i < model.GetSubsetCount(); ++i) {
    const kvrCSubset& s = *model.GetSubset(i);
    (void)device->SetIndices(s.indexBuffer, 0);
    SetModelTexture(s.textureFlag != 0 ? &s.texture : nullptr);
    // A strip of fewer than three indices has no triangle.
    if (s.stripIndexCount >= 3)
      (void)device->DrawIndexedPrimitive(plat::PrimitiveType::TriangleStrip, 0, vertexCount, 0,
                                         s.stripIndexCount - 2);
    if (s.listIndexCount / 3 != 0)
      (void)device->DrawIndexedPrimitive(plat::PrimitiveType::TriangleList, 0, vertexCount, s.stripIndexCount,
                                         s.listIndexCount / 3);
  }
}
