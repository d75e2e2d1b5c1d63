#pragma once
// The settings that decide how a triangle's pixels are shaded and merged into the
// back buffer. Defaults are those of a freshly created device with a depth buffer.
#include <cstdint>

namespace plat {

// Weights of the blend: result = source * sourceFactor + target * targetFactor, saturated.
enum class BlendFactor : std::uint8_t { Zero, One, SourceAlpha, InverseSourceAlpha };

// What the texture stage does with its two inputs. Disable passes the vertex colour through.
enum class StageOp : std::uint8_t { Disable, SelectFirst, SelectSecond, Modulate };
// Current is the colour reaching the stage: for the one stage, the vertex colour.
enum class StageInput : std::uint8_t { Texture, Diffuse, Current };

// Which screen winding is dropped (y grows downward, so a quad's strip is clockwise).
enum class CullMode : std::uint8_t { None, Clockwise, CounterClockwise };

struct StageCombine {
  StageOp op;
  StageInput first;
  StageInput second;
  bool operator==(const StageCombine&) const = default;
};

struct PipelineState {
  bool depthTest = true;  // less-or-equal test against the depth buffer, writing on pass
  bool blending = false;
  BlendFactor sourceBlend = BlendFactor::One;
  BlendFactor targetBlend = BlendFactor::Zero;
  CullMode cull = CullMode::CounterClockwise;
  bool lighting = true;  // kept for the vertex pipeline; screen vertices are never lit
  StageCombine colour{StageOp::Modulate, StageInput::Texture, StageInput::Current};
  StageCombine alpha{StageOp::SelectFirst, StageInput::Texture, StageInput::Current};
  bool operator==(const PipelineState&) const = default;
};

// `base` with what the sprite and the text font draw with: alpha-blended,
// texture times diffuse, no depth test and no culling.
inline PipelineState OverlayState(PipelineState base) {
  base.depthTest = false;
  base.blending = true;
  base.sourceBlend = BlendFactor::SourceAlpha;
  base.targetBlend = BlendFactor::InverseSourceAlpha;
  base.cull = CullMode::None;
  base.colour = {StageOp::Modulate, StageInput::Texture, StageInput::Diffuse};
  base.alpha = {StageOp::Modulate, StageInput::Texture, StageInput::Diffuse};
  return base;
}

}  // namespace plat
