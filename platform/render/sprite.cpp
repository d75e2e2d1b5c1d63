/*
 * Creates a sprite unless the GraphicsFaults service refuses it, and draws one textured quad per
 * Draw call through the device. Begin saves the device's pipeline state and bound texture, then
 * applies the overlay state built from them; End puts both back. Draw builds four screen vertices
 * from the source texel rectangle and the SpriteDraw transform, then submits them as a
 * two-triangle strip. Outside Begin and End, Draw does the same save and restore around its own
 * single quad.
 */
#include "platform/render/sprite.h"

#include <cmath>
#include <new>

#include "platform/render/graphics_faults.h"

namespace plat {

std::unique_ptr<Sprite> Sprite::Create(Device& device) {
  // When refuseSprite is set, creation yields null, the same result nothrow new gives when memory
  // is short.
  if (ServiceSlot<GraphicsFaults>::Get().refuseSprite) return nullptr;
  return std::unique_ptr<Sprite>(new (std::nothrow) Sprite(device));
}

void Sprite::SaveAndSetState() {
  saved_ = device_.State();
  savedTexture_ = device_.BoundTexture();
  device_.SetState(OverlayState(saved_));
}

void Sprite::RestoreState() {
  device_.SetState(saved_);
  device_.SetTexture(std::move(savedTexture_));
  savedTexture_.reset();
}

bool Sprite::Begin() {
  if (begun_) return false;
  SaveAndSetState();
  begun_ = true;
  return true;
}

bool Sprite::End() {
  if (!begun_) return false;
  RestoreState();
  begun_ = false;
  return true;
}

bool Sprite::Draw(const std::shared_ptr<Texture>& texture, const SpriteDraw& draw) {
  if (!texture || !device_.InScene()) return false;
  // With no source rectangle the whole texture is used: a 64x32 texture gives {0, 0, 64, 32}.
  const TexelRect src = draw.source.value_or(TexelRect{0, 0, texture->Width(), texture->Height()});
  if (src.right <= src.left || src.bottom <= src.top) return false;

  const float w = static_cast<float>(src.right - src.left), h = static_cast<float>(src.bottom - src.top);
  const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
  // Texel edges become 0..1 coordinates: left 16 and right 48 on a 64-wide texture give u0 0.25
  // and u1 0.75.
  const float u0 = static_cast<float>(src.left) / tw, u1 = static_cast<float>(src.right) / tw;
  const float v0 = static_cast<float>(src.top) / th, v1 = static_cast<float>(src.bottom) / th;
  const float c = std::cos(draw.rotation), s = std::sin(draw.rotation);
  auto place = [&](float x, float y, float u, float v) {
    // Each corner is scaled, offset from the centre, rotated by (c, s), then moved back and
    // translated. With rotation pi/2 and centre 0, the corner (w, 0) lands at (0, w), which is
    // clockwise on a y-down screen.
    const float dx = x * draw.scale.x - draw.centre.x, dy = y * draw.scale.y - draw.centre.y;
    ScreenVertex out;
    out.x = dx * c - dy * s + draw.centre.x + draw.translation.x;
    out.y = dx * s + dy * c + draw.centre.y + draw.translation.y;
    out.diffuse = draw.colour;
    out.u = u;
    out.v = v;
    return out;
  };
  // The corner order top-left, top-right, bottom-left, bottom-right makes the strip's two
  // triangles cover the rectangle.
  const ScreenVertex quad[4] = {place(0, 0, u0, v0), place(w, 0, u1, v0), place(0, h, u0, v1),
                                place(w, h, u1, v1)};

  // A Draw outside Begin and End sets the overlay state for this quad only.
  if (!begun_) SaveAndSetState();
  device_.SetTexture(texture);
  const bool ok = device_.DrawScreenPrimitives(PrimitiveType::TriangleStrip, 2, quad);
  if (!begun_) RestoreState();
  return ok;
}

}  // namespace plat
