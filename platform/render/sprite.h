#pragma once
// Draws a rectangle of a texture as a screen quad: scaled, turned about a centre, moved,
// and tinted, with alpha blending. Between Begin and End the sprite's device state holds
// for every draw; a draw outside them sets it and puts the caller's state back after.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/math/vector.h"
#include "platform/render/device.h"

namespace plat {

struct TexelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct SpriteDraw {
  std::optional<TexelRect> source;  // texels to draw; none: the whole texture
  Vector2 scale{1, 1};
  Vector2 centre;       // rotation centre, in scaled sprite pixels from its top-left
  float rotation = 0;   // radians, clockwise on screen
  Vector2 translation;  // where the sprite's top-left lands before the rotation moves it
  std::uint32_t colour = 0xFFFFFFFFu;
};

class Sprite {
 public:
  // Null when the faults refuse it. The device must outlive the sprite.
  static std::unique_ptr<Sprite> Create(Device& device);

  [[nodiscard]] bool Begin();
  [[nodiscard]] bool End();
  // False without a texture, for an empty source rectangle, or outside a scene.
  [[nodiscard]] bool Draw(const std::shared_ptr<Texture>& texture, const SpriteDraw& draw);

 private:
  explicit Sprite(Device& device) : device_(device) {}
  void SaveAndSetState();
  void RestoreState();

  Device& device_;
  bool begun_ = false;
  PipelineState saved_;
  std::shared_ptr<Texture> savedTexture_;
};

}  // namespace plat
